/*
 * Tests window messages emulated over Unix-domain sockets. A WindowMessageListener binds a socket
 * named from its title inside MessageFolder, which sits under XDG_RUNTIME_DIR. FindWindowByTitle
 * locates a live listener, and PostMessage sends a message, wParam and lParam that Receive returns
 * in order. Each test gets its own runtime folder. The tests cover full 64-bit values, titles
 * matched without case, titles that could leave or overflow the folder, stale sockets, and
 * messages from other users.
 */
#include "platform/winmsg/WinMsg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace platform::winmsg;

namespace {

class WinMsgTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/winmsg_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_runtime = tmpl;
    setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(m_runtime); }
  std::string m_runtime;
};

TEST_F(WinMsgTest, ListenerReceivesPostedMessage) {
  WindowMessageListener listener("Norvel DVR");
  ASSERT_TRUE(listener.IsOpen());
  const auto window = FindWindowByTitle("Norvel DVR");
  ASSERT_TRUE(window.has_value());
  ASSERT_TRUE(PostMessage(*window, 0x81F5, 0, 0));
  // An all-ones wParam and a negative lParam check that both values arrive unchanged.
  ASSERT_TRUE(PostMessage(*window, 7, 0xFFFFFFFFFFFFFFFFull, -2));
  Message m;
  ASSERT_TRUE(listener.Receive(m, 1000));
  EXPECT_EQ(m.message, 0x81F5u);
  EXPECT_EQ(m.wParam, 0u);
  EXPECT_EQ(m.lParam, 0);
  ASSERT_TRUE(listener.Receive(m, 1000));
  EXPECT_EQ(m.message, 7u);
  EXPECT_EQ(m.wParam, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(m.lParam, -2);
  EXPECT_FALSE(listener.Receive(m, 50));  // nothing more

  EXPECT_TRUE(FindWindowByTitle("NORVEL dvr").has_value());  // titles match without case
  EXPECT_FALSE(FindWindowByTitle("Norvel DVR ").has_value());

  struct stat st{};
  ASSERT_EQ(stat(MessageFolder().c_str(), &st), 0);
  // The message folder is open only to its owner.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WinMsgTest, EveryTitleStaysInsideTheFolder) {
  const std::string folder = MessageFolder();
  ASSERT_FALSE(folder.empty());
  // Titles with slashes, dot names, an embedded NUL, an empty string or very long text must each
  // map to a socket directly inside the folder. Each path must be shorter than sun_path, and the
  // same title must still find it.
  const std::string titles[] = {"a/b", "..", ".", "../../etc/passwd", "/abs", std::string("nul\0byte", 8), "",
                                std::string(400, 'x'), std::string(200, '.') + "/.."};
  for (const std::string& title : titles) {
    WindowMessageListener listener(title);
    ASSERT_TRUE(listener.IsOpen()) << title;
    EXPECT_EQ(fs::path(listener.SocketPath()).parent_path(), folder) << title;
    EXPECT_LT(listener.SocketPath().size(), sizeof(sockaddr_un::sun_path));
    const auto window = FindWindowByTitle(title);
    ASSERT_TRUE(window.has_value()) << title;
    ASSERT_TRUE(PostMessage(*window, 1, 2, 3));
    Message m;
    EXPECT_TRUE(listener.Receive(m, 1000));
  }
  // Long titles that share their start still get sockets of their own.
  WindowMessageListener a(std::string(300, 'y') + "A");
  WindowMessageListener b(std::string(300, 'y') + "B");
  ASSERT_TRUE(a.IsOpen());
  ASSERT_TRUE(b.IsOpen());
  EXPECT_NE(a.SocketPath(), b.SocketPath());
  // Only the message folder may appear in the runtime directory, so no title created a file
  // outside it.
  for (const auto& entry : fs::directory_iterator(m_runtime)) EXPECT_EQ(entry.path(), folder);
}

TEST_F(WinMsgTest, NoListenerOrStaleSocketIsNoWindow) {
  EXPECT_FALSE(FindWindowByTitle("Nobody").has_value());

  {  // a window that died without cleaning up leaves its socket behind
    // Binds a socket at the title's path and closes it without unlinking, which leaves a socket
    // file that nothing reads.
    const std::string path = SocketPathForTitle("Crashed");
    const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(fs::exists(path));
  }
  // A socket file with no live reader counts as no window, and posting to it fails.
  EXPECT_FALSE(FindWindowByTitle("Crashed").has_value());
  EXPECT_FALSE(PostMessage(Window{SocketPathForTitle("Crashed")}, 1, 0, 0));
  WindowMessageListener reborn("Crashed");  // takes the dead socket's place
  EXPECT_TRUE(reborn.IsOpen());
  EXPECT_TRUE(FindWindowByTitle("Crashed").has_value());

  WindowMessageListener twin("Crashed");  // a live title is not taken over
  EXPECT_FALSE(twin.IsOpen());

  std::string path;
  {
    WindowMessageListener gone("Gone");
    path = gone.SocketPath();
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(FindWindowByTitle("Gone").has_value());
}

TEST_F(WinMsgTest, OtherUsersCannotReachTheWindows) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  WindowMessageListener listener("Private");
  ASSERT_TRUE(listener.IsOpen());
  const std::string path = listener.SocketPath();
  auto postAsNobody = [&] {
    const pid_t child = fork();
    if (child == 0) {
      // Exit code 2 means switching to uid and gid 65534 failed, 1 means the post succeeded, and 0
      // means it was refused.
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
      _exit(PostMessage(Window{path}, 0x81F5, 0, 0) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The folder is closed to other users.
  EXPECT_EQ(postAsNobody(), 0);
  // Even with every permission opened by mistake, their messages are dropped.
  chmod(m_runtime.c_str(), 0711);
  chmod(MessageFolder().c_str(), 0711);  // MessageFolder() closes it again...
  chmod(fs::path(path).parent_path().c_str(), 0711);  // ...so open it after
  chmod(path.c_str(), 0777);
  // With the folders at 0711 and the socket at 0777 the other user's send succeeds, yet Receive
  // gets nothing, so file modes are not the only barrier.
  EXPECT_EQ(postAsNobody(), 1);
  Message m;
  EXPECT_FALSE(listener.Receive(m, 100));
  ASSERT_TRUE(PostMessage(Window{path}, 5, 0, 0));  // our own still arrive
  ASSERT_TRUE(listener.Receive(m, 1000));
  EXPECT_EQ(m.message, 5u);
}

} // namespace
