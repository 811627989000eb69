// The commands of lumo-channels that change a database, on the road a user
// takes: import a scan, merge a later one, renumber, check the station ids.
#include "channels/database/CRVChannelDatabase.h"
#include "tests/common/TestSupport.h"
#include "tests/lumo_channels/ChannelsToolTest.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <utility>

namespace fs = std::filesystem;
using testsupport::Has;
using testsupport::ToolRun;

namespace {

// LANG=C, with LC_ALL and LC_MESSAGES unset, keeps the messages predictable. It also means the
// locale gives no country, which one failure case relies on.
class MaintenanceTool : public ChannelsToolTest {
protected:
  void SetUp() override {
    ChannelsToolTest::SetUp();
    setenv("LANG", "C", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
  }
  static std::string Scan(const char* name) { return std::string(CHANNEL_IMPORT_DATA) + "/" + name; }
};

// A number out of a JSON object, by a path of member names.
long long JsonNumber(const std::string& text, std::initializer_list<const char*> path) {
  // Walks the named members in order, e.g. {"services", "added"} reads root.services.added. It
  // returns -1 when the text is not JSON or any member is missing, and frees the parsed tree on
  // every path.
  json_object* root = json_tokener_parse(text.c_str());
  if (root == nullptr) return -1;
  json_object* at = root;
  for (const char* name : path) {
    if (!json_object_object_get_ex(at, name, &at)) {
      json_object_put(root);
      return -1;
    }
  }
  const long long value = json_object_get_int64(at);
  json_object_put(root);
  return value;
}

TEST_F(MaintenanceTool, ImportMergeRenumberCheck) {
  const ToolRun first = Run({"import", Scan("scan.conf"), Path("db.json"), "--country", "DE", "--json"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Four lines of scan.conf must be reported as skipped, each by file and line.
  for (const char* line : {"scan.conf:14: skipped", "scan.conf:15: skipped", "scan.conf:26: skipped",
                           "scan.conf:31: skipped: a satellite service needs a polarisation"}) {
    EXPECT_TRUE(Has(first.err, line)) << line << "\n" << first.err;
  }
  EXPECT_EQ(JsonNumber(first.out, {"imported"}), 19) << first.out;
  EXPECT_EQ(JsonNumber(first.out, {"skippedLines"}), 4);

  // The rescan is merged into db.json and the result written to db2.xml; a lower-case country code
  // is also accepted. With one service added and one updated, the 19 imported services become 20.
  const ToolRun second =
      Run({"import", Scan("rescan.conf"), Path("db2.xml"), "--into", Path("db.json"), "--country", "de", "--json"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(JsonNumber(second.out, {"services", "added"}), 1) << second.out;
  EXPECT_EQ(JsonNumber(second.out, {"services", "updated"}), 1);
  CRVChannelDatabase db;
  ASSERT_EQ(db.LoadFromFile(Path("db2.xml").c_str(), 0), 0);
  EXPECT_EQ(db.Tunerequests.size(), 20u);

  // Both a three-letter and a two-letter country code are used; each must be accepted.
  const ToolRun renumber = Run({"renumber", Path("db2.xml"), "--country", "AUT", "--json"});
  ASSERT_EQ(renumber.exitCode, 0) << renumber.err;
  EXPECT_EQ(JsonNumber(renumber.out, {"services"}), 20);
  ASSERT_EQ(db.LoadFromFile(Path("db2.xml").c_str(), 0), 0);
  std::vector<int> numbers;
  for (const auto& [key, t] : db.Tunerequests) numbers.push_back(t.SortChannelNumber);
  std::sort(numbers.begin(), numbers.end());
  // After sorting, the channel numbers must be exactly 1 to 20, with no gap or duplicate.
  for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<int>(i + 1));
  // The same order again: nothing to change.
  EXPECT_EQ(JsonNumber(Run({"renumber", Path("db2.xml"), "--country", "AT", "--json"}).out, {"renumbered"}), 0);

  // One service with the X/26 id that is no id.
  ASSERT_EQ(db.LoadFromFile(Path("db2.xml").c_str(), 0), 0);
  // Only the first service gets these two ids, so check-stations must report one WST id found and
  // one X/26 id repaired out of 20 services.
  db.Tunerequests.begin()->second.IdWstX26 = 0x3000;
  db.Tunerequests.begin()->second.IdVpsCni = 0x0DC1;
  ASSERT_EQ(db.SaveToFile(0, Path("db2.xml").c_str()), 0);
  const ToolRun check = Run({"check-stations", Path("db2.xml")});
  ASSERT_EQ(check.exitCode, 0) << check.err;
  EXPECT_TRUE(Has(check.out, "Date     ;User           ;Channel")) << check.out;
  EXPECT_TRUE(Has(check.out, "Found WST Id for 1 of 20 services")) << check.out;
  EXPECT_TRUE(Has(check.out, "1 X/26 ids repaired")) << check.out;
  ASSERT_EQ(db.LoadFromFile(Path("db2.xml").c_str(), 0), 0);
  // No service may keep the X/26 value written above.
  for (const auto& [key, t] : db.Tunerequests) EXPECT_NE(t.IdWstX26, 0x3000);
  const std::string saved = testsupport::ReadFile(Path("db2.xml"));
  const ToolRun again = Run({"check-stations", Path("db2.xml"), "--json"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  // The second run has nothing left to repair. It must report that it did not save, and the file
  // must stay byte for byte the same.
  EXPECT_TRUE(Has(again.out, "\"saved\": false")) << again.out;
  EXPECT_EQ(testsupport::ReadFile(Path("db2.xml")), saved);
}

TEST_F(MaintenanceTool, CleanupAndRemoveSystem) {
  ASSERT_EQ(Run({"import", Scan("scan.conf"), Path("db.xml"), "--country", "DE"}).exitCode, 0);
  // A cutoff date earlier than every last-seen time removes nothing.
  const ToolRun none = Run({"cleanup", "--before", "2000-01-01", Path("db.xml"), "--json"});
  ASSERT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(JsonNumber(none.out, {"removedServices"}), 0);

  const ToolRun cable = Run({"remove-system", "DVB-C", Path("db.xml"), "--json"});
  ASSERT_EQ(cable.exitCode, 0) << cable.err;
  // Removing DVB-C takes 3 services and their one tuning space, so 16 of the 19 imported services
  // remain.
  EXPECT_EQ(JsonNumber(cable.out, {"removedServices"}), 3) << cable.out;
  EXPECT_EQ(JsonNumber(cable.out, {"removedTuningspaces"}), 1);
  CRVChannelDatabase db;
  ASSERT_EQ(db.LoadFromFile(Path("db.xml").c_str(), 0), 0);
  EXPECT_EQ(db.Tunerequests.size(), 16u);
  for (const auto& [key, t] : db.Tunerequests) EXPECT_NE(t.MediaType, RVDVR_MEDIATYPE_DVBC);

  const std::int64_t later = db.Tunerequests.begin()->second.LastSeen + 1;
  // The @ form takes a number of seconds. One past the first service's last-seen time removes all
  // 16, which holds only if no service was seen later than that one.
  const ToolRun all = Run({"cleanup", "--before", "@" + std::to_string(later), Path("db.xml")});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_TRUE(Has(all.out, "removed 16 services")) << all.out;
}

// Two merges into one database at the same time: each waits for the other, so
// the result holds both scans, as when they run one after the other.
TEST_F(MaintenanceTool, MergesAtTheSameTimeKeepBothScans) {
  // Two scans of 3000 generated services each, from different seeds, so they differ.
  for (const auto& [name, seed] : {std::pair{"a.json", 7u}, std::pair{"b.json", 9u}}) {
    CRVChannelDatabase scan;
    GenerateDatabase(scan, {3000, seed, false});
    ASSERT_EQ(scan.SaveToFile(1, Path(name).c_str()), 0);
  }
  // Merges need not commute: either order is a right result.
  ASSERT_EQ(Run({"import", Scan("scan.conf"), Path("ab.xml"), "--country", "DE"}).exitCode, 0);
  fs::copy_file(Path("ab.xml"), Path("ba.xml"));
  fs::copy_file(Path("ab.xml"), Path("both.xml"));
  for (const auto& [into, order] : {std::pair{"ab.xml", "ab"}, std::pair{"ba.xml", "ba"}}) {
    // Iterating "ab" yields 'a' then 'b', which become a.json and b.json.
    for (const char scan : std::string(order)) {
      const std::string other = std::string(1, scan) + ".json";
      ASSERT_EQ(Run({"merge", Path(other.c_str()), Path(into), "--country", "DE"}).exitCode, 0);
    }
  }

  // Each run gets its own stderr file, so the two parallel runs do not write into one.
  const auto merge = [this](const char* other, const char* err) {
    return testsupport::RunProgram(testsupport::BuiltProgram("lumo-channels"),
                                   {"merge", Path(other), Path("both.xml"), "--country", "DE"}, Path(err));
  };
  // launch::async starts each merge on its own thread at once, and get waits for each to finish.
  auto first = std::async(std::launch::async, merge, "a.json", "err-a");
  auto second = std::async(std::launch::async, merge, "b.json", "err-b");
  ASSERT_EQ(first.get().exitCode, 0);
  ASSERT_EQ(second.get().exitCode, 0);

  const auto sizes = [this](const char* name) {
    CRVChannelDatabase db;
    EXPECT_EQ(db.LoadFromFile(Path(name).c_str(), 0), 0) << name;
    return std::pair{db.Locators.size(), db.Tunerequests.size()};
  };
  // Only the numbers of locators and services are compared, not their contents.
  const auto parallel = sizes("both.xml");
  EXPECT_TRUE(parallel == sizes("ab.xml") || parallel == sizes("ba.xml"))
      << parallel.first << " locators, " << parallel.second << " services";
}

TEST_F(MaintenanceTool, WrongUsageAndFailures) {
  ASSERT_EQ(Run({"import", Scan("scan.conf"), Path("db.json"), "--country", "DE"}).exitCode, 0);
  const std::string before = testsupport::ReadFile(Path("db.json"));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* message;
  };
  // Each case gives the arguments, the expected exit code, and a text that stderr must contain.
  // Code 2 marks wrong usage; code 1 marks files that are missing or cannot support the command.
  const std::vector<Case> cases = {
      {{"import", Scan("scan.conf"), Path("out.txt"), "--country", "DE"}, 2, "OUT must end in .json or .xml"},
      {{"import", Scan("scan.conf"), Path("out.json")}, 2, "--country"},  // LANG=C names no country
      {{"import", Path("missing.conf"), Path("out.json"), "--country", "DE"}, 1, "missing.conf"},
      {{"import", Scan("scan.conf"), Path("out.json"), "--into", Path("missing.json"), "--country", "DE"}, 1,
       "missing.json"},
      {{"merge", Path("missing.json"), Path("db.json"), "--country", "DE"}, 1, "missing.json"},
      {{"cleanup", "--before", "2026-02-31", Path("db.json")}, 2, "not a date"},
      {{"cleanup", Path("db.json")}, 2, "--before"},
      {{"remove-system", "DVB-X", Path("db.json")}, 2, "unknown system"},
      {{"renumber", Path("db.conf"), "--country", "DE"}, 2, ".json or .xml"},
      // JSON files keep none of what these rely on.
      {{"cleanup", "--before", "2000-01-01", Path("db.json")}, 1, "keep no last-seen times"},
      {{"renumber", Path("db.json"), "--country", "DE"}, 1, "keep no channel numbers"},
      {{"check-stations", Path("db.json")}, 1, "keep no station ids"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << " " << c.message << "\n" << run.err;
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
  }
  // No failing command may create out.json or change db.json.
  EXPECT_FALSE(fs::exists(Path("out.json")));
  EXPECT_EQ(testsupport::ReadFile(Path("db.json")), before);

  // The locale's country serves when none is given.
  setenv("LANG", "de_AT.UTF-8", 1);
  // With LANG set to an Austrian locale, the country comes from it. Merging db.json into itself
  // adds no services.
  const ToolRun localeCountry = Run({"merge", Path("db.json"), Path("db.json"), "--json"});
  EXPECT_EQ(localeCountry.exitCode, 0) << localeCountry.err;
  EXPECT_EQ(JsonNumber(localeCountry.out, {"services", "added"}), 0) << localeCountry.out;
}

} // namespace
