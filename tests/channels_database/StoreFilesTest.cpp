/*
 * Checks how CRVChannelDatabase writes and reads its file. The first argument of SaveToFile picks
 * the format, and the file's extension follows it. A .bak left by an interrupted save wins over
 * the file on load. A save that fails or is killed part-way leaves the previous file readable.
 * Each test works in its own temporary folder. Failures are injected through the platform files
 * write-fault hook, whose settings live in two globals read by FailLater. A killed save is made by
 * forking a child that saves in a loop and sending it SIGKILL.
 */
#include "channels/database/CRVChannelDatabase.h"
#include "platform/files/Files.h"
#include "tests/common/TestSupport.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;
using platform::files::WriteStep;

namespace {

// Gives each test a fresh folder from mkdtemp. TearDown clears the write-fault hook before
// deleting the folder, so a test that stops at a failed ASSERT inside a fault loop does not leave
// the hook set for later tests.
class StoreFiles : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rvstore-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    platform::files::SetWriteFaultHookForTesting(nullptr);
    fs::remove_all(m_dir);
  }
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  // Loads path into a throw-away database and returns its service count. A failed load is recorded
  // as a test failure, but the function still returns whatever size the database was left with.
  static std::size_t LoadedServices(const std::string& path) {
    CRVChannelDatabase db;
    EXPECT_EQ(db.LoadFromFile(path.c_str(), 0), 0) << path;
    return db.Tunerequests.size();
  }
  std::string m_dir;
};

TEST_F(StoreFiles, NamesFormatsAndRefusals) {
  CRVChannelDatabase db;
  // The generated database has 30 services, as the later load of its JSON copy shows.
  GenerateDatabase(db, {30, 1, false});
  // Neither format can be saved without a name while the database has none of its own; both give
  // -13.
  EXPECT_EQ(db.SaveToFile(0, nullptr), -13);
  EXPECT_EQ(db.SaveToFile(1, nullptr), -13);
  db.Modified = 1;
  // Format 1 writes JSON whatever extension is given, so channels.xml becomes channels.json, and a
  // successful save clears Modified; format 0 below goes the other way.
  ASSERT_EQ(db.SaveToFile(1, Path("channels.xml").c_str()), 0);
  EXPECT_TRUE(fs::exists(Path("channels.json")));
  EXPECT_EQ(db.Modified, 0);
  db.Modified = 1;
  ASSERT_EQ(db.SaveToFile(0, Path("channels.json").c_str()), 0);
  EXPECT_TRUE(fs::exists(Path("channels.xml")));
  EXPECT_EQ(db.Modified, 0);

  CRVChannelDatabase loaded;
  EXPECT_EQ(loaded.LoadFromFile(nullptr, 0), -1);
  // A missing file gives -2 but still sets FileName to the path asked for.
  EXPECT_EQ(loaded.LoadFromFile(Path("missing.json").c_str(), 0), -2);
  EXPECT_EQ(loaded.FileName, Path("missing.json"));
  ASSERT_EQ(loaded.LoadFromFile(Path("channels.json").c_str(), 0), 0);
  EXPECT_EQ(loaded.Tunerequests.size(), 30u);
  // The station-id repair is not there yet: refused before anything is touched.
  EXPECT_EQ(loaded.LoadFromFile(Path("other.json").c_str(), 1), -14);
  EXPECT_EQ(loaded.Tunerequests.size(), 30u);
  EXPECT_EQ(loaded.FileName, Path("channels.json"));
  // Saving to its own name again without a name given.
  ASSERT_EQ(loaded.SaveToFile(1, nullptr), 0);
  EXPECT_FALSE(fs::exists(Path("channels.json.bak")));
}

// Both files are saved whole, then the older one is put where an interrupted save would leave its
// backup. Loading db.json must return the 40 services of the backup, not the 60 of db.json, and
// must remove the backup.
TEST_F(StoreFiles, BackupLeftByAnInterruptedSaveIsRestoredOnLoad) {
  CRVChannelDatabase older, newer;
  GenerateDatabase(older, {40, 1, false});
  GenerateDatabase(newer, {60, 2, false});
  ASSERT_EQ(older.SaveToFile(1, Path("older.json").c_str()), 0);
  ASSERT_EQ(newer.SaveToFile(1, Path("db.json").c_str()), 0);
  fs::rename(Path("older.json"), Path("db.json.bak"));
  EXPECT_EQ(LoadedServices(Path("db.json")), 40u);
  EXPECT_FALSE(fs::exists(Path("db.json.bak")));
  // Also when the file itself is gone.
  fs::rename(Path("db.json"), Path("db.json.bak"));
  EXPECT_EQ(LoadedServices(Path("db.json")), 40u);
}

// Shared with FailLater, since the hook is given a plain function: the step to fail, and how many
// calls of that step pass first.
int g_failAfterWrites = 0;
WriteStep g_failStep = WriteStep::Write;
// Fails exactly one call of the chosen step. The counter is compared before it drops, so after = 0
// fails the first call, and after = 1 lets one through and fails the second. Past zero the counter
// goes negative and never matches again in that save.
bool FailLater(WriteStep step) {
  if (step != g_failStep) return false;
  return g_failAfterWrites-- == 0;
}

TEST_F(StoreFiles, AFailedSaveKeepsThePreviousDatabaseLoadable) {
  CRVChannelDatabase previous, next;
  GenerateDatabase(previous, {300, 1, false});
  GenerateDatabase(next, {500, 2, false});
  ASSERT_EQ(previous.SaveToFile(1, Path("db.json").c_str()), 0);
  const std::string before = testsupport::ReadFile(Path("db.json"));
  ASSERT_GT(before.size(), 2 * 64 * 1024u);  // more than one write

  const struct {
    WriteStep step;
    int after;  // writes of that step that succeed first
  } faults[] = {{WriteStep::CreateTemp, 0}, {WriteStep::Write, 0}, {WriteStep::Write, 1},
                {WriteStep::Write, 2}, {WriteStep::Sync, 0}, {WriteStep::Rename, 0}};
  // Each fault must make the save return -3 and leave db.json byte for byte as before, still
  // loading the 300 old services. The hook is cleared right after the save, before the file is
  // read back.
  for (const auto& f : faults) {
    g_failStep = f.step;
    g_failAfterWrites = f.after;
    platform::files::SetWriteFaultHookForTesting(&FailLater);
    EXPECT_EQ(next.SaveToFile(1, Path("db.json").c_str()), -3) << static_cast<int>(f.step) << "/" << f.after;
    platform::files::SetWriteFaultHookForTesting(nullptr);
    EXPECT_EQ(testsupport::ReadFile(Path("db.json")), before);
    EXPECT_EQ(LoadedServices(Path("db.json")), 300u);
  }
  // Without faults the save goes through, and the folder scan then shows that no temporary or
  // backup file from the failed attempts is left.
  ASSERT_EQ(next.SaveToFile(1, Path("db.json").c_str()), 0);
  EXPECT_EQ(LoadedServices(Path("db.json")), 500u);
  EXPECT_FALSE(fs::exists(Path("db.json.bak")));
  for (const auto& entry : fs::directory_iterator(m_dir)) {
    EXPECT_EQ(entry.path().filename(), "db.json") << "left behind";
  }
}

// Twelve rounds kill the writer at growing moments, from 5 ms in round 0 up to 5 + 13 × 11 = 148
// ms in round 11. Each time the file must load as one complete database: 2000 or 3000 services,
// never another count. RecordProperty logs how often each was seen.
TEST_F(StoreFiles, AKilledSaveLeavesTheOldOrTheNewDatabaseNeverAMix) {
  CRVChannelDatabase a, b;
  GenerateDatabase(a, {2000, 1, false});
  GenerateDatabase(b, {3000, 2, false});
  const std::string path = Path("db.json");
  ASSERT_EQ(a.SaveToFile(1, path.c_str()), 0);
  std::size_t sawOld = 0, sawNew = 0;
  for (int round = 0; round < 12; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Saves one database after the other until killed.
      for (int i = 0;; ++i) (i % 2 == 0 ? b : a).SaveToFile(1, path.c_str());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 13 * round));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t n = LoadedServices(path);
    EXPECT_TRUE(n == 2000 || n == 3000) << "round " << round << ": " << n << " services";
    (n == 2000 ? sawOld : sawNew) += 1;
  }
  RecordProperty("old", static_cast<int>(sawOld));
  RecordProperty("new", static_cast<int>(sawNew));
}

} // namespace
