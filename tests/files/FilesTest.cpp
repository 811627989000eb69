/*
 * Tests for the platform file helpers, each run in its own fresh temporary folder. WriteFileAtomic
 * and AtomicFileWriter are driven through each write step (CreateTemp, Write, Sync, Rename) with a
 * fault hook that fails the chosen step, and after each failure the old content and a single
 * folder entry must remain. Other tests check the modes given to new and rewritten files, writing
 * through a symlink, FileAttributeGuard's restore of a read-only mode, and the size limits of
 * ReadFile and ReadFileInto. TearDown clears the hook so that a test that stops early cannot leave
 * it installed.
 */
#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <vector>

namespace fs = std::filesystem;
using namespace platform::files;

namespace {

class FilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rvfiles-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    // The hook is cleared here as well as inside the tests, because a failed ASSERT returns before
    // the test's own reset and the hook would then fail writes in later tests.
    SetWriteFaultHookForTesting(nullptr);
    fs::remove_all(m_dir);
  }
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Each test keeps exactly one real file in the folder, so a temporary file left behind by a
  // failed write makes this count 2.
  std::size_t EntryCount() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()));
  }
  // A failed GetMode is reported through EXPECT and the result is then 0, so the caller's mode
  // comparison also fails.
  static mode_t Mode(const std::string& path) {
    mode_t m = 0;
    EXPECT_TRUE(GetMode(path, m));
    return m;
  }

  std::string m_dir;
};

// The step to fail: FailAtChosenStep is called with each write step and returns true only for this
// one, which makes that step fail.
WriteStep g_failAt;
bool FailAtChosenStep(WriteStep step) { return step == g_failAt; }

} // namespace

TEST_F(FilesTest, EveryFailedStepKeepsTheOldContentAndLeavesNoTemporaryFile) {
  const std::string path = Path("settings.ini");
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  for (const WriteStep step : {WriteStep::CreateTemp, WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
    g_failAt = step;
    SetWriteFaultHookForTesting(&FailAtChosenStep);
    std::string error;
    // The step number is streamed into the failure message, so a failing run shows which of the
    // four steps kept content or left a file behind.
    EXPECT_FALSE(WriteFileAtomic(path, "new", 0666, &error)) << static_cast<int>(step);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(EntryCount(), 1u) << "temporary file left behind";
  }
  SetWriteFaultHookForTesting(nullptr);
  EXPECT_TRUE(WriteFileAtomic(path, "new"));
  EXPECT_EQ(Read(path), "new");
}

TEST_F(FilesTest, ModesOfNewAndExistingFiles) {
  // With the umask at 0, the requested 0666 reaches WriteFileAtomic unchanged, so the 0664 checked
  // below (others' write bit gone) comes from the function itself.
  const mode_t oldMask = ::umask(0);
  const bool created = WriteFileAtomic(Path("new"), "x", 0666);
  ::umask(oldMask);
  ASSERT_TRUE(created);
  EXPECT_EQ(Mode(Path("new")), 0664u) << "a new file must never be world-writable";

  // An existing file keeps its own mode when it is rewritten: 0600 stays 0600 even though the
  // default mode is not 0600.
  ASSERT_TRUE(SetMode(Path("new"), 0600));
  ASSERT_TRUE(WriteFileAtomic(Path("new"), "y"));
  EXPECT_EQ(Mode(Path("new")), 0600u);
}

TEST_F(FilesTest, SymlinkTargetGetsTheContent) {
  ASSERT_TRUE(WriteFileAtomic(Path("target"), "old"));
  fs::create_symlink(Path("target"), Path("link"));
  // The write follows the link: the link stays a link and its target gets the new content, so the
  // link is not renamed over.
  ASSERT_TRUE(WriteFileAtomic(Path("link"), "new"));
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Read(Path("target")), "new");
}

TEST_F(FilesTest, GuardMakesReadOnlyWritableAndRestoresIt) {
  const std::string path = Path("ro");
  ASSERT_TRUE(WriteFileAtomic(path, "x"));
  ASSERT_TRUE(SetMode(path, 0444));
  EXPECT_TRUE(IsReadOnly(path));
  {
    // While the guard lives, the 0444 file is writable; its destructor puts back 0444.
    FileAttributeGuard guard(path);
    EXPECT_TRUE(guard.Existed());
    EXPECT_FALSE(IsReadOnly(path));
  }
  EXPECT_EQ(Mode(path), 0444u);

  {
    // The guard is made before the file exists, so the 0640 set inside the block is left as it is
    // when the guard ends.
    FileAttributeGuard guard(Path("later"));  // did not exist: nothing to restore
    ASSERT_TRUE(WriteFileAtomic(Path("later"), "x"));
    ASSERT_TRUE(SetMode(Path("later"), 0640));
  }
  EXPECT_EQ(Mode(Path("later")), 0640u);

  ASSERT_TRUE(SetReadOnly(path, false));
  EXPECT_FALSE(IsReadOnly(path));
  ASSERT_TRUE(SetReadOnly(path, true));
  EXPECT_TRUE(IsReadOnly(path));
}

TEST_F(FilesTest, ReadFileRefusesLargeFilesAndFolders) {
  ASSERT_TRUE(WriteFileAtomic(Path("f"), "12345"));
  std::string data, error;
  EXPECT_TRUE(ReadFile(Path("f"), data, 5));
  EXPECT_EQ(data, "12345");
  // The 5-byte file is refused with a limit of 4, and data is emptied rather than holding part of
  // the file.
  EXPECT_FALSE(ReadFile(Path("f"), data, 4, &error));
  EXPECT_TRUE(data.empty());
  EXPECT_FALSE(ReadFile(m_dir, data, 100));
  EXPECT_FALSE(ReadFile(Path("missing"), data, 100, &error));
  EXPECT_FALSE(error.empty());
  // WriteFileAtomic also refuses a path that names a folder.
  EXPECT_FALSE(WriteFileAtomic(m_dir, "x"));
}

// Reading into memory the caller hands out: asked once for the file's size, not
// at all for a file that is refused, and a failing allocation fails the read.
TEST_F(FilesTest, ReadFileIntoAsksForTheMemoryOnce) {
  ASSERT_TRUE(WriteFileAtomic(Path("f"), "12345"));
  std::vector<std::size_t> asked;
  char buffer[8] = {};
  // Records each size it is asked for and always hands out the same 8-byte buffer, which is large
  // enough for the 5-byte file.
  const auto allocate = [&](std::size_t n) {
    asked.push_back(n);
    return buffer;
  };
  // The value 99 makes it visible that a successful read sets size to the 5 bytes read.
  std::size_t size = 99;
  ASSERT_TRUE(ReadFileInto(Path("f"), 5, allocate, size));
  EXPECT_EQ(std::string(buffer, size), "12345");
  EXPECT_EQ(asked, std::vector<std::size_t>{5});
  std::string error;
  EXPECT_FALSE(ReadFileInto(Path("f"), 4, allocate, size, &error));
  EXPECT_FALSE(ReadFileInto(m_dir, 100, allocate, size));
  EXPECT_FALSE(ReadFileInto(Path("missing"), 100, allocate, size));
  // The three refused reads (over the limit, a folder, a missing file) never asked for memory, so
  // the one request from the first read is still the only one.
  EXPECT_EQ(asked.size(), 1u);
  // An allocator that throws bad_alloc makes ReadFileInto return false with an error that mentions
  // the size, instead of letting the exception through.
  EXPECT_FALSE(ReadFileInto(Path("f"), 5, [](std::size_t) -> char* { throw std::bad_alloc(); }, size, &error));
  EXPECT_NE(error.find("size"), std::string::npos) << error;
}

TEST_F(FilesTest, PiecewiseWriterCommitsAllOrNothing) {
  const std::string path = Path("db.json");
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  for (const WriteStep step : {WriteStep::CreateTemp, WriteStep::Write, WriteStep::Sync, WriteStep::Rename}) {
    g_failAt = step;
    SetWriteFaultHookForTesting(&FailAtChosenStep);
    AtomicFileWriter writer;
    // The && chain stops at the first false, so a failure at any step skips the later calls, and
    // the writer's destructor has to clean up.
    const bool ok = writer.Open(path) && writer.Write("ne") && writer.Write("w") && writer.Commit();
    EXPECT_FALSE(ok) << static_cast<int>(step);
    EXPECT_EQ(Read(path), "old");
    EXPECT_EQ(EntryCount(), 1u) << "temporary file left behind";
  }
  SetWriteFaultHookForTesting(nullptr);
  {
    // A writer that is destroyed without Commit leaves the old content and removes its temporary
    // file.
    AtomicFileWriter abandoned;
    ASSERT_TRUE(abandoned.Open(path));
    ASSERT_TRUE(abandoned.Write("half"));
  }
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(EntryCount(), 1u);
  AtomicFileWriter writer;
  ASSERT_TRUE(writer.Open(path) && writer.Write("ne") && writer.Write("w") && writer.Commit());
  EXPECT_EQ(Read(path), "new");
}
