/*
 * Decides whether a path holds something an INI file could be. It stats the path, reads at most 64
 * MiB, and rejects a UTF-16LE file with an odd byte count. It then decodes the bytes to text and
 * checks every line. The first problem found is returned as a sentence for the user.
 */
#include "platform/profile/Profile.h"

#include "platform/profile/ProfileEncoding.h"
#include "platform/files/Files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform::profile {
namespace {

// 64 << 20 bytes, that is 64 MiB. A larger file is reported instead of read.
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
  // Blank and comment lines were accepted above, so a NUL rejects only header and key lines.
  if (line.find('\0') != std::string_view::npos) return false;
  // A header only needs a ']' somewhere after the '[', in line with ParseHeader taking the last
  // one.
  if (line.front() == '[') return line.find(']') != std::string_view::npos;
  return line.find('=') != std::string_view::npos;
}

} // namespace

std::optional<std::string> FindDamage(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0) {
    // A missing file counts as undamaged.
    if (errno == ENOENT) return std::nullopt;
    return std::string("cannot be examined: ") + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return std::string(S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file");
  if (static_cast<std::size_t>(st.st_size) > kMaxCheckedBytes) return std::string("is too large for a settings file");
  std::string bytes, error;
  if (!platform::files::ReadFile(path, bytes, kMaxCheckedBytes, &error)) return "cannot be read: " + error;
  // Only a file with the UTF-16LE byte-order mark is checked for length. An odd count leaves the
  // last byte as half a unit, reported by its index: a 7-byte file gives "byte 6".
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE' && bytes.size() % 2 != 0)
    return "byte " + std::to_string(bytes.size() - 1) + ": cut off in the middle of a UTF-16 character";
  Encoding encoding;
  const std::string text = Decode(bytes, encoding);
  std::size_t number = 1;
  // Because start may equal size, the empty piece after a final newline is checked too, and an
  // empty text gives one empty line; both pass as blank.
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
