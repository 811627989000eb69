/*
 * POSIX file helpers: mode queries, whole-file reads and atomic replacement through a temporary
 * file in the target's folder. WriteFileAtomic and AtomicFileWriter follow the same order: resolve
 * a symlink, take the old mode or a masked new one, create the temporary with mkostemp, write, set
 * mode and owner, fsync, close, rename, then fsync the folder; a failure at any step removes the
 * temporary file. The test hook in g_faultHook is asked at the create, write, sync and rename
 * steps. FileAttributeGuard makes a read-only file owner-writable and restores its mode later.
 */
#include "platform/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::files {

namespace {

std::atomic<WriteFaultHook> g_faultHook{nullptr};

// An injected failure sets errno to EIO, so the caller's error text reads like a real I/O failure.
bool Injected(WriteStep step) {
  const WriteFaultHook hook = g_faultHook.load();
  if (hook != nullptr && hook(step)) {
    errno = EIO;
    return true;
  }
  return false;
}

void SetError(std::string* error, const char* step, int err) {
  if (error != nullptr) {
    *error = std::string(step) + ": " + std::strerror(err);
  }
}

mode_t CurrentUmask() {
  // umask can only be read by setting it; put it straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// e.g. "a.txt" gives ".", "/a" gives "/", "/x/y/z" gives "/x/y".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Flushes the folder so the rename survives a crash; failures are ignored because the new content
// is already in place.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

} // namespace

bool Exists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool GetMode(const std::string& path, mode_t& mode) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return false;
  // Keeps permission, set-id and sticky bits, dropping the file type.
  mode = st.st_mode & 07777;
  return true;
}

bool SetMode(const std::string& path, mode_t mode) {
  return !path.empty() && ::chmod(path.c_str(), mode & 07777) == 0;
}

bool IsReadOnly(const std::string& path) {
  mode_t mode = 0;
  return GetMode(path, mode) && (mode & 0222) == 0;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  mode_t mode = 0;
  if (!GetMode(path, mode)) return false;
  // Read-only clears every write bit; writable adds only the owner's, so 0444 becomes 0644.
  return SetMode(path, readOnly ? (mode & ~mode_t(0222)) : (mode | S_IWUSR));
}

bool DeleteFile(const std::string& path) {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

bool ReadFileInto(const std::string& path, std::size_t maxBytes, const std::function<char*(std::size_t)>& allocate,
                  std::size_t& size, std::string* error) {
  size = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, "open", errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // For a file that is not regular, errno may still be zero, hence EINVAL as the fallback.
    SetError(error, "stat", errno != 0 ? errno : EINVAL);
    ::close(fd);
    return false;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    SetError(error, "size", EFBIG);
    ::close(fd);
    return false;
  }
  const std::size_t capacity = static_cast<std::size_t>(st.st_size);
  char* data = nullptr;
  // An allocator that throws is treated like one returning null.
  try {
    data = allocate(capacity);
  } catch (...) {
  }
  // A null buffer is allowed for an empty file.
  if (data == nullptr && capacity > 0) {
    SetError(error, "size", ENOMEM);
    ::close(fd);
    return false;
  }
  std::size_t done = 0;
  // Reads at most the size seen by fstat; bytes appended later are not read.
  while (done < capacity) {
    const ssize_t n = ::read(fd, data + done, capacity - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetError(error, "read", errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  size = done;
  ::close(fd);
  return true;
}

bool ReadFile(const std::string& path, std::string& data, std::size_t maxBytes,
              std::string* error) {
  data.clear();
  std::size_t size = 0;
  const auto allocate = [&data](std::size_t n) {
    data.resize(n);
    return data.data();
  };
  if (!ReadFileInto(path, maxBytes, allocate, size, error)) {
    data.clear();
    return false;
  }
  // Shrinks the string when the file got shorter during the read.
  data.resize(size);
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view data, mode_t newFileMode,
                     std::string* error) {
  if (path.empty()) {
    SetError(error, "path", EINVAL);
    return false;
  }
  std::string target = path;
  struct stat lst {};
  // A symlink is resolved so rename replaces its target; if realpath fails, the link itself is the
  // target.
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }

  struct stat old {};
  const bool existed = ::stat(target.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    SetError(error, "not a regular file", EISDIR);
    return false;
  }
  // e.g. newFileMode 0666 with umask 022 gives 0644; with umask 0 it gives 0664, the world-write
  // bit removed.
  const mode_t mode = existed ? (old.st_mode & 07777)
                              : ((newFileMode & ~CurrentUmask()) & ~mode_t(S_IWOTH) & 0777);

  // Made in the target's folder so the rename stays on one filesystem; mkostemp replaces the X's.
  std::string temp = target + ".tmp.XXXXXX";
  int fd = -1;
  if (!Injected(WriteStep::CreateTemp)) {
    fd = ::mkostemp(temp.data(), O_CLOEXEC);
  }
  if (fd < 0) {
    SetError(error, "create temporary file", errno);
    return false;
  }
  auto fail = [&](const char* step) {
    // errno is saved before close and unlink can change it.
    const int err = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    SetError(error, step, err);
    return false;
  };

  if (Injected(WriteStep::Write)) return fail("write");
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  // mkostemp creates the file 0600, so the wanted mode is set explicitly.
  if (::fchmod(fd, mode) != 0) return fail("chmod");
  if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    // Keeping the owner needs privileges we may not have; the content matters more.
    [[maybe_unused]] const int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    ::fchmod(fd, mode);  // chown may clear set-id bits
  }
  if (Injected(WriteStep::Sync) || ::fsync(fd) != 0) return fail("sync");
  // Once close is called the descriptor is gone either way, so this path unlinks the temporary
  // file itself instead of calling fail.
  if (::close(fd) != 0) {
    fd = -1;
    const int err = errno;
    ::unlink(temp.c_str());
    SetError(error, "close", err);
    return false;
  }
  // A failed rename leaves the old file untouched.
  if (Injected(WriteStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    SetError(error, "rename", err);
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

namespace {
// Write collects small pieces until this many bytes are pending.
constexpr std::size_t kPendingBytes = 64 * 1024;
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

void AtomicFileWriter::Abort() {
  m_pending.clear();
  if (m_fd < 0) return;
  ::close(m_fd);
  ::unlink(m_strTemp.c_str());
  m_fd = -1;
}

bool AtomicFileWriter::Open(const std::string& path, mode_t newFileMode, std::string* error) {
  // Drops any earlier temporary file first, so reusing a writer cannot leave one behind.
  Abort();
  if (path.empty()) {
    SetError(error, "path", EINVAL);
    return false;
  }
  m_strTarget = path;
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) m_strTarget = resolved;
  }
  struct stat old {};
  m_bExisted = ::stat(m_strTarget.c_str(), &old) == 0;
  if (m_bExisted && !S_ISREG(old.st_mode)) {
    SetError(error, "not a regular file", EISDIR);
    return false;
  }
  m_mode = m_bExisted ? (old.st_mode & 07777) : ((newFileMode & ~CurrentUmask()) & ~mode_t(S_IWOTH) & 0777);
  m_uid = old.st_uid;
  m_gid = old.st_gid;
  m_strTemp = m_strTarget + ".tmp.XXXXXX";
  if (Injected(WriteStep::CreateTemp) || (m_fd = ::mkostemp(m_strTemp.data(), O_CLOEXEC)) < 0) {
    m_fd = -1;
    SetError(error, "create temporary file", errno);
    return false;
  }
  return true;
}

bool AtomicFileWriter::Write(std::string_view data, std::string* error) {
  if (m_fd < 0) {
    SetError(error, "write", EBADF);
    return false;
  }
  if (Injected(WriteStep::Write)) {
    SetError(error, "write", errno);
    Abort();
    return false;
  }
  // A large piece with nothing pending is written directly; 10 KiB pieces are collected until the
  // seventh brings 70 KiB, which goes out in one call.
  if (m_pending.empty() && data.size() >= kPendingBytes) return WriteAll(data, error);
  m_pending.append(data);
  if (m_pending.size() < kPendingBytes) return true;
  const bool ok = WriteAll(m_pending, error);
  m_pending.clear();
  return ok;
}

bool AtomicFileWriter::WriteAll(std::string_view data, std::string* error) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(m_fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Any failure aborts, removing the temporary file.
      SetError(error, "write", n == 0 ? EIO : errno);
      Abort();
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFileWriter::Commit(std::string* error) {
  if (m_fd < 0) {
    SetError(error, "commit", EBADF);
    return false;
  }
  auto fail = [&](const char* step) {
    SetError(error, step, errno);
    Abort();
    return false;
  };
  // The pending tail is written before mode, sync and rename.
  if (!WriteAll(m_pending, error)) return false;
  m_pending.clear();
  if (::fchmod(m_fd, m_mode) != 0) return fail("chmod");
  if (m_bExisted && (m_uid != ::geteuid() || m_gid != ::getegid())) {
    [[maybe_unused]] const int ignored = ::fchown(m_fd, m_uid, m_gid);
    ::fchmod(m_fd, m_mode);
  }
  if (Injected(WriteStep::Sync) || ::fsync(m_fd) != 0) return fail("sync");
  const int fd = m_fd;
  // m_fd is cleared before close so a later Abort neither closes nor unlinks again; on failure the
  // temporary file is unlinked here instead.
  m_fd = -1;
  if (::close(fd) != 0) {
    SetError(error, "close", errno);
    ::unlink(m_strTemp.c_str());
    return false;
  }
  if (Injected(WriteStep::Rename) || ::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
    SetError(error, "rename", errno);
    ::unlink(m_strTemp.c_str());
    return false;
  }
  SyncFolder(FolderOf(m_strTarget));
  return true;
}

void SetWriteFaultHookForTesting(WriteFaultHook hook) { g_faultHook.store(hook); }

FileAttributeGuard::FileAttributeGuard(std::string path) : m_strPath(std::move(path)) {
  m_bExisted = GetMode(m_strPath, m_mode);
  // Only a missing owner write bit is added; the original mode is remembered either way.
  if (m_bExisted && (m_mode & S_IWUSR) == 0) {
    SetMode(m_strPath, m_mode | S_IWUSR);
  }
}

FileAttributeGuard::~FileAttributeGuard() { Release(); }

void FileAttributeGuard::Release() {
  // Runs once, so destruction after an explicit Release does nothing.
  if (m_bReleased) return;
  m_bReleased = true;
  mode_t now = 0;
  // Restores only when the mode differs, and skips a file that did not exist or was removed since.
  if (m_bExisted && GetMode(m_strPath, now) && now != m_mode) {
    SetMode(m_strPath, m_mode);
  }
}

} // namespace platform::files
