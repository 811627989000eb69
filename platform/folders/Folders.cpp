/*
 * Resolves per-user and shared folders from environment variables, falling back to the home
 * folder, the passwd entry or fixed system paths, and creates folder trees. The XDG helpers all go
 * through AbsoluteEnv and HomeFolder. UserFolder reads user-dirs.dirs under ConfigHome.
 * RuntimeFolder may create its fallback in /tmp and checks it before use. Each call reads the
 * environment and disk again.
 */
#include "platform/folders/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::folders {
namespace {

// A lone "/" is kept so the root never becomes an empty string.
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// XDG asks to ignore relative values; so do we.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty and relative values all read as absent, so callers fall back.
  if (value == nullptr || value[0] != '/') return {};
  return StripTrailingSlashes(value);
}

std::string Join(const std::string& base, std::string_view tail) {
  // Avoids "//tail" when the base is the root.
  if (base == "/") return "/" + std::string(tail);
  return base + "/" + std::string(tail);
}

std::string XdgOr(const char* name, std::string_view underHome) {
  std::string value = AbsoluteEnv(name);
  if (!value.empty()) return value;
  return Join(HomeFolder(), underHome);
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The value of one user-dirs.dirs line: a double-quoted shell word in which
// "$HOME" may open the path and a backslash escapes the next character.
bool ParseUserDirValue(std::string_view raw, std::string& out) {
  // Trailing blanks, and the CR left by CRLF line endings, are dropped before the quotes are
  // checked.
  while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t' || raw.back() == '\r'))
    raw.remove_suffix(1);
  if (raw.size() < 2 || raw.front() != '"' || raw.back() != '"') return false;
  raw = raw.substr(1, raw.size() - 2);
  std::string path;
  // "$HOME" counts only as a whole component: "$HOME/Music" becomes the home folder plus "/Music".
  // "$HOMEX" matches neither branch and fails as not absolute.
  if (raw.substr(0, 5) == "$HOME" && (raw.size() == 5 || raw[5] == '/')) {
    path = HomeFolder();
    raw.remove_prefix(5);
  } else if (raw.empty() || raw.front() != '/') {
    return false;
  }
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // A backslash yields the next character literally; a backslash at the very end is kept as
    // itself.
    if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
    path += raw[i];
  }
  out = StripTrailingSlashes(path);
  return !out.empty();
}

} // namespace

std::string HomeFolder() {
  if (std::string home = AbsoluteEnv("HOME"); !home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf may report no limit as -1; a fixed 16 KiB buffer is used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw{};
  struct passwd* result = nullptr;
  // A missing entry, or a home that is not absolute, falls through to "/".
  if (getpwuid_r(getuid(), &pw, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
      result->pw_dir != nullptr && result->pw_dir[0] == '/') {
    return StripTrailingSlashes(result->pw_dir);
  }
  return "/";
}

std::string ConfigHome() { return XdgOr("XDG_CONFIG_HOME", ".config"); }
std::string DataHome() { return XdgOr("XDG_DATA_HOME", ".local/share"); }
std::string StateHome() { return XdgOr("XDG_STATE_HOME", ".local/state"); }

std::string RuntimeFolder() {
  if (std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime;
  const uid_t uid = getuid();
  const std::string path = "/tmp/lumo-runtime-" + std::to_string(uid);
  // EEXIST is accepted here because the checks below decide whether the existing entry may be
  // used.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // Someone else may have planted the name in the shared /tmp: accept only our
  // own real directory that nobody else can enter.
  struct stat st{};
  // lstat does not follow symlinks, so a link to another folder is refused.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid) return {};
  // Group or other bits on an existing folder are cleared; if chmod fails, the folder is not used.
  if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) return {};
  return path;
}

std::string CommonDataFolder() {
  if (std::string common = AbsoluteEnv("RV_COMMON_DATA_DIR"); !common.empty()) return common;
  return "/var/lib";
}

// A small file read in one go (a stream costs more than the read here).
bool ReadSmallFile(const std::string& path, std::string& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  out.clear();
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    // A read error or end of file stops the loop. Reading also stops once more than 1 MiB is
    // gathered, which can overshoot by one buffer. Either way the function returns true with what
    // was read.
    if (n <= 0 || out.size() > (1u << 20)) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return true;
}

std::string UserFolder(std::string_view xdgName) {
  if (xdgName.empty()) return {};
  const std::string wanted = "XDG_" + std::string(xdgName) + "_DIR";
  std::string text;
  if (!ReadSmallFile(Join(ConfigHome(), "user-dirs.dirs"), text)) return {};
  // The first line naming the wanted key decides: a value that fails to parse gives "" and later
  // lines are not tried. Comments and lines without "=" are skipped.
  for (std::string_view rest(text); !rest.empty();) {
    const std::size_t nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::size_t eq = line.find('=', start);
    if (eq == std::string::npos) continue;
    std::string_view name(line.data() + start, eq - start);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name != wanted) continue;
    std::string value;
    std::string_view raw = line.substr(eq + 1);
    while (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) raw.remove_prefix(1);
    if (ParseUserDirValue(raw, value)) return value;
    return {};
  }
  return {};
}

std::string ExecutablePath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink does not NUL-terminate and fills the whole buffer when the target may be cut off.
    // Only a shorter result is trusted; otherwise the buffer doubles and the call is repeated.
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

std::string ExecutableFolder() {
  std::string path = ExecutablePath();
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // A program directly in the root, such as "/prog", has "/" as its folder.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool CreateFolderTree(const std::string& path, mode_t mode) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos+1 skips a leading slash: for "/a/b" the prefixes are "/a" and then
    // "/a/b", the last with pos at npos.
    pos = path.find('/', pos + 1);
    const std::string prefix = path.substr(0, pos);
    if (prefix.empty() || IsDirectory(prefix)) continue;
    // Only folders made here are chmod-ed, with mode & 0775 dropping world-write; existing ones
    // keep their modes. EEXIST covers a folder made concurrently, and the final IsDirectory check
    // still catches a file of that name.
    if (mkdir(prefix.c_str(), mode) != 0) {
      if (errno != EEXIST) return false;
      continue;
    }
    // The mode asked for, whatever the umask: shared folders must be readable by all.
    if (chmod(prefix.c_str(), mode & 0775) != 0) return false;
  }
  return IsDirectory(path);
}

} // namespace platform::folders
