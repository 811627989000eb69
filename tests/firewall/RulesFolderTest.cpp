/*
 * Tests for RulesFolder, which keeps authorised applications as one JSON rule file each in a
 * folder that a firewall daemon reads. RuleText builds a rule whose defaults are an enabled allow
 * rule on process.path, so each case changes one field. The tests check the fields and file mode
 * that Add writes, which texts ParseAuthorizedApp accepts, how RuleNameFor turns names into file
 * names, that Add leaves other rule files alone and reuses its own, what Enumerate lists and
 * Remove deletes, and how Probe and DefaultRulesFolder report the folder.
 */
#include "platform/firewall/Firewall.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace platform::firewall;

namespace {

using testsupport::ReadFile;

// The path is pasted in without JSON escaping, so callers pass only paths without quotes or
// backslashes.
std::string RuleText(const std::string& path, const std::string& action = "allow", bool enabled = true,
                     const std::string& operand = "process.path") {
  return "{\"name\":\"x\",\"enabled\":" + std::string(enabled ? "true" : "false") + ",\"action\":\"" + action +
         "\",\"duration\":\"always\",\"operator\":{\"type\":\"simple\",\"operand\":\"" + operand +
         "\",\"data\":\"" + path + "\"}}";
}

class RulesFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/rules_folder_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
  }
  void TearDown() override { fs::remove_all(m_dir); }

  // Writes raw text under any name, so tests can plant files that RulesFolder did not make,
  // including broken JSON and non-.json names.
  void Write(const std::string& name, const std::string& text) { std::ofstream(m_dir / name) << text; }

  fs::path m_dir;
};

TEST_F(RulesFolderTest, AddedRuleHasTheFieldsTheDaemonReads) {
  RulesFolder rules(m_dir);
  std::string name;
  ASSERT_EQ(rules.Add({"/opt/tv/lumo_Wizard", "NorvelDVR \"Pro\" (lumo Setup)", true, ""}, &name), kFwOk);
  // The friendly name gives the rule name: lower case, quotes and parentheses dropped, each run of
  // other characters turned into one hyphen, and an allow- prefix.
  EXPECT_EQ(name, "allow-norveldvr-pro-lumo-setup");

  const fs::path file = m_dir / (name + ".json");
  json_object* root = json_tokener_parse(ReadFile(file).c_str());
  ASSERT_NE(root, nullptr);
  // Checks that the key exists with the given type and returns its value; a missing key is
  // recorded as a failure and nullptr is returned.
  auto field = [&](json_object* obj, const char* key, json_type type) {
    json_object* value = nullptr;
    EXPECT_TRUE(json_object_object_get_ex(obj, key, &value)) << key;
    EXPECT_TRUE(json_object_is_type(value, type)) << key;
    return value;
  };
  EXPECT_STREQ(json_object_get_string(field(root, "name", json_type_string)), name.c_str());
  EXPECT_STREQ(json_object_get_string(field(root, "description", json_type_string)), "NorvelDVR \"Pro\" (lumo Setup)");
  EXPECT_TRUE(json_object_get_boolean(field(root, "enabled", json_type_boolean)));
  EXPECT_TRUE(json_object_get_boolean(field(root, "precedence", json_type_boolean)));
  EXPECT_STREQ(json_object_get_string(field(root, "action", json_type_string)), "allow");
  EXPECT_STREQ(json_object_get_string(field(root, "duration", json_type_string)), "always");
  for (const char* stamp : {"created", "updated"}) {
    // RFC 3339 with nanoseconds and a zone, as Go's time parser wants it.
    const std::string text = json_object_get_string(field(root, stamp, json_type_string));
    // 35 characters is the date, T, time, a 9-digit fraction and a +hh:mm offset (10+1+8+1+9+6); a
    // Z suffix in place of the offset gives 30.
    EXPECT_TRUE(text.size() == 35 || (text.size() == 30 && text.back() == 'Z')) << text;
    EXPECT_EQ(text.substr(10, 1), "T") << text;
  }
  json_object* op = field(root, "operator", json_type_object);
  EXPECT_STREQ(json_object_get_string(field(op, "type", json_type_string)), "simple");
  EXPECT_STREQ(json_object_get_string(field(op, "operand", json_type_string)), "process.path");
  EXPECT_STREQ(json_object_get_string(field(op, "data", json_type_string)), "/opt/tv/lumo_Wizard");
  // These two fields are only required to be present with the right type; their values are not
  // checked.
  field(op, "sensitive", json_type_boolean);
  field(op, "list", json_type_array);
  json_object_put(root);

  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // The rule file is written with mode 0600, readable and writable only by its owner.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  AuthorizedApp back;
  // Item finds the rule again by application path and gives back the description as friendlyName
  // and the file's base name as ruleName.
  ASSERT_EQ(rules.Item("/opt/tv/lumo_Wizard", back), kFwOk);
  EXPECT_EQ(back.friendlyName, "NorvelDVR \"Pro\" (lumo Setup)");
  EXPECT_EQ(back.ruleName, name);
  EXPECT_TRUE(back.enabled);
}

TEST(RuleParse, OnlyAllowRulesOnTheProcessPathCount) {
  struct Case {
    std::string json;
    bool accepted;
    bool enabled;
  } cases[] = {
      {RuleText("/usr/bin/a"), true, true},
      {RuleText("/usr/bin/a", "allow", false), true, false},
      {"{\"action\":\"allow\",\"operator\":{\"type\":\"simple\",\"operand\":\"process.path\",\"data\":\"/a\"}}",
       true, false},  // no flag: the daemon reads false
      {RuleText("/usr/bin/a") + " \n", true, true},
      {RuleText("/usr/bin/a", "deny"), false, false},
      {RuleText("/usr/bin/a", "allow", true, "dest.host"), false, false},
      {RuleText(""), false, false},
      {"{\"action\":\"allow\",\"operator\":{\"type\":\"list\",\"operand\":\"process.path\",\"data\":\"/a\"}}",
       false, false},
      {RuleText("/usr/bin/a") + "}", false, false},
      {"[" + RuleText("/usr/bin/a") + "]", false, false},
      {"{\"action\":\"allow\",\"operator\":\"process.path\"}", false, false},
      {"{\"action\":", false, false},
      {"", false, false},
  };
  // enabled is checked only for accepted cases, since a rejected parse leaves app unspecified
  // here.
  for (const Case& c : cases) {
    AuthorizedApp app;
    EXPECT_EQ(ParseAuthorizedApp(c.json, app), c.accepted) << c.json;
    if (c.accepted) {
      EXPECT_EQ(app.enabled, c.enabled) << c.json;
    }
  }
}

TEST(RuleName, IsSafeAsAFileName) {
  struct Case {
    const char* friendlyName;
    const char* path;
    const char* name;
  } cases[] = {
      {"NorvelDVR (lumo Setup)", "/x/lumo_Wizard", "allow-norveldvr-lumo-setup"},
      {"../../etc/passwd", "/x/y", "allow-etc-passwd"},
      {"", "/opt/tv/lumo_Wizard", "allow-lumo-wizard"},
      {"\xC3\x84rger/\xE2\x82\xAC", "/x/Prog", "allow-rger"},
      {"   ", "/", "allow-application"},
  };
  // A path-traversal name keeps only its letters; an empty friendly name falls back to the path's
  // file name with the underscore made a hyphen; non-ASCII bytes are dropped; a name with no
  // usable characters becomes allow-application.
  for (const Case& c : cases) EXPECT_EQ(RuleNameFor(c.friendlyName, c.path), c.name) << c.friendlyName;
  // A 500-character friendly name yields a rule name of at most 120 characters.
  EXPECT_LE(RuleNameFor(std::string(500, 'a'), "/x").size(), 120u);
}

TEST_F(RulesFolderTest, AddKeepsForeignRulesAndUpdatesItsOwnInPlace) {
  RulesFolder rules(m_dir);
  const std::string foreign = RuleText("/usr/bin/other");
  Write("allow-prod.json", foreign);
  Write("allow-prod-2.json", RuleText("/opt/a/prog", "allow", false));
  const auto inode = [&](const char* name) {
    struct stat st{};
    stat((m_dir / name).c_str(), &st);
    return st.st_ino;
  };
  // The inode is recorded so the test can show that the file is rewritten in place rather than
  // replaced by a new file.
  const ino_t before = inode("allow-prod-2.json");

  std::string name;
  ASSERT_EQ(rules.Add({"/opt/a/prog", "Prod", true, ""}, &name), kFwOk);
  // The foreign rule of the same name survives; our disabled entry is updated in place.
  EXPECT_EQ(name, "allow-prod-2");
  EXPECT_EQ(ReadFile(m_dir / "allow-prod.json"), foreign);
  EXPECT_EQ(inode("allow-prod-2.json"), before);
  AuthorizedApp app;
  ASSERT_EQ(rules.Item("/opt/a/prog", app), kFwOk);
  EXPECT_TRUE(app.enabled);

  ASSERT_EQ(rules.Add({"/opt/b/prog", "Prod", true, ""}, &name), kFwOk);
  // The same friendly name for a new path takes the next free suffix after -2.
  EXPECT_EQ(name, "allow-prod-3");

  // Add needs an absolute path and a path of reasonable length; otherwise it returns the
  // errno-based result.
  EXPECT_EQ(rules.Add({"relative/prog", "Prod", true, ""}), FwResultFromErrno(EINVAL));
  EXPECT_EQ(rules.Add({"/" + std::string(5000, 'p'), "Prod", true, ""}), FwResultFromErrno(ENAMETOOLONG));
}

TEST_F(RulesFolderTest, EnumerateSkipsWhatIsNoAuthorisationAndRemoveIsExact) {
  Write("a.json", RuleText("/opt/a/prog"));
  Write("b.json", RuleText("/opt/a/prog", "allow", false));
  Write("c.json", RuleText("/OPT/A/prog"));
  Write("d.json", RuleText("/opt/a/prog", "deny"));
  Write("e.json", "{ broken");
  Write("f.txt", RuleText("/opt/f"));
  fs::create_symlink(m_dir / "a.json", m_dir / "g.json");

  RulesFolder rules(m_dir);
  std::vector<AuthorizedApp> apps;
  ASSERT_EQ(rules.Enumerate(apps), kFwOk);
  // Only a, b and c count: b is disabled but still listed, c differs only in case so it is a
  // separate path, and the deny rule, broken JSON, non-.json file and symlink are all skipped.
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[0].ruleName, "a");
  EXPECT_EQ(apps[1].ruleName, "b");
  EXPECT_EQ(apps[2].ruleName, "c");

  // Remove deletes every file for this exact path, disabled ones too, and matches
  // case-sensitively, so c stays.
  ASSERT_EQ(rules.Remove("/opt/a/prog"), kFwOk);
  EXPECT_FALSE(fs::exists(m_dir / "a.json"));
  EXPECT_FALSE(fs::exists(m_dir / "b.json"));
  EXPECT_TRUE(fs::exists(m_dir / "c.json"));
  EXPECT_TRUE(fs::exists(m_dir / "d.json"));  // a deny rule is not ours to remove
  // With no matching file left, a second Remove returns the ENOENT result, as does Item.
  EXPECT_EQ(rules.Remove("/opt/a/prog"), FwResultFromErrno(ENOENT));
  AuthorizedApp app;
  EXPECT_EQ(rules.Item("/opt/a/prog", app), FwResultFromErrno(ENOENT));
}

TEST_F(RulesFolderTest, MissingFolderMeansNoFirewall) {
  EXPECT_EQ(RulesFolder(m_dir / "none").Probe(), FwResultFromErrno(ENOENT));
  // The ENOENT result has the fixed numeric value asserted here.
  EXPECT_EQ(static_cast<unsigned>(RulesFolder(m_dir / "none").Probe()), 0x80070002u);
  Write("plain", "x");
  EXPECT_EQ(RulesFolder(m_dir / "plain").Probe(), FwResultFromErrno(ENOTDIR));
  EXPECT_EQ(RulesFolder(m_dir).Probe(), kFwOk);

  setenv("RV_OPENSNITCH_RULES", "/some/rules/", 1);
  // An environment override is used with its trailing slash removed; without it the built-in
  // folder is returned.
  EXPECT_EQ(DefaultRulesFolder(), "/some/rules");
  unsetenv("RV_OPENSNITCH_RULES");
  EXPECT_EQ(DefaultRulesFolder(), "/etc/opensnitchd/rules");
}

} // namespace
