/*
 * Keeps the authorised programs as rule files in one folder, using POSIX calls. Enumerate lists
 * the "*.json" files and reads each one through ReadRule and the JSON parser. Item and Remove
 * search that list by exact path. Add derives a name, then either creates the file exclusively or
 * rewrites its own earlier rule, writing with WriteAll. Nothing is held between calls, and results
 * are FwResult codes built from errno.
 */
#include "platform/firewall/Firewall.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::firewall {
namespace {

// Rule files bigger than 1 MiB are treated as foreign and not parsed.
constexpr off_t kMaxRuleFileSize = 1 << 20;
// Add tries the base name and then "-2" up to "-100" before giving up with EEXIST.
constexpr int kMaxNameAttempts = 100;
constexpr std::string_view kRuleSuffix = ".json";

struct DirClose {
  void operator()(DIR* dir) const { closedir(dir); }
};

// Owns a descriptor so every early return closes it; -1 means none.
class Fd {
public:
  explicit Fd(int fd) : m_fd(fd) {}
  ~Fd() {
    if (m_fd >= 0) close(m_fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return m_fd; }
  // Closes now so that a failing close is seen.
  int Close() {
    const int rc = close(m_fd);
    m_fd = -1;
    return rc;
  }

private:
  int m_fd;
};

// Allows only letters, digits, "-", "_" and ".", at most 200 characters, and no leading "."
// (Enumerate skips such names, so the rule would never be listed). No "/" can appear, so the file
// stays inside the folder.
bool IsSafeRuleName(std::string_view name) {
  if (name.empty() || name.size() > 200) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
  }) && name.front() != '.';
}

// The whole text in one write (looping only over a short write), then to disk.
int WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // pwrite at explicit offsets writes from the file's start whatever the descriptor's position;
    // EINTR is retried.
    const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<std::size_t>(n);
  }
  // Cuts off the tail of a longer previous rule when an existing file is rewritten in place.
  if (ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
  // The rule is flushed to disk before success is reported.
  if (fsync(fd) != 0) return errno;
  return 0;
}

} // namespace

std::string DefaultRulesFolder() {
  const char* value = std::getenv("RV_OPENSNITCH_RULES");
  // An empty variable counts as unset. Trailing slashes are dropped so FileOf adds a single "/",
  // but "/" itself is kept.
  if (value != nullptr && value[0] != '\0') {
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return "/etc/opensnitchd/rules";
}

RulesFolder::RulesFolder(std::string folder) : m_strFolder(std::move(folder)) {}

std::string RulesFolder::FileOf(const std::string& ruleName) const {
  return m_strFolder + "/" + ruleName + std::string(kRuleSuffix);
}

FwResult RulesFolder::Probe() const {
  // An empty folder path reads as a missing folder, not as the current directory.
  if (m_strFolder.empty()) return FwResultFromErrno(ENOENT);
  struct stat st{};
  if (stat(m_strFolder.c_str(), &st) != 0) return FwResultFromErrno(errno);
  return S_ISDIR(st.st_mode) ? kFwOk : FwResultFromErrno(ENOTDIR);
}

FwResult RulesFolder::CheckAccess() const {
  // R_OK lets the names be listed and X_OK lets the files in the folder be opened; enumerating
  // needs both.
  return access(m_strFolder.c_str(), R_OK | X_OK) == 0 ? kFwOk : FwResultFromErrno(errno);
}

FwResult RulesFolder::OpenListing() const {
  std::unique_ptr<DIR, DirClose> dir(opendir(m_strFolder.c_str()));
  return dir ? kFwOk : FwResultFromErrno(errno);
}

FwResult RulesFolder::ReadRule(const std::string& ruleName, AuthorizedApp& out) const {
  // O_NOFOLLOW refuses symlinks, and O_NONBLOCK keeps a FIFO under a rule name from blocking the
  // open. fstat then rejects anything that is not a regular file.
  Fd fd(open(FileOf(ruleName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return FwResultFromErrno(errno);
  struct stat st{};
  if (fstat(fd.get(), &st) != 0) return FwResultFromErrno(errno);
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxRuleFileSize) return FwResultFromErrno(EINVAL);
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = read(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FwResultFromErrno(errno);
    // A file that shrank since fstat ends the loop early; the text is cut to what was read.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  if (!ParseAuthorizedApp(text, out)) return FwResultFromErrno(EINVAL);
  // The name comes from the file name, not the JSON "name" field, so FileOf can reach the file
  // again with it.
  out.ruleName = ruleName;
  return kFwOk;
}

FwResult RulesFolder::Enumerate(std::vector<AuthorizedApp>& out) const {
  out.clear();
  std::unique_ptr<DIR, DirClose> dir(opendir(m_strFolder.c_str()));
  if (!dir) return FwResultFromErrno(errno);
  for (;;) {
    // readdir signals both end and error with null; clearing errno first tells them apart.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return FwResultFromErrno(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    // Skips names that are only ".json" or do not end in it, and hidden names, which also covers
    // "." and "..".
    if (name.size() <= kRuleSuffix.size() || name.substr(name.size() - kRuleSuffix.size()) != kRuleSuffix ||
        name.front() == '.')
      continue;
    AuthorizedApp app;
    // A rule that fails to read or parse is dropped silently, so one bad file never fails the
    // whole list.
    if (ReadRule(std::string(name.substr(0, name.size() - kRuleSuffix.size())), app) == kFwOk)
      out.push_back(std::move(app));
  }
  std::sort(out.begin(), out.end(),
            [](const AuthorizedApp& a, const AuthorizedApp& b) { return a.ruleName < b.ruleName; });
  return kFwOk;
}

FwResult RulesFolder::Item(std::string_view imagePath, AuthorizedApp& out) const {
  std::vector<AuthorizedApp> apps;
  if (const FwResult hr = Enumerate(apps); FwFailed(hr)) return hr;
  const AuthorizedApp* found = nullptr;
  for (const AuthorizedApp& app : apps) {
    if (app.imagePath != imagePath) continue;
    // The first match in rule-name order wins, replaced only by a later enabled rule when it is
    // disabled. For example, with "allow-a" disabled and "allow-b" enabled, "allow-b" is returned.
    if (found == nullptr || (app.enabled && !found->enabled)) found = &app;
  }
  if (found == nullptr) return FwResultFromErrno(ENOENT);
  out = *found;
  return kFwOk;
}

FwResult RulesFolder::Add(const AuthorizedApp& app, std::string* written) {
  // Only absolute paths without NUL are accepted, as the rule matches the process path exactly.
  if (app.imagePath.empty() || app.imagePath.front() != '/' ||
      app.imagePath.find('\0') != std::string::npos)
    return FwResultFromErrno(EINVAL);
  if (app.imagePath.size() >= PATH_MAX) return FwResultFromErrno(ENAMETOOLONG);

  const std::string base =
      IsSafeRuleName(app.ruleName) ? app.ruleName : RuleNameFor(app.friendlyName, app.imagePath);
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    AuthorizedApp rule = app;
    rule.ruleName = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    const std::string file = FileOf(rule.ruleName);
    const std::string text = AuthorizedAppToJson(rule, std::time(nullptr));

    // O_EXCL makes creation atomic, so two adders never share a new file; mode 0600 limits the
    // rule to its owner.
    int raw = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const bool created = raw >= 0;
    if (!created) {
      if (errno != EEXIST) return FwResultFromErrno(errno);
      AuthorizedApp existing;
      // An unreadable or foreign file, or a rule for another path, keeps its name, and the loop
      // moves on to the next numbered name.
      if (ReadRule(rule.ruleName, existing) != kFwOk || existing.imagePath != app.imagePath) continue;
      // Our own entry for this path: update it in place.
      raw = open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
      if (raw < 0) return FwResultFromErrno(errno);
    }
    Fd fd(raw);
    // An existing file is opened without O_TRUNC and rewritten in place from offset 0, so it is
    // modified rather than replaced.
    int error = WriteAll(fd.get(), text);
    // Closing here rather than in the destructor lets an error from close surface; an earlier
    // write error takes precedence.
    if (fd.Close() != 0 && error == 0) error = errno;
    if (error != 0) {
      // Only a file this call created is deleted; a failed update leaves the existing file in
      // place.
      if (created) unlink(file.c_str());
      return FwResultFromErrno(error);
    }
    if (written != nullptr) *written = rule.ruleName;
    return kFwOk;
  }
  return FwResultFromErrno(EEXIST);
}

FwResult RulesFolder::Remove(std::string_view imagePath) {
  std::vector<AuthorizedApp> apps;
  if (const FwResult hr = Enumerate(apps); FwFailed(hr)) return hr;
  // Stays ENOENT when nothing matches, and becomes kFwOk on the first removal. Once an unlink
  // fails, a failure code is kept, holding the errno of the latest failed unlink even when other
  // files were removed.
  FwResult result = FwResultFromErrno(ENOENT);
  bool failed = false;
  for (const AuthorizedApp& app : apps) {
    if (app.imagePath != imagePath) continue;
    if (unlink(FileOf(app.ruleName).c_str()) != 0) {
      result = FwResultFromErrno(errno);
      failed = true;
    } else if (!failed) {
      result = kFwOk;
    }
  }
  return result;
}

} // namespace platform::firewall
