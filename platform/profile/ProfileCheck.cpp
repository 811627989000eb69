#include "platform/profile/Profile.h"

#include "platform/profile/ProfileEncoding.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::profile {
namespace {

constexpr std::size_t kMaxCheckedBytes = 64u << 20;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A line the Windows functions would make sense of: blank, a comment, a
// section header or "name=value".
bool IsIniLine(std::string_view line) {
  line = Trimmed(line);
  if (line.empty() || line.front() == ';' || line.front() == '#') return true;
  if (line.find('\0') != std::string_view::npos) return false;
  if (line.front() == '[') return line.find(']') != std::string_view::npos;
  return line.find('=') != std::string_view::npos;
}

} // namespace

std::optional<std::string> FindDamage(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return std::string("cannot be examined: ") + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return std::string(S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file");
  if (static_cast<std::size_t>(st.st_size) > kMaxCheckedBytes) return std::string("is too large for a settings file");
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be read: ") + std::strerror(errno);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t used = 0;
  while (used < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      close(fd);
      return std::string("cannot be read: ") + std::strerror(error);
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  bytes.resize(used);
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE' && bytes.size() % 2 != 0)
    return "byte " + std::to_string(bytes.size() - 1) + ": cut off in the middle of a UTF-16 character";
  Encoding encoding;
  const std::string text = Decode(bytes, encoding);
  std::size_t number = 1;
  for (std::size_t start = 0; start <= text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (!IsIniLine(std::string_view(text).substr(start, end - start)))
      return "line " + std::to_string(number) + ": neither a section, a key nor a comment";
    start = end + 1;
  }
  return std::nullopt;
}

} // namespace platform::profile
