/*
 * Tests platform::folders against a private temporary root. SetUp points HOME at root/home and
 * clears the XDG variables and RV_COMMON_DATA_DIR, so each test starts from the defaults, and
 * TearDown deletes the root. The tests cover base folders from variables or HOME, the private
 * runtime-folder fallback, parsing of user-dirs.dirs, CreateFolderTree with its mode and failure
 * cases, and the executable's own path.
 */
#include "platform/folders/Folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform::folders;

namespace {

class FoldersTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/folders_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    setenv("HOME", (m_root + "/home").c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR",
                             "RV_COMMON_DATA_DIR"})
      unsetenv(name);
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Points XDG_CONFIG_HOME at root/cfg so that UserFolder reads the user-dirs.dirs file written
  // there.
  void WriteUserDirs(const std::string& text) {
    fs::create_directories(m_root + "/cfg");
    setenv("XDG_CONFIG_HOME", (m_root + "/cfg").c_str(), 1);
    std::ofstream(m_root + "/cfg/user-dirs.dirs") << text;
  }

  std::string m_root;
};

TEST_F(FoldersTest, BaseFoldersFollowVariablesElseHome) {
  const std::string home = m_root + "/home";
  EXPECT_EQ(HomeFolder(), home);
  EXPECT_EQ(ConfigHome(), home + "/.config");
  EXPECT_EQ(DataHome(), home + "/.local/share");
  EXPECT_EQ(StateHome(), home + "/.local/state");
  // Without RV_COMMON_DATA_DIR, the common data folder is /var/lib.
  EXPECT_EQ(CommonDataFolder(), "/var/lib");

  setenv("XDG_CONFIG_HOME", "/x/cfg/", 1);  // trailing slash dropped
  setenv("XDG_DATA_HOME", "/x/data", 1);
  setenv("XDG_STATE_HOME", "relative/state", 1);  // relative values are ignored
  // Repeated trailing slashes are all dropped: "/x/common//" becomes "/x/common".
  setenv("RV_COMMON_DATA_DIR", "/x/common//", 1);
  EXPECT_EQ(ConfigHome(), "/x/cfg");
  EXPECT_EQ(DataHome(), "/x/data");
  EXPECT_EQ(StateHome(), home + "/.local/state");
  EXPECT_EQ(CommonDataFolder(), "/x/common");

  // HOME is restored at the end because HomeFolder and the other base folders in this test are
  // computed from it.
  unsetenv("HOME");  // falls back to the passwd entry, which is absolute
  EXPECT_EQ(HomeFolder().front(), '/');
  setenv("HOME", home.c_str(), 1);
}

TEST_F(FoldersTest, RuntimeFolderFallbackIsPrivate) {
  setenv("XDG_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
  EXPECT_EQ(RuntimeFolder(), m_root + "/run");

  unsetenv("XDG_RUNTIME_DIR");
  // The fallback is built from the user id, for example /tmp/lumo-runtime-1000 for uid 1000, and
  // is created on demand.
  const std::string expected = "/tmp/lumo-runtime-" + std::to_string(getuid());
  ASSERT_EQ(RuntimeFolder(), expected);
  // A later call must tighten a loosened folder back to 0700 and keep it owned by the caller.
  chmod(expected.c_str(), 0755);  // loosened by someone: tightened again
  ASSERT_EQ(RuntimeFolder(), expected);
  struct stat st{};
  ASSERT_EQ(stat(expected.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
}

TEST_F(FoldersTest, UserFoldersFromUserDirsFile) {
  const std::string home = m_root + "/home";
  // A leading space before a key is accepted, escaped quotes are unescaped, and a trailing slash
  // is dropped. $HOME is replaced only as a whole name, so "$HOMEX/p" is refused. Unquoted,
  // relative, missing and empty names all give "".
  WriteUserDirs(
      "# written by the desktop\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
      "  XDG_PICTURES_DIR=\"/media/pics/\"\n"
      "XDG_VIDEOS_DIR=\"$HOME/My \\\"Videos\\\"\"\n"
      "XDG_MUSIC_DIR=Music\n"            // not quoted: not understood
      "XDG_TEMPLATES_DIR=\"rel/path\"\n" // relative: not understood
      "XDG_PUBLICSHARE_DIR=\"$HOMEX/p\"\n");
  EXPECT_EQ(UserFolder("DOCUMENTS"), home + "/Dokumente");
  EXPECT_EQ(UserFolder("PICTURES"), "/media/pics");
  EXPECT_EQ(UserFolder("VIDEOS"), home + "/My \"Videos\"");
  EXPECT_EQ(UserFolder("DESKTOP"), home + "/Desktop");
  EXPECT_EQ(UserFolder("MUSIC"), "");
  EXPECT_EQ(UserFolder("TEMPLATES"), "");
  EXPECT_EQ(UserFolder("PUBLICSHARE"), "");
  EXPECT_EQ(UserFolder("DOWNLOAD"), "");
  EXPECT_EQ(UserFolder(""), "");

  // Once the file is removed, the earlier answer must not be returned again.
  fs::remove(m_root + "/cfg/user-dirs.dirs");
  EXPECT_EQ(UserFolder("DOCUMENTS"), "");
}

TEST_F(FoldersTest, CreateFolderTree) {
  const std::string deep = m_root + "/a/b/c";
  EXPECT_TRUE(CreateFolderTree(deep, 0750));
  EXPECT_TRUE(fs::is_directory(deep));
  struct stat st{};
  ASSERT_EQ(stat((m_root + "/a/b").c_str(), &st), 0);
  // The lambda reads the umask by setting it to 0 and putting it back. The new folder's mode must
  // be 0750 with the umask bits cleared, so a umask of 027 gives 0750 and 077 gives 0700.
  EXPECT_EQ(st.st_mode & 0777, 0750u & ~[] { mode_t m = umask(0); umask(m); return m; }());
  EXPECT_TRUE(CreateFolderTree(deep));  // already there

  std::ofstream(m_root + "/file") << "x";
  // A path through a regular file and an empty path must both fail, not count as existing folders.
  EXPECT_FALSE(CreateFolderTree(m_root + "/file/sub"));
  EXPECT_FALSE(CreateFolderTree(""));
}

TEST_F(FoldersTest, ExecutablePathAndFolder) {
  const std::string exe = ExecutablePath();
  // The executable's file name is that of this test binary.
  EXPECT_EQ(fs::path(exe).filename(), "platform_folders_test");
  EXPECT_EQ(ExecutableFolder(), fs::path(exe).parent_path().string());
}

} // namespace
