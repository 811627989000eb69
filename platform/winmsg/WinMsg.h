// Posted window messages between programs of one user: a window that wants
// messages binds a Unix datagram socket named after its title in
// $XDG_RUNTIME_DIR/ruvo/ (mode 0700); posting sends the message number and both
// parameters. Titles match without regard to (ASCII) case and are encoded so
// that no title names a path outside that folder; a socket nobody listens on
// any more counts as no window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::winmsg {

struct Window {
  std::string socketPath;
};

struct Message {
  std::uint32_t message = 0;
  std::uint64_t wParam = 0;
  std::int64_t lParam = 0;
};

// The folder of the window sockets, created when missing; "" when it cannot
// be made private to this user.
std::string MessageFolder();
// Where the window of that title listens (the socket need not exist).
std::string SocketPathForTitle(std::string_view title);

// A window that listens under that title now; nullopt when there is none.
std::optional<Window> FindWindowByTitle(std::string_view title);
// Queues the message without waiting; false when the window is gone or its
// queue is full.
bool PostMessage(const Window& window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam);

// The receiving side: owns the socket of one title while it lives.
class WindowMessageListener {
public:
  explicit WindowMessageListener(std::string_view title);
  ~WindowMessageListener();
  WindowMessageListener(const WindowMessageListener&) = delete;
  WindowMessageListener& operator=(const WindowMessageListener&) = delete;

  // false when the title is taken by a live window or the socket could not be made.
  bool IsOpen() const { return m_fd >= 0; }
  const std::string& SocketPath() const { return m_path; }
  // The socket, for an event loop to wait on (readable = a message is queued).
  int Fd() const { return m_fd; }
  // Waits up to timeoutMs (-1: no limit) for one message from this user.
  bool Receive(Message& out, int timeoutMs);

private:
  int m_fd = -1;
  std::string m_path;
};

} // namespace platform::winmsg
