/*
 * Tests platform::profile on files prepared by ProfileFixture (m_path, m_dir, WriteBytes,
 * ReadBytes, OtherFiles). Reads return UTF-8 whatever the file's encoding, and writes keep that
 * encoding, the file mode and any symbolic link. Read-only files are refused, and commits leave
 * either the old or the new file when they fail or are killed. Concurrent writers lose nothing,
 * and reads see changes made in place. The commit tests share g_failAt with the fault hooks they
 * install through SetCommitFaultHook.
 */
#include "platform/profile/Profile.h"
#include "platform/profile/ProfileFaults.h"

#include "ProfileFixture.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::profile;

namespace {

// Gives the bytes of text as UTF-16LE with a BOM, low byte first, so u'[' becomes '[' followed by
// a zero byte.
std::string Utf16Le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

using ProfileFile = ProfileFixture;

TEST_F(ProfileFile, EachEncodingIsReadAndWrittenBackInPlace) {
  struct Row {
    const char* name;
    std::string bytes;        // the file: [Main] Name=Jürgen (CRLF)
    std::string appended;     // what adding City=Köln must add at the end, nothing else changing
  };
  // For UTF-16LE the appended part drops its BOM through substr(2), since only the start of the
  // file carries one.
  const Row rows[] = {
      {"UTF-16LE", Utf16Le(u"[Main]\r\nName=J\u00FCrgen\r\n"), Utf16Le(u"City=K\u00F6ln\r\n").substr(2)},
      {"UTF-8 BOM", "\xEF\xBB\xBF[Main]\r\nName=J\xC3\xBCrgen\r\n", "City=K\xC3\xB6ln\r\n"},
      {"UTF-8", "[Main]\r\nName=J\xC3\xBCrgen\r\n", "City=K\xC3\xB6ln\r\n"},
      {"Windows-1252", "[Main]\r\nName=J\xFCrgen\r\n", "City=K\xF6ln\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(row.bytes);
    // Section and key names match regardless of case: "main" and "name" find Main and Name.
    EXPECT_EQ(GetString(m_path, "main", "name"), "J\xC3\xBCrgen");
    ASSERT_EQ(WriteString(m_path, "Main", "City", "K\xC3\xB6ln"), Result::Ok);
    EXPECT_EQ(ReadBytes(), row.bytes + row.appended);
    // Deleting the added key must give back the original bytes exactly, so writes touch only the
    // lines they change.
    ASSERT_EQ(DeleteKey(m_path, "Main", "City"), Result::Ok);
    EXPECT_EQ(ReadBytes(), row.bytes);
  }
  // Windows-1252 keeps its bytes for the five undefined codes and the euro sign.
  WriteBytes("[S]\r\nk=\x80\x81\x8D\x8F\x90\x9D\xE4\r\n");
  ASSERT_EQ(WriteString(m_path, "S", "n", "1"), Result::Ok);
  EXPECT_EQ(ReadBytes(), "[S]\r\nk=\x80\x81\x8D\x8F\x90\x9D\xE4\r\nn=1\r\n");
  EXPECT_EQ(GetString(m_path, "S", "k").substr(0, 3), "\xE2\x82\xAC");

  // New and empty files become UTF-16LE with BOM.
  std::filesystem::remove(m_path);
  ASSERT_EQ(WriteString(m_path, "S", "k", "\xE2\x82\xAC"), Result::Ok);
  EXPECT_EQ(ReadBytes(), Utf16Le(u"[S]\r\nk=\u20AC\r\n"));
  // An existing file of zero length is treated like a new file and gets the same UTF-16LE layout.
  WriteBytes("");
  ASSERT_EQ(WriteString(m_path, "S", "k", "v"), Result::Ok);
  EXPECT_EQ(ReadBytes(), Utf16Le(u"[S]\r\nk=v\r\n"));
}

// A new file gets mode 0600 and an existing mode is kept. A read-only file is refused by
// WriteString and by Batch, and the batch keeps its change so the same Commit succeeds once the
// file is writable again. A write into a missing folder gives IoError.
TEST_F(ProfileFile, ModeIsKeptNewFilesArePrivateReadOnlyIsRefused) {
  ASSERT_EQ(WriteString(m_path, "S", "k", "v"), Result::Ok);
  struct stat st{};
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  chmod(m_path.c_str(), 0640);
  ASSERT_EQ(WriteString(m_path, "S", "k", "w"), Result::Ok);
  ASSERT_EQ(stat(m_path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  chmod(m_path.c_str(), 0444);
  const std::string before = ReadBytes();
  EXPECT_EQ(WriteString(m_path, "S", "k", "x"), Result::ReadOnly);
  Batch batch(m_path);
  batch.Set("S", "k", "x");
  EXPECT_EQ(batch.Commit(), Result::ReadOnly);
  EXPECT_EQ(batch.PendingChanges(), 1u);  // kept for a retry
  EXPECT_EQ(ReadBytes(), before);
  chmod(m_path.c_str(), 0600);
  EXPECT_EQ(batch.Commit(), Result::Ok);
  EXPECT_EQ(GetString(m_path, "S", "k"), "x");

  EXPECT_EQ(WriteString(m_dir + "/missing/dir.ini", "S", "k", "v"), Result::IoError);
}

// Writing through a link changes the target file and leaves the link in place; the target keeps
// its LF line ends.
TEST_F(ProfileFile, SymbolicLinkStaysALink) {
  const std::string real = m_dir + "/real.ini";
  WriteBytes(real, "[S]\nk=1\n");
  const std::string link = m_dir + "/link.ini";
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  ASSERT_EQ(WriteString(link, "S", "k", "2"), Result::Ok);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "[S]\nk=2\n");
}

// The stage the hooks act on. FailAt and KillAt are plain functions that read it.
CommitStage g_failAt;
// Returning false at the chosen stage makes the commit fail there, and every other stage goes on.
bool FailAt(CommitStage stage) { return stage != g_failAt; }
bool KillAt(CommitStage stage) {
  // SIGKILL stops the writer at that stage with no chance to clean up.
  if (stage == g_failAt) raise(SIGKILL);
  return true;
}

// Failing before the rename must give IoError, keep the old bytes and leave no other files. A
// writer killed before the rename keeps the old file but leaves its temporary file behind, and one
// killed after the rename leaves the new contents. In both cases the next write removes what is
// left.
TEST_F(ProfileFile, FailedOrKilledCommitLeavesTheOldOrTheNewFile) {
  std::string old = "[Main]\r\n";
  // The old file holds 500 keys, Key0 to Key499, each with its own old value.
  for (int i = 0; i < 500; ++i) old += "Key" + std::to_string(i) + "=old value " + std::to_string(i) + "\r\n";
  for (CommitStage stage : {CommitStage::TempCreated, CommitStage::TempWritten, CommitStage::TempSynced}) {
    WriteBytes(old);
    g_failAt = stage;
    SetCommitFaultHook(FailAt);
    Batch batch(m_path);
    for (int i = 0; i < 500; ++i) batch.Set("Main", "Key" + std::to_string(i), "new");
    EXPECT_EQ(batch.Commit(), Result::IoError);
    SetCommitFaultHook(nullptr);
    EXPECT_EQ(ReadBytes(), old);
    EXPECT_EQ(OtherFiles(), 0);
  }

  for (CommitStage stage :
       {CommitStage::TempCreated, CommitStage::TempWritten, CommitStage::TempSynced, CommitStage::Renamed}) {
    WriteBytes(old);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      g_failAt = stage;
      SetCommitFaultHook(KillAt);
      Batch batch(m_path);
      for (int i = 0; i < 500; ++i) batch.Set("Main", "Key" + std::to_string(i), "new");
      batch.Commit();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child must die by the signal; reaching _exit(0) would mean the hook never fired.
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string after = ReadBytes();
    if (stage == CommitStage::Renamed) {
      EXPECT_EQ(GetString(m_path, "Main", "Key499"), "new");
    } else {
      EXPECT_EQ(after, old);
      EXPECT_GE(OtherFiles(), 1);  // the dead writer's temporary file
    }
    // The next writer clears what the dead one left behind.
    ASSERT_EQ(WriteString(m_path, "Main", "After", "1"), Result::Ok);
    EXPECT_EQ(OtherFiles(), 0);
  }
}

// Three processes each write 40 keys. Even keys go through WriteString, and odd keys go through
// small batches that also write an Own section. The file must end with 120 Shared entries and 20
// keys in each Own section, each holding its value.
TEST_F(ProfileFile, ConcurrentProcessesWritingDifferentKeysLoseNothing) {
  constexpr int kWriters = 3;
  constexpr int kKeys = 40;
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      bool ok = true;
      for (int k = 0; k < kKeys; ++k) {
        const std::string key = "W" + std::to_string(w) + "K" + std::to_string(k);
        if (k % 2 == 0) {
          ok = ok && WriteString(m_path, "Shared", key, std::to_string(k)) == Result::Ok;
        } else {  // and some in small batches
          Batch batch(m_path);
          batch.Set("Shared", key, std::to_string(k));
          batch.Set("Own" + std::to_string(w), key, "x");
          ok = ok && batch.Commit() == Result::Ok;
        }
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(GetSection(m_path, "Shared").size(), std::size_t(kWriters * kKeys));
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(GetSection(m_path, "Own" + std::to_string(w)).size(), std::size_t(kKeys / 2));
    for (int k = 0; k < kKeys; ++k)
      EXPECT_EQ(GetInt(m_path, "Shared", "W" + std::to_string(w) + "K" + std::to_string(k), -1), k);
  }
}

TEST_F(ProfileFile, ReadsSeeChangesMadeInPlaceByOthers) {
  // Same size, same inode, right after a read: the cache must not answer.
  for (int round = 0; round < 20; ++round) {
    WriteBytes("[S]\nk=1\n");
    ASSERT_EQ(GetString(m_path, "S", "k"), "1");
    WriteBytes("[S]\nk=2\n");
    ASSERT_EQ(GetString(m_path, "S", "k"), "2") << round;
  }
}

} // namespace

// FindDamage gives nothing for a readable file. Otherwise it gives a message that starts with
// where the damage is: a byte offset for a UTF-16 file cut inside a character, a line number for a
// line that is neither a section nor a key. A missing file counts as undamaged, and a folder is
// reported as such.
TEST_F(ProfileFile, DamageIsFoundWhereItIsAndOrdinaryFilesPass) {
  struct Row {
    const char* what;
    std::string bytes;
    const char* damage;  // null: readable
  };
  // The explicit length of 22 is needed because the UTF-16 bytes include zeros; dropping the last
  // byte cuts the final character at byte 20.
  const std::string utf16 = std::string("\xFF\xFE[\0S\0]\0\r\0\n\0k\0=\0v\0\r\0\n\0", 22);
  const Row rows[] = {
      {"empty", "", nullptr},
      {"as Windows writes it", "; comment\r\n[Main]\r\nVolume=5\r\nEmpty=\r\n\r\n# other\r\n[ Spaced ]  \r\n", nullptr},
      {"UTF-8 with BOM", "\xEF\xBB\xBF[S]\nk=\xC3\xA4\n", nullptr},
      {"Windows-1252", "[S]\nk=\xE4\n", nullptr},
      {"UTF-16", utf16, nullptr},
      {"no line end at the end", "[S]\nk=v", nullptr},
      {"UTF-16 cut in a character", utf16.substr(0, 21), "byte 20: cut off"},
      {"line without =", "[S]\nk=v\ngarbage\n", "line 3: neither"},
      {"cut section name", "[S]\nk=v\n[Oth", "line 3: neither"},
      {"NUL in a value", std::string("[S]\nk=a\0b\n", 10), "line 2: neither"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    WriteBytes(row.bytes);
    const std::optional<std::string> damage = platform::profile::FindDamage(m_path);
    if (row.damage == nullptr) {
      EXPECT_FALSE(damage.has_value()) << *damage;
    } else {
      ASSERT_TRUE(damage.has_value());
      EXPECT_EQ(damage->rfind(row.damage, 0), 0u) << *damage;
    }
  }
  EXPECT_FALSE(platform::profile::FindDamage(m_dir + "/missing.ini").has_value());
  EXPECT_EQ(platform::profile::FindDamage(m_dir), std::optional<std::string>("is a folder"));
}
