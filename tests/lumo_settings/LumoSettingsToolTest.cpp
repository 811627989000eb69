// Runs the built lumo-settings as support staff would, on a settings folder,
// a registry and skins of a temporary home.
#include "platform/profile/Profile.h"
#include "settings/CSettingsContainer.h"
#include "settings/CSettingsOem.h"
#include "settings/OemFolderNames.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::Has;
using testsupport::ReadFile;
using testsupport::ToolRun;

// SetUp builds a private home. HOME, the XDG folders and RV_COMMON_DATA_DIR all point into the
// temporary root. A registry file names the application's install folder under App Paths, and that
// folder holds the skin its OEM category starts with, so the tool sees an installed application.
class LumoSettingsTool : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lumo_settings_tool_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    // Setting these before any run keeps the standard settings path, which the path test checks,
    // inside m_root.
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "RV_COMMON_DATA_DIR"}) {
      fs::create_directories(m_root + "/" + var);
      setenv(var, (m_root + "/" + var).c_str(), 1);
    }
    // The TV application is installed, with the skin its category starts with.
    const std::string app = m_root + "/app";
    // The skin folder name comes from the container's own function, so the fixture follows the OEM
    // category instead of a fixed name.
    fs::create_directories(app + "/Skinz/" + CSettingsContainer::DefaultSkinForCategory(RV_GetOemSettings().iCategory));
    fs::create_directories(m_root + "/registry");
    setenv("RV_REGISTRY_DIR", (m_root + "/registry").c_str(), 1);
    // The key path is built from the OEM executable name, and its Path value is the app folder
    // made above.
    std::ofstream(m_root + "/registry/HKEY_LOCAL_MACHINE.reg")
        << "[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" << GetOemFolderNames().dvrExecutableName
        << "]\n\"Path\"=\"" << app << "\"\n";
    m_ini = m_root + "/settings.ini";
  }
  void TearDown() override { fs::remove_all(m_root); }

  // By default every run gets --ini m_root/settings.ini, a file that does not exist until the
  // first set. With withIni false the tool finds its standard path itself.
  ToolRun Tool(const std::vector<std::string>& args, bool withIni = true) const {
    std::vector<std::string> all;
    if (withIni) all = {"--ini", m_ini};
    all.insert(all.end(), args.begin(), args.end());
    return testsupport::RunProgram(testsupport::BuiltProgram("lumo-settings"), all, m_root + "/stderr.txt");
  }

  std::string m_root;
  std::string m_ini;
};

TEST_F(LumoSettingsTool, HelpUsageAndPath) {
  const ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* part : {"show", "[SECTION]", "get", "SECTION KEY", "set", "SECTION KEY VALUE", "validate", "reset",
                           "path", "--ini FILE", "--reveal", "--version", "Exit status: 0 success, 1 failure"})
    EXPECT_TRUE(Has(help.out, part)) << part;
  // The help command prints exactly what --help prints.
  EXPECT_EQ(Tool({"help"}).out, help.out);
  const ToolRun version = Tool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(Has(version.out, "lumo-settings ")) << version.out;
  // Wrong usage: 2, said on stderr, nothing on stdout.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"frobnicate"}, {"get", "Main"}, {"set", "Main", "Volume"}, {"path", "extra"},
        {"show", "--bogus"}}) {
    // The rows cover no command, an unknown command, get and set with too few arguments, path with
    // an extra argument and an unknown option.
    const ToolRun run = Tool(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_TRUE(Has(run.err, "lumo-settings: ")) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // A negative number is a value, not an option.
  EXPECT_TRUE(Has(Tool({"set", "Display window", "Window.left", "-10"}).out, "-10,0,384,288 was adjusted"));

  // path prints the --ini file as given, even before that file exists.
  EXPECT_EQ(Tool({"path"}).out, m_ini + "\n");
  std::string standard;
  // GetIniFilePath returns 1 on success. rfind at position 0 checks that the path starts with
  // m_root, which holds because SetUp redirected the home folders.
  ASSERT_EQ(GetIniFilePath(standard, false), 1);
  ASSERT_EQ(standard.rfind(m_root, 0), 0u) << standard;
  EXPECT_EQ(Tool({"path"}, false).out, standard + "\n");
}

TEST_F(LumoSettingsTool, SetGetAndValidateGoThroughTheContainersRules) {
  ToolRun run = Tool({"set", "Main", "Volume", "1234"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Main/Volume = 1234\n");
  // The first save through the container also writes the INI file version, here 2.
  EXPECT_EQ(platform::profile::GetString(m_ini, "Main", "INI file version"), "2");
  // Saved by the container, the file is valid as it stands.
  run = Tool({"validate"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "");
  // Section and key are matched without regard to case.
  EXPECT_EQ(Tool({"get", "main", "volume"}).out, "1234\n");

  struct Row {
    const char* section;
    const char* key;
    const char* value;
    int exitCode;
    const char* said;    // on stdout, or stderr when refused
    const char* stored;  // what get reads afterwards; null: unchanged (refused)
  };
  // An out-of-range value is replaced and saved, exits 1 and is reported on stdout: 600 becomes
  // 4000, 535 becomes 534, and 1 becomes 3600000. A non-number, a switch other than 0 or 1, an
  // unknown key, a never-saved key, or a password before LogIn is refused on stderr. Window.left
  // is one field of the Window key, so the message names Window.
  const Row rows[] = {
      {"Record", "Tile size (MB)", "600", 1, "Record/Tile size (MB): 600 is not allowed; stored 4000", "4000"},
      {"EPG", "OSDViewMode", "535", 1, "EPG/OSDViewMode: 535 was adjusted; stored 534", "534"},
      {"lumo_Settings", "GetJobs_interval", "1", 1, "stored 3600000", "3600000"},
      {"Display window", "Window.left", "10", 0, "Display window/Window = 10", "10"},
      {"Main", "Volume", "loud", 1, "Main/Volume: not a 32-bit number", nullptr},
      {"EPG", "Enable", "2", 1, "EPG/Enable: not 0 or 1", nullptr},
      {"Nowhere", "Key", "1", 1, "no key 'Nowhere/Key'", nullptr},
      {"Debug", "Disable OSD", "1", 1, "Debug/Disable OSD is read by the programs but never saved", nullptr},
      {"lumo_Settings", "Password", "pw", 1, "set lumo_Settings/LogIn first", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.section) + "/" + row.key + " " + row.value);
    // The bytes are taken per row so that a refused set can be checked against exactly what it
    // must leave.
    const std::string before = ReadFile(m_ini);
    run = Tool({"set", row.section, row.key, row.value});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    // said is searched on stderr for refused rows and on stdout for stored ones.
    EXPECT_TRUE(Has(row.stored == nullptr ? run.err : run.out, row.said)) << run.out << run.err;
    if (row.stored != nullptr) EXPECT_EQ(Tool({"get", row.section, row.key}).out, std::string(row.stored) + "\n");
    else EXPECT_EQ(ReadFile(m_ini), before);
  }

  // Values written by someone else: listed, the file left alone.
  ASSERT_EQ(platform::profile::WriteString(m_ini, "OSD", "Transparency", "150"), platform::profile::Result::Ok);
  // These values are written straight through the profile layer, past the container's rules, so
  // validate has something to report.
  ASSERT_EQ(platform::profile::WriteString(m_ini, "EPG", "OSDViewMode", "535"), platform::profile::Result::Ok);
  const std::string before = ReadFile(m_ini);
  run = Tool({"validate"});
  // validate exits 1 when values would change. It lists each one as old -> new, marks adjustments,
  // and writes nothing.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "OSD/Transparency: 150 -> 15\nEPG/OSDViewMode: 535 -> 534 (adjusted)\n");
  EXPECT_EQ(ReadFile(m_ini), before);
}

TEST_F(LumoSettingsTool, PasswordsAreStoredScrambledAndShownOnlyOnRequest) {
  // The Password rule in the table above requires LogIn to be set first.
  ASSERT_EQ(Tool({"set", "lumo_Settings", "LogIn", "anna"}).exitCode, 0);
  const ToolRun set = Tool({"set", "lumo_Settings", "Password", "s3cret"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, "lumo_Settings/Password = ********\n");
  const std::string stored = platform::profile::GetString(m_ini, "lumo_Settings", "Password");
  // The stored form is 12 characters long, and the plain password appears nowhere in the file.
  EXPECT_EQ(stored.size(), 12u);
  EXPECT_FALSE(Has(ReadFile(m_ini), "s3cret"));

  EXPECT_EQ(Tool({"get", "lumo_Settings", "Password"}).out, "********\n");
  // Only --reveal gives the plain password back.
  EXPECT_EQ(Tool({"get", "lumo_Settings", "Password", "--reveal"}).out, "s3cret\n");
  ASSERT_EQ(Tool({"set", "lumo_Settings", "Proxy", "me:pw@10.0.0.1:8080"}).exitCode, 0);
  const ToolRun show = Tool({"show", "lumo_settings"});
  EXPECT_EQ(show.exitCode, 0);
  // show takes the section name in any case and prints only that section with the password masked.
  // Inside Proxy only the text between the colon and the @ is masked.
  EXPECT_TRUE(Has(show.out, "[lumo_Settings]\nLogIn = anna\nPassword = ********\n")) << show.out;
  EXPECT_TRUE(Has(show.out, "Proxy = me:********@10.0.0.1:8080\n")) << show.out;
  EXPECT_FALSE(Has(show.out, "[Main]"));
  EXPECT_EQ(Tool({"show", "Nowhere"}).exitCode, 1);
}

TEST_F(LumoSettingsTool, ResetKeepsWhatTheProgramKeeps) {
  ASSERT_EQ(Tool({"set", "Telnet", "Port", "2323"}).exitCode, 0);
  ASSERT_EQ(Tool({"set", "Main", "Volume", "5"}).exitCode, 0);
  // Foreign/key is not a container key, so reset drops it.
  platform::profile::WriteString(m_ini, "Foreign", "key", "gone after reset");
  const ToolRun reset = Tool({"reset"});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_EQ(reset.out, "reset " + m_ini + "\n");
  // Telnet/Port survives reset while Main/Volume returns to 8000, the same value read below when
  // nothing of Main can be parsed.
  EXPECT_EQ(Tool({"get", "Telnet", "Port"}).out, "2323\n");
  EXPECT_EQ(Tool({"get", "Main", "Volume"}).out, "8000\n");
  EXPECT_FALSE(platform::profile::GetValue(m_ini, "Foreign", "key").has_value());
}

TEST_F(LumoSettingsTool, ParallelSetsOfDifferentKeysAllSurvive) {
  ASSERT_EQ(Tool({"set", "Main", "Volume", "1"}).exitCode, 0);
  // Eight background subshells each run the tool ten times in a row, each on its own EPG Query
  // key, so their rewrites of the one file overlap.
  constexpr int kKeys = 8;
  constexpr int kRounds = 10;
  const std::string tool = testsupport::BuiltProgram("lumo-settings");
  // Every writer sets its own key; each round gives every key a new value.
  std::string script;
  for (int k = 0; k < kKeys; ++k) {
    // A failing run prints FAILED, so empty output shows that every run exited 0.
    script += "( for r in $(seq 1 " + std::to_string(kRounds) + "); do " + testsupport::ShellQuote(tool) +
              " --ini " + testsupport::ShellQuote(m_ini) + " set 'EPG Query' History" + std::to_string(k) +
              " w" + std::to_string(k) + "r$r >/dev/null || echo FAILED; done ) &\n";
  }
  // wait keeps the script, and so the pipe, open until every subshell ends, so reading to end of
  // file waits for all of them.
  script += "wait\n";
  FILE* pipe = ::popen(script.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buf[256];
  std::string out;
  while (std::fgets(buf, sizeof buf, pipe) != nullptr) out += buf;
  ::pclose(pipe);
  EXPECT_EQ(out, "");
  // Each key must hold its last round's value, for example History3 = w3r10. A lost update would
  // leave an earlier round or no key at all.
  for (int k = 0; k < kKeys; ++k) {
    EXPECT_EQ(platform::profile::GetString(m_ini, "EPG Query", "History" + std::to_string(k)),
              "w" + std::to_string(k) + "r" + std::to_string(kRounds))
        << k;
  }
  // The key set before the race must survive every rewrite.
  EXPECT_EQ(platform::profile::GetString(m_ini, "Main", "Volume"), "1");
}

TEST_F(LumoSettingsTool, ADamagedFileIsReportedAndKeptBeforeItIsReplaced) {
  struct Row {
    const char* what;
    std::string bytes;
    const char* where;
    const char* volume;  // what is read of it as well as it can be
  };
  // There are three kinds of damage: bytes that are not text, UTF-16 cut after 23 bytes, and a
  // last section header with no end. The volume column is what can still be read: 8000 when
  // nothing of Main survives, 5 when the line before the cut is whole.
  const Row rows[] = {
      {"random bytes", std::string("\x13\x88\xC3\0\x07garbage\xFE\x01\n\x02\x99", 15), "line 1", "8000"},
      {"cut UTF-16", std::string("\xFF\xFE[\0M\0a\0i\0n\0]\0\r\0\n\0V\0o\0l", 23), "byte 22", "8000"},
      {"cut line", "[Main]\r\nVolume=5\r\n[EP", "line 3", "5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Both the file and its .damaged copy are removed so that each row starts alone.
    fs::remove(m_ini);
    fs::remove(m_ini + ".damaged");
    std::ofstream(m_ini, std::ios::binary) << row.bytes;
    // show and validate both warn with the place of the damage and exit 1.
    for (const char* command : {"show", "validate"}) {
      const ToolRun run = Tool({command});
      EXPECT_EQ(run.exitCode, 1) << command;
      EXPECT_TRUE(Has(run.err, "warning: " + m_ini + ": " + row.where)) << run.err;
    }
    // get still prints the best value it can read, but exits 1.
    const ToolRun get = Tool({"get", "Main", "Volume"});
    EXPECT_EQ(get.out, std::string(row.volume) + "\n");
    EXPECT_EQ(get.exitCode, 1);
    EXPECT_EQ(ReadFile(m_ini), row.bytes);  // reading changes nothing

    // set keeps the damaged bytes as .damaged, writes a new file and exits 1. The next get then
    // reads 7 and exits 0.
    const ToolRun set = Tool({"set", "Main", "Volume", "7"});
    EXPECT_EQ(set.exitCode, 1) << set.err;
    EXPECT_TRUE(Has(set.err, "kept as " + m_ini + ".damaged")) << set.err;
    EXPECT_EQ(ReadFile(m_ini + ".damaged"), row.bytes);
    const ToolRun after = Tool({"get", "Main", "Volume"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_EQ(after.out, "7\n");
  }
  // A folder in place of the file: said, and never replaced.
  const std::string folder = m_root + "/folder.ini";
  fs::create_directories(folder);
  // RunProgram is called directly so that --ini can name the folder instead of m_ini.
  ToolRun run = testsupport::RunProgram(testsupport::BuiltProgram("lumo-settings"), {"--ini", folder, "show"},
                                        m_root + "/stderr.txt");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run.err, folder + ": is a folder")) << run.err;
  run = testsupport::RunProgram(testsupport::BuiltProgram("lumo-settings"), {"--ini", folder, "set", "Main", "Volume", "3"},
                                m_root + "/stderr.txt");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(LumoSettingsTool, AnIniPathTheProgramsCannotHoldIsRefused) {
  std::string dir = m_root;
  while (dir.size() < 250) dir += "/deep";
  fs::create_directories(dir);
  for (std::size_t length : {259u, 260u, 300u}) {
    SCOPED_TRACE(length);
    std::string path = dir + "/";
    // The 'n' padding plus ".ini" makes the path exactly length characters long, which the assert
    // confirms.
    path += std::string(length - path.size() - 4, 'n') + ".ini";
    ASSERT_EQ(path.size(), length);
    const ToolRun run = testsupport::RunProgram(testsupport::BuiltProgram("lumo-settings"),
                                                {"--ini", path, "set", "Main", "Volume", "3"}, m_root + "/stderr.txt");
    // 259 characters are accepted. 260 or more is wrong usage: exit 2, "too long" on stderr and no
    // file.
    EXPECT_EQ(run.exitCode, length < 260 ? 0 : 2) << run.err;
    if (length >= 260) {
      EXPECT_TRUE(Has(run.err, "too long")) << run.err;
    }
    EXPECT_EQ(fs::exists(path), length < 260);
    // Nothing under a cut name either: only the 259-character file is there.
    std::size_t files = 0;
    // The 259-character file from the first round stays. One regular file after every round shows
    // that the longer paths left no shortened name behind.
    for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
  }
}

} // namespace
