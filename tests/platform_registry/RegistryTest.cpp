/*
 * Tests the registry emulation: parsing .reg text into hives, reading through CRVRegistry from
 * hive files in the folder named by RV_REGISTRY_DIR, the default key path, proxy values built from
 * the environment variables curl reads, and the CPU clock from /proc/cpuinfo. The fixture points
 * RV_REGISTRY_DIR at a fresh temporary folder and unsets every proxy variable before and after
 * each test. Results therefore depend only on what each test writes or sets.
 */
#include "platform/registry/CRVRegistry.h"
#include "platform/registry/Providers.h"
#include "platform/registry/RegistryFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace platform::registry;

namespace {

// Both spellings of each proxy variable are listed, so the caller's environment cannot leak into
// the expected values.
const char* const kProxyVars[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                  "ftp_proxy",  "FTP_PROXY",  "all_proxy",   "ALL_PROXY"};

class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/registry_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    setenv("RV_REGISTRY_DIR", m_dir.c_str(), 1);
    for (const char* v : kProxyVars) unsetenv(v);
  }
  void TearDown() override {
    unsetenv("RV_REGISTRY_DIR");
    for (const char* v : kProxyVars) unsetenv(v);
    fs::remove_all(m_dir);
  }
  void WriteHive(const std::string& hive, const std::string& text) {
    // Each hive file is named after its root, for example HKEY_LOCAL_MACHINE.reg, inside the
    // registry folder.
    std::ofstream(m_dir + "/" + hive + ".reg", std::ios::binary) << text;
  }
  std::string m_dir;
};

TEST(RegistryFile, ParsesValuesAndSkipsWhatItDoesNotUnderstand) {
  // Five lines are skipped: the oversized dword, the hex value, the unterminated string, the
  // unclosed [Broken header, and Orphan, which follows it with no key open. The same-name count
  // line is dropped without being counted as skipped.
  const HiveData hive = ParseHiveText(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; a comment\r\n"
      "[Software\\\\Ruvo\\Tool\\]\r\n"
      "\"Path\"=\"/opt/tv \\\"x\\\" \\\\y\"\r\n"
      "@=\"default\"\r\n"
      "\"Count\"=dword:0000001F\r\n"
      "\"count\"=dword:00000002\r\n"   // same name, other case: first wins
      "\"Bad\"=dword:123456789\r\n"    // too many digits
      "\"Hex\"=hex:01,02\r\n"          // type we do not read
      "\"Open\"=\"no end\r\n"
      "[Broken\r\n"
      "\"Orphan\"=\"x\"\r\n"           // value outside a key
      "[Other]\r\n");
  EXPECT_EQ(hive.skippedLines, 5);
  ASSERT_EQ(hive.keys.size(), 2u);
  // The first header's doubled and trailing backslashes are collapsed and the lookup ignores case,
  // so this spelling finds it. The Path value also has its escaped quotes and backslash undone.
  const auto& tool = hive.keys.at("software\\RUVO\\tool");
  EXPECT_EQ(tool.at("PATH").text, "/opt/tv \"x\" \\y");
  EXPECT_EQ(tool.at("").text, "default");
  // Count holds the first of the two same-name lines, 0x1F, not 2.
  EXPECT_EQ(tool.at("Count").type, ValueType::Dword);
  EXPECT_EQ(tool.at("Count").dword, 0x1Fu);
  // The value has nine hex digits, more than 32 bits hold, so the line is dropped.
  EXPECT_EQ(tool.count("Bad"), 0u);
  EXPECT_TRUE(hive.keys.at("Other").empty());
}

TEST_F(RegistryTest, ReadsReturnZeroAndKeepTheOutputOnEveryFailure) {
  WriteHive("HKEY_LOCAL_MACHINE",
            "[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\dvr.exe]\n"
            "\"Path\"=\"/opt/norvel\"\n"
            "\"Flags\"=dword:00000007\n");
  // Key paths match without case in reads as well.
  CRVRegistry reg(Root::LocalMachine, "software\\microsoft\\windows\\currentversion\\app paths\\DVR.EXE");
  std::uint32_t dword = 99;
  EXPECT_EQ(reg.ReadDword("Flags", &dword), 1);
  EXPECT_EQ(dword, 7u);
  // A 12-unit buffer holds the 11-unit Path value plus its terminating zero.
  char16_t buffer[12] = u"unchanged";
  EXPECT_EQ(reg.ReadString("Path", buffer, 12), 1);
  EXPECT_EQ(std::u16string(buffer), u"/opt/norvel");

  std::u16string before(u"unchanged");
  std::copy(before.begin(), before.end() + 1, buffer);
  dword = 99;
  EXPECT_EQ(reg.ReadString("Path", buffer, 11), 0);   // 11 units + zero do not fit
  EXPECT_EQ(reg.ReadString("Flags", buffer, 12), 0);  // wrong type
  EXPECT_EQ(reg.ReadDword("Path", &dword), 0);
  EXPECT_EQ(reg.ReadDword("Missing", &dword), 0);
  // Every failed call leaves both outputs as they were.
  EXPECT_EQ(std::u16string(buffer), before);
  EXPECT_EQ(dword, 99u);

  // The same path under the other root finds nothing, because each root reads its own hive file.
  CRVRegistry otherHive(Root::CurrentUser, reg.GetKeyPath());
  EXPECT_EQ(otherHive.ReadDword("Flags", &dword), 0);
  fs::remove(m_dir + "/HKEY_LOCAL_MACHINE.reg");  // every read sees the store as it is now
  EXPECT_EQ(reg.ReadDword("Flags", &dword), 0);
  EXPECT_EQ(dword, 99u);
}

TEST_F(RegistryTest, DefaultKeyIsVendorAndExecutableUnderCurrentUser) {
  WriteHive("HKEY_CURRENT_USER", "[Software\\Ruvo\\platform_registry_test]\n\"Level\"=dword:00000003\n");
  // With no arguments, the key is the current user's Software, then a vendor folder, then the
  // executable's name, which is platform_registry_test for this binary.
  CRVRegistry reg;
  EXPECT_EQ(reg.GetKeyPath(), "Software\\Ruvo\\platform_registry_test");
  std::uint32_t level = 0;
  EXPECT_EQ(reg.ReadDword("Level", &level), 1);
  EXPECT_EQ(level, 3u);

  CRVRegistry userHive(Root::LocalMachine, reg.GetKeyPath(), true);  // the user's hive explicitly
  EXPECT_EQ(userHive.ReadDword("Level", &level), 1);
  // A 400-character path is cut to 259 characters.
  reg.SetKey(Root::CurrentUser, std::string(400, 'k'));
  EXPECT_EQ(reg.GetKeyPath().size(), 259u);
}

TEST_F(RegistryTest, ProxyServerFollowsTheVariablesCurlReads) {
  struct Row {
    std::vector<std::pair<const char*, const char*>> env;
    std::string server;
  };
  const Row rows[] = {
      {{}, ""},
      {{{"HTTP_PROXY", "http://10.0.0.9:80"}}, ""},  // the upper-case http form is never used
      {{{"http_proxy", "http://10.0.0.1:8080/"}}, "http=10.0.0.1:8080"},
      {{{"http_proxy", "http://user:pw@proxy.lan:3128"}}, "http=proxy.lan:3128"},
      {{{"http_proxy", "proxy.lan"}}, "http=proxy.lan:1080"},
      {{{"https_proxy", "https://secure.lan"}}, "https=secure.lan:443"},
      {{{"http_proxy", "http://[fd00::1]:3128"}}, "http=[fd00::1]:3128"},
      {{{"http_proxy", "http://h:port"}}, ""},
      {{{"HTTPS_PROXY", "10.1.1.2:3129"}, {"https_proxy", "10.1.1.3:3129"}}, "https=10.1.1.3:3129"},
      {{{"HTTPS_PROXY", "10.1.1.2:3129"}, {"FTP_PROXY", "10.1.1.4:21"}, {"http_proxy", "10.1.1.1:3128"}},
       "http=10.1.1.1:3128;https=10.1.1.2:3129;ftp=10.1.1.4:21"},
  };
  for (const Row& row : rows) {
    for (const char* v : kProxyVars) unsetenv(v);
    for (const auto& [name, value] : row.env) setenv(name, value, 1);
    EXPECT_EQ(ProxyServerFromEnvironment(), row.server) << (row.env.empty() ? "" : row.env[0].second);
  }
}

TEST_F(RegistryTest, InternetSettingsComeFromTheEnvironmentNotFromFiles) {
  WriteHive("HKEY_CURRENT_USER",
            "[Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\n"
            "\"ProxyEnable\"=dword:00000001\n"
            "\"ProxyServer\"=\"10.9.9.9:99\"\n"
            "\"ProxyOverride\"=\"<local>\"\n");
  CRVRegistry reg(Root::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
  std::uint32_t enable = 7;
  std::string server = "before";
  // ProxyEnable and ProxyServer come from the environment even though the hive file holds other
  // values. With no proxy variable set, ProxyEnable reads 0 and ProxyServer fails without touching
  // its output.
  EXPECT_EQ(reg.ReadDword("ProxyEnable", &enable), 1);
  EXPECT_EQ(enable, 0u);
  EXPECT_EQ(reg.ReadString("ProxyServer", server, 512), 0);
  EXPECT_EQ(server, "before");
  EXPECT_EQ(reg.ReadString("ProxyOverride", server, 512), 1);  // not the provider's: from the file
  EXPECT_EQ(server, "<local>");

  // The next reads see the change at once, because each read consults the environment.
  setenv("http_proxy", "http://10.1.1.1:3128", 1);
  EXPECT_EQ(reg.ReadDword("ProxyEnable", &enable), 1);
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(reg.ReadString("ProxyServer", server, 512), 1);
  EXPECT_EQ(server, "http=10.1.1.1:3128");
  EXPECT_TRUE(KeyExists(Root::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"));
  EXPECT_FALSE(KeyExists(Root::CurrentUser, "Software\\Nowhere"));
}

TEST(RegistryCpu, ClockFromCpuInfo) {
  struct Row { const char* text; std::uint32_t mhz; };
  // The first processor's clock is used, rounded to the nearest MHz: 2399.998 gives 2400 and
  // 3000.400 gives 3000. A missing or non-numeric clock line gives 0.
  const Row rows[] = {
      {"processor\t: 0\nmodel name\t: X\ncpu MHz\t\t: 2399.998\ncache size\t: 1 KB\n"
       "processor\t: 1\ncpu MHz\t\t: 800.000\n", 2400},
      {"cpu MHz : 3000.400\n", 3000},
      {"cpu MHz\t: 1500\n", 1500},
      {"processor : 0\nBogoMIPS : 48.00\n", 0},   // no clock line
      {"cpu MHz : unknown\n", 0},
      {"", 0},
  };
  for (const Row& row : rows) EXPECT_EQ(CpuMhzFromCpuInfo(row.text), row.mhz) << row.text;

  // Compares the emulated ~MHz value with this machine's own cpuinfo, and skips where that file
  // has no clock line.
  std::ifstream in("/proc/cpuinfo");
  std::ostringstream text;
  text << in.rdbuf();
  const std::uint32_t expected = CpuMhzFromCpuInfo(text.str());
  if (expected == 0) GTEST_SKIP() << "this machine's cpuinfo has no clock line";
  CRVRegistry reg(Root::LocalMachine, "Hardware\\Description\\System\\CentralProcessor\\0");
  std::uint32_t mhz = 0;
  EXPECT_EQ(reg.ReadDword("~MHz", &mhz), 1);
  EXPECT_EQ(mhz, expected);
}

} // namespace
