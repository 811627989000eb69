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

class LumoSettingsTool : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lumo_settings_tool_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "RV_COMMON_DATA_DIR"}) {
      fs::create_directories(m_root + "/" + var);
      setenv(var, (m_root + "/" + var).c_str(), 1);
    }
    // The TV application is installed, with the skin its category starts with.
    const std::string app = m_root + "/app";
    fs::create_directories(app + "/Skinz/" + CSettingsContainer::DefaultSkinForCategory(RV_GetOemSettings().iCategory));
    fs::create_directories(m_root + "/registry");
    setenv("RV_REGISTRY_DIR", (m_root + "/registry").c_str(), 1);
    std::ofstream(m_root + "/registry/HKEY_LOCAL_MACHINE.reg")
        << "[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" << GetOemFolderNames().dvrExecutableName
        << "]\n\"Path\"=\"" << app << "\"\n";
    m_ini = m_root + "/settings.ini";
  }
  void TearDown() override { fs::remove_all(m_root); }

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
  for (const char* part : {"show [SECTION]", "get SECTION KEY", "set SECTION KEY VALUE", "validate", "reset", "path",
                           "--ini FILE", "--reveal", "Exit status"})
    EXPECT_TRUE(Has(help.out, part)) << part;
  EXPECT_EQ(Tool({}).exitCode, 1);
  EXPECT_EQ(Tool({"frobnicate"}).exitCode, 1);
  EXPECT_EQ(Tool({"get", "Main"}).exitCode, 1);

  EXPECT_EQ(Tool({"path"}).out, m_ini + "\n");
  std::string standard;
  ASSERT_EQ(GetIniFilePath(standard, false), 1);
  ASSERT_EQ(standard.rfind(m_root, 0), 0u) << standard;
  EXPECT_EQ(Tool({"path"}, false).out, standard + "\n");
}

TEST_F(LumoSettingsTool, SetGetAndValidateGoThroughTheContainersRules) {
  ToolRun run = Tool({"set", "Main", "Volume", "1234"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Main/Volume = 1234\n");
  EXPECT_EQ(platform::profile::GetString(m_ini, "Main", "INI file version"), "2");
  // Saved by the container, the file is valid as it stands.
  run = Tool({"validate"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(Tool({"get", "main", "volume"}).out, "1234\n");

  struct Row {
    const char* section;
    const char* key;
    const char* value;
    int exitCode;
    const char* said;    // on stdout, or stderr for exit status 2
    const char* stored;  // what get reads afterwards; null: unchanged
  };
  const Row rows[] = {
      {"Record", "Tile size (MB)", "600", 3, "Record/Tile size (MB): 600 is not allowed; stored 4000", "4000"},
      {"EPG", "OSDViewMode", "535", 3, "EPG/OSDViewMode: 535 was adjusted; stored 534", "534"},
      {"lumo_Settings", "GetJobs_interval", "1", 3, "stored 3600000", "3600000"},
      {"Display window", "Window.left", "10", 0, "Display window/Window = 10", "10"},
      {"Main", "Volume", "loud", 2, "Main/Volume: not a 32-bit number", nullptr},
      {"EPG", "Enable", "2", 2, "EPG/Enable: not 0 or 1", nullptr},
      {"Nowhere", "Key", "1", 2, "no key 'Nowhere/Key'", nullptr},
      {"Debug", "Disable OSD", "1", 2, "Debug/Disable OSD is read by the programs but never saved", nullptr},
      {"lumo_Settings", "Password", "pw", 2, "set lumo_Settings/LogIn first", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.section) + "/" + row.key + " " + row.value);
    const std::string before = ReadFile(m_ini);
    run = Tool({"set", row.section, row.key, row.value});
    EXPECT_EQ(run.exitCode, row.exitCode) << run.out << run.err;
    EXPECT_TRUE(Has(row.exitCode == 2 ? run.err : run.out, row.said)) << run.out << run.err;
    if (row.stored != nullptr) EXPECT_EQ(Tool({"get", row.section, row.key}).out, std::string(row.stored) + "\n");
    else EXPECT_EQ(ReadFile(m_ini), before);
  }

  // Values written by someone else: listed, the file left alone.
  ASSERT_EQ(platform::profile::WriteString(m_ini, "OSD", "Transparency", "150"), platform::profile::Result::Ok);
  ASSERT_EQ(platform::profile::WriteString(m_ini, "EPG", "OSDViewMode", "535"), platform::profile::Result::Ok);
  const std::string before = ReadFile(m_ini);
  run = Tool({"validate"});
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_EQ(run.out, "OSD/Transparency: 150 -> 15\nEPG/OSDViewMode: 535 -> 534 (adjusted)\n");
  EXPECT_EQ(ReadFile(m_ini), before);
}

TEST_F(LumoSettingsTool, PasswordsAreStoredScrambledAndShownOnlyOnRequest) {
  ASSERT_EQ(Tool({"set", "lumo_Settings", "LogIn", "anna"}).exitCode, 0);
  const ToolRun set = Tool({"set", "lumo_Settings", "Password", "s3cret"});
  EXPECT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(set.out, "lumo_Settings/Password = ********\n");
  const std::string stored = platform::profile::GetString(m_ini, "lumo_Settings", "Password");
  EXPECT_EQ(stored.size(), 12u);
  EXPECT_FALSE(Has(ReadFile(m_ini), "s3cret"));

  EXPECT_EQ(Tool({"get", "lumo_Settings", "Password"}).out, "********\n");
  EXPECT_EQ(Tool({"get", "lumo_Settings", "Password", "--reveal"}).out, "s3cret\n");
  ASSERT_EQ(Tool({"set", "lumo_Settings", "Proxy", "me:pw@10.0.0.1:8080"}).exitCode, 0);
  const ToolRun show = Tool({"show", "lumo_settings"});
  EXPECT_EQ(show.exitCode, 0);
  EXPECT_TRUE(Has(show.out, "[lumo_Settings]\nLogIn = anna\nPassword = ********\n")) << show.out;
  EXPECT_TRUE(Has(show.out, "Proxy = me:********@10.0.0.1:8080\n")) << show.out;
  EXPECT_FALSE(Has(show.out, "[Main]"));
  EXPECT_EQ(Tool({"show", "Nowhere"}).exitCode, 2);
}

TEST_F(LumoSettingsTool, ResetKeepsWhatTheProgramKeeps) {
  ASSERT_EQ(Tool({"set", "Telnet", "Port", "2323"}).exitCode, 0);
  ASSERT_EQ(Tool({"set", "Main", "Volume", "5"}).exitCode, 0);
  platform::profile::WriteString(m_ini, "Foreign", "key", "gone after reset");
  const ToolRun reset = Tool({"reset"});
  EXPECT_EQ(reset.exitCode, 0) << reset.err;
  EXPECT_EQ(reset.out, "reset " + m_ini + "\n");
  EXPECT_EQ(Tool({"get", "Telnet", "Port"}).out, "2323\n");
  EXPECT_EQ(Tool({"get", "Main", "Volume"}).out, "8000\n");
  EXPECT_FALSE(platform::profile::GetValue(m_ini, "Foreign", "key").has_value());
}

} // namespace
