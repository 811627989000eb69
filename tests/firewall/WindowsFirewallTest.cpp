/*
 * Tests for CRVWindowsFirewall and AuthorizeThisProgram, which work on the rules folder named by
 * RV_OPENSNITCH_RULES. Each test gets a temporary root holding the rules folder and a trace log;
 * Allow writes rule files directly, Apps reads them back through RulesFolder, and HasLine searches
 * the log for the step lines that the class traces. The tests cover which existing entries count
 * as authorised, which entries with the same file name count as stale and are removed, what is
 * added and how it is named, and how a missing or read-only rules folder fails.
 */
#include "support/firewall/CRVWindowsFirewall.h"

#include "platform/firewall/Firewall.h"
#include "platform/folders/Folders.h"
#include "support/trace/RVTrace.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::firewall::AuthorizedApp;
using platform::firewall::RulesFolder;

namespace {

using testsupport::ReadFile;

// True when one line of the log carries the level tag and the text.
bool HasLine(const std::string& log, const std::string& tag, const std::string& text) {
  // An empty tag matches every line, since find of an empty string always succeeds, so only the
  // text is then checked.
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (line.find(tag) != std::string::npos && line.find(text) != std::string::npos) return true;
  return false;
}

class WindowsFirewallTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/windows_firewall_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    m_rules = m_root / "rules";
    fs::create_directory(m_rules);
    setenv("RV_OPENSNITCH_RULES", m_rules.c_str(), 1);
    m_log = m_root / "trace.log";
    // Trace output goes to the file in the temporary root, so each test reads only its own log.
    ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 7, RVDEBUG_CTX_ALL, 1, 1), 1);
  }
  void TearDown() override {
    // Gives back this thread's trace slot before the root and its log are deleted.
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    unsetenv("RV_OPENSNITCH_RULES");
    fs::remove_all(m_root);
  }

  // Writes the rule file directly with JSON built by hand, so the class under test meets entries
  // it did not create.
  void Allow(const std::string& name, const std::string& path, bool enabled = true) {
    std::ofstream(m_rules / (name + ".json"))
        << "{\"name\":\"" << name << "\",\"enabled\":" << (enabled ? "true" : "false")
        << ",\"action\":\"allow\",\"duration\":\"always\",\"operator\":{\"type\":\"simple\","
           "\"operand\":\"process.path\",\"data\":\""
        << path << "\"}}";
  }
  std::vector<AuthorizedApp> Apps() const {
    std::vector<AuthorizedApp> apps;
    EXPECT_EQ(RulesFolder(m_rules).Enumerate(apps), 0);
    return apps;
  }
  std::string Log() const { return ReadFile(m_log); }

  fs::path m_root;
  fs::path m_rules;
  fs::path m_log;
};

const char* const kSelf = "/opt/tv/lumo_Wizard";

TEST_F(WindowsFirewallTest, AlreadyAuthorisedAddsNothingButStaleEntriesGo) {
  Allow("self", kSelf);
  Allow("old", "/home/u/old-install/lumo_Wizard");
  const std::string before = ReadFile(m_rules / "self.json");

  CRVWindowsFirewall firewall;
  ASSERT_TRUE(firewall.Initialize());
  // The enabled rule for this exact path already authorises it, so nothing is written and no add
  // step is traced, but the rule for the same file name in another folder is removed.
  EXPECT_TRUE(firewall.AuthorizeApplication(kSelf, "NorvelDVR (lumo Setup)", true));

  const auto apps = Apps();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].ruleName, "self");
  EXPECT_EQ(ReadFile(m_rules / "self.json"), before);
  EXPECT_FALSE(HasLine(Log(), "", "Add application to the firewall"));
}

TEST_F(WindowsFirewallTest, StaleEntriesAreTheSameNameElsewhereOnly) {
  Allow("case", "/OPT/TV/LUMO_wizard");       // this path apart from case: kept
  Allow("moved", "/srv/x/LUMO_WIZARD");       // same name in another folder: removed
  Allow("moved-too", "/srv/y/lumo_Wizard");   // removed
  Allow("other", "/opt/tv/lumo_Wizard.bak");  // another executable: kept
  Allow("plain", "lumo_Wizard");              // a bare name is the same file name: removed

  CRVWindowsFirewall firewall;
  ASSERT_TRUE(firewall.Initialize());
  // The file name is compared regardless of case while the path must differ, so the case-only
  // variant stays and three entries go; the call returns 1 here and 0 for an empty or null path.
  EXPECT_EQ(firewall.RemoveApplication(kSelf), 1);
  std::vector<std::string> left;
  for (const AuthorizedApp& app : Apps()) left.push_back(app.ruleName);
  EXPECT_EQ(left, (std::vector<std::string>{"case", "other"}));
  EXPECT_TRUE(HasLine(Log(), "", "Remove application (/srv/x/LUMO_WIZARD) hr = 0x00000000"));
  EXPECT_EQ(firewall.RemoveApplication(""), 0);
  EXPECT_EQ(firewall.RemoveApplication(nullptr), 0);
}

TEST_F(WindowsFirewallTest, DisabledEntryIsNotAuthorisedAndGetsANewOne) {
  Allow("mine-disabled", kSelf, false);
  CRVWindowsFirewall firewall;
  ASSERT_TRUE(firewall.Initialize());
  // A disabled rule does not count as authorised, just like a path with no rule at all.
  EXPECT_EQ(firewall.IsApplicationAuthorized(kSelf), 0);
  EXPECT_EQ(firewall.IsApplicationAuthorized("/not/listed"), 0);

  EXPECT_TRUE(firewall.AuthorizeApplication(kSelf, "NorvelDVR (lumo Setup)", false));
  EXPECT_EQ(firewall.IsApplicationAuthorized(kSelf), 1);
  const auto apps = Apps();
  ASSERT_EQ(apps.size(), 2u);
  // The new enabled rule is named from the friendly name and comes before mine-disabled in name
  // order.
  EXPECT_EQ(apps[0].ruleName, "allow-norveldvr-lumo-setup");
  EXPECT_TRUE(apps[0].enabled);
  EXPECT_EQ(apps[0].friendlyName, "NorvelDVR (lumo Setup)");
  const std::string log = Log();
  EXPECT_TRUE(HasLine(log, "I_O ", "CRVWindowsFirewall::AuthorizeApplication"));
  EXPECT_TRUE(HasLine(log, "", "GET INTERFACE1: Application (/opt/tv/lumo_Wizard) hr = 0x00000000"));
  EXPECT_TRUE(HasLine(log, "", "Add application to the firewall hr = 0x00000000"));

  // An empty friendly name, a null path or a relative path is refused; the relative path reaches
  // the filename step and is traced as an error.
  EXPECT_FALSE(firewall.AuthorizeApplication(kSelf, "", false));
  EXPECT_FALSE(firewall.AuthorizeApplication(nullptr, "x", false));
  EXPECT_FALSE(firewall.AuthorizeApplication("relative/lumo_Wizard", "x", false));
  EXPECT_TRUE(HasLine(Log(), "ERR ", "Set filename hr = 0x80070016"));
}

TEST_F(WindowsFirewallTest, ThisProgramIsEnteredUnderProductNameAndSuffix) {
  EXPECT_FALSE(AuthorizeThisProgram("", "(lumo Setup)", true));
  EXPECT_FALSE(AuthorizeThisProgram(nullptr, "(lumo Setup)", true));
  EXPECT_TRUE(Apps().empty());

  // The product name and suffix are joined with a space to form the friendly name, and the path is
  // that of the running program.
  EXPECT_TRUE(AuthorizeThisProgram("NorvelDVR", "(lumo Setup)", true));
  // A null suffix still succeeds because this program is already authorised, so Apps still finds
  // one rule.
  EXPECT_TRUE(AuthorizeThisProgram("NorvelDVR", nullptr, true));  // already there: nothing added
  const auto apps = Apps();
  ASSERT_EQ(apps.size(), 1u);
  EXPECT_EQ(apps[0].imagePath, platform::folders::ExecutablePath());
  EXPECT_EQ(apps[0].friendlyName, "NorvelDVR (lumo Setup)");
}

TEST_F(WindowsFirewallTest, NoRulesFolderMeansNoFirewall) {
  setenv("RV_OPENSNITCH_RULES", (m_root / "absent").c_str(), 1);
  CRVWindowsFirewall firewall;
  // Initialize fails when the folder is absent, and the calls after it return false or 0 without
  // reaching the policy step.
  EXPECT_FALSE(firewall.Initialize());
  EXPECT_EQ(firewall.IsApplicationAuthorized(kSelf), 0);
  EXPECT_FALSE(firewall.AuthorizeApplication(kSelf, "x", true));
  EXPECT_FALSE(AuthorizeThisProgram("NorvelDVR", "(lumo Setup)", true));
  EXPECT_TRUE(HasLine(Log(), "ERR ", "GET INTERFACE: Firewall settings manager hr = 0x80070002"));
  EXPECT_FALSE(HasLine(Log(), "", "Local firewall policy"));
}

// A user without the right to change the rules: the add step fails and is
// traced, the caller just goes on. Root may write anywhere, so the attempt runs
// in a child that gives up root first.
TEST_F(WindowsFirewallTest, RulesFolderThatCannotBeWrittenFailsTheAddOnly) {
  Allow("old", "/srv/old/lumo_Wizard");
  // The rules folder becomes read-and-enter only, so creating or deleting rule files in it fails
  // for a non-root user.
  fs::permissions(m_rules, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(m_root, fs::perms::all);  // the child writes its log here
  const fs::path childLog = m_root / "child.log";

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child switches to a non-root group and user when it runs as root; exit codes 3 and 4 set
    // setup failures apart from a failed check (1).
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    if (TraceInitEx(1, RVDEBUG_OUT_FILE, childLog.c_str(), 0, 7, RVDEBUG_CTX_ALL, 1, 1) != 1) _exit(4);
    bool ok = false;
    {
      CRVWindowsFirewall firewall;
      const bool initialised = firewall.Initialize();
      // Passing means Initialize still succeeds on a read-only folder while the add fails.
      ok = initialised && !firewall.AuthorizeApplication(kSelf, "NorvelDVR (lumo Setup)", true);
    }
    // The trace table is shared between processes: give the slot back.
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const std::string log = ReadFile(childLog);
  // Both the add and the removal of the stale entry are traced as errors, and the old rule is
  // still the only one.
  EXPECT_TRUE(HasLine(log, "ERR ", "Add application to the firewall hr = 0x8007000D")) << log;
  EXPECT_TRUE(HasLine(log, "ERR ", "Remove application (/srv/old/lumo_Wizard) hr = 0x8007000D")) << log;
  EXPECT_EQ(Apps().size(), 1u);
}

} // namespace
