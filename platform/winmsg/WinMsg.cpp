/*
 * Carries posted window messages between processes of one user over Unix datagram sockets.
 * SocketPathForTitle maps a title to a path in the private MessageFolder by case-folding and
 * escaping it, shortening it with a hash when it is too long. FindWindowByTitle counts a title as
 * a window only while a socket is bound at that path. PostMessage sends one fixed-size Wire record
 * there. WindowMessageListener binds the socket, accepts records only with the sender's
 * credentials, and removes the path when destroyed.
 */
#include "platform/winmsg/WinMsg.h"

#include "platform/folders/Folders.h"
#include "platform/folders/Vendor.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::winmsg {
namespace {

constexpr std::uint32_t kMagic = 0x4D575652;  // "RVWM"

// Sent as raw bytes, so the receiver accepts only datagrams of exactly sizeof(Wire) bytes.
struct Wire {
  std::uint32_t magic;
  std::uint32_t message;
  std::uint64_t wParam;
  std::int64_t lParam;
};

// Used only to shorten over-long names. The same folded title always gives the same hash, so
// poster and listener agree on the path.
std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Titles match without regard to (ASCII) case, as window searches do.
std::string FoldTitle(std::string_view title) {
  std::string folded(title);
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded;
}

// Letters, digits, "-" and "_" stand for themselves; every other byte (".",
// "/", NUL, ...) becomes %XX, so no name is "." or ".." or holds a "/".
std::string EncodeTitle(std::string_view title) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "w-";  // never empty
  for (unsigned char c : title) {
    // Upper-case letters would be escaped too, but callers fold first: "My.App" becomes
    // "w-my%2Eapp".
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr, socklen_t& length) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The path plus its NUL must fit in sun_path, and the address length counts that NUL.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

int NewSocket() { return socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

// Whether a socket of ours at that path has someone listening.
bool IsLive(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) return false;
  sockaddr_un addr;
  socklen_t length;
  if (!MakeAddress(path, addr, length)) return false;
  const int fd = NewSocket();
  if (fd < 0) return false;
  // A datagram connect succeeds only while a socket is bound at the path; a socket file left by a
  // dead listener is refused.
  const bool live = connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0;
  close(fd);
  return live;
}

} // namespace

std::string MessageFolder() {
  const std::string runtime = folders::RuntimeFolder();
  if (runtime.empty()) return {};
  const std::string folder = runtime + "/" + std::string(kVendorFolder);
  // An existing folder is accepted and then checked. It must be a real directory (lstat does not
  // follow links) owned by this user, and any group or other bits are removed.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st{};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
  if ((st.st_mode & 0077) != 0 && chmod(folder.c_str(), 0700) != 0) return {};
  return folder;
}

std::string SocketPathForTitle(std::string_view title) {
  const std::string folder = MessageFolder();
  if (folder.empty()) return {};
  const std::string folded = FoldTitle(title);
  std::string name = EncodeTitle(folded);
  // The name may use sun_path minus its NUL, the folder and the "/".
  const std::size_t room = sizeof(sockaddr_un::sun_path) - 1 - folder.size() - 1;
  if (name.size() > room) {
    // Too long for a socket address: a readable start and a hash of the whole title.
    char hash[18];
    std::snprintf(hash, sizeof hash, "~%016llx", static_cast<unsigned long long>(Fnv1a64(folded)));
    // The hash takes 17 characters ("~" and 16 hex digits) and the "w-" prefix must stay, so at
    // least 19 characters of room are needed.
    if (room < sizeof hash - 1 + 2) return {};
    std::size_t keep = room - (sizeof hash - 1);
    while (keep > 2 && name[keep - 1] == '%') --keep;  // never cut inside an escape
    // A cut one digit into an escape also backs off: a kept part ending "ab%2" drops to "ab".
    if (keep > 2 && name[keep - 2] == '%') keep -= 2;
    name = name.substr(0, keep) + hash;
  }
  return folder + "/" + name;
}

std::optional<Window> FindWindowByTitle(std::string_view title) {
  const std::string path = SocketPathForTitle(title);
  if (path.empty() || !IsLive(path)) return std::nullopt;
  return Window{path};
}

bool PostMessage(const Window& window, std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  sockaddr_un addr;
  socklen_t length;
  if (!MakeAddress(window.socketPath, addr, length)) return false;
  const int fd = NewSocket();
  if (fd < 0) return false;
  const Wire wire{kMagic, message, wParam, lParam};
  ssize_t sent;
  do {
    // MSG_DONTWAIT makes a full receive queue fail at once instead of blocking, and MSG_NOSIGNAL
    // keeps a send error from raising SIGPIPE.
    sent = sendto(fd, &wire, sizeof wire, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), length);
  } while (sent < 0 && errno == EINTR);
  close(fd);
  return sent == static_cast<ssize_t>(sizeof wire);
}

WindowMessageListener::WindowMessageListener(std::string_view title) {
  const std::string path = SocketPathForTitle(title);
  sockaddr_un addr;
  socklen_t length;
  if (!MakeAddress(path, addr, length)) return;
  // A title held by a live window is not taken over, and the listener stays closed.
  if (IsLive(path)) return;  // the title belongs to a live window
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    // Only a dead socket of ours is cleared away; anything else stays.
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid() || unlink(path.c_str()) != 0) return;
  }
  const int fd = NewSocket();
  if (fd < 0) return;
  const int on = 1;
  // SO_PASSCRED makes the kernel attach each sender's credentials, which Receive reads.
  if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<sockaddr*>(&addr), length) != 0) {
    close(fd);
    return;
  }
  m_fd = fd;
  m_path = path;
}

WindowMessageListener::~WindowMessageListener() {
  // Only a listener that bound the path unlinks it, so a closed one never removes another window's
  // socket.
  if (m_fd < 0) return;
  close(m_fd);
  unlink(m_path.c_str());
}

bool WindowMessageListener::Receive(Message& out, int timeoutMs) {
  if (m_fd < 0) return false;
  for (;;) {
    pollfd pfd{m_fd, POLLIN, 0};
    const int ready = poll(&pfd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    // A timeout or a poll error returns false. EINTR restarts the poll with the full timeout.
    if (ready <= 0) return false;

    Wire wire{};
    iovec iov{&wire, sizeof wire};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(m_fd, &msg, MSG_DONTWAIT);
    if (n < 0) {
      // EINTR and EAGAIN go back to poll instead of failing.
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    // Only this user (or the superuser) may talk to our windows.
    bool trusted = false;
    // If several credential messages appear, the last one decides.
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
        ucred cred;
        std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
        trusted = cred.uid == geteuid() || cred.uid == 0;
      }
    }
    // A datagram is kept only with credentials of this uid or root, exactly sizeof(Wire) bytes
    // untruncated, and the expected magic.
    if (!trusted || n != static_cast<ssize_t>(sizeof wire) || (msg.msg_flags & MSG_TRUNC) || wire.magic != kMagic)
      continue;  // dropped; wait for the next one
    out = Message{wire.message, wire.wParam, wire.lParam};
    return true;
  }
}

} // namespace platform::winmsg
