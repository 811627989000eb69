#include "platform/profile/ProfileStore.h"

#include "platform/profile/ProfileFaults.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ctime>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform::profile {
namespace {

std::atomic<CommitFaultHook> g_faultHook{nullptr};

bool StageOk(CommitStage stage) {
  CommitFaultHook hook = g_faultHook.load();
  return hook == nullptr || hook(stage);
}

struct Stamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  static Stamp Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
  bool operator==(const Stamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// Parsed files by path, trusted only while the file's identity, size and times
// are unchanged, so every call still sees what other processes wrote.
class DocumentCache {
public:
  std::shared_ptr<const Document> Get(const std::string& path, const Stamp& stamp) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(path);
    if (it == m_entries.end() || !(it->second.stamp == stamp)) return nullptr;
    return it->second.doc;
  }
  void Put(const std::string& path, const Stamp& stamp, std::shared_ptr<const Document> doc) {
    // File times are coarse: a file changed in place in the same clock tick as
    // this read could keep the very same stamp. Only a file that has been quiet
    // for a while is trusted; a newer one is read again next time.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long ageMs = (now.tv_sec - stamp.mtime.tv_sec) * 1000LL + (now.tv_nsec - stamp.mtime.tv_nsec) / 1000000;
    const long long ctimeAgeMs =
        (now.tv_sec - stamp.ctime.tv_sec) * 1000LL + (now.tv_nsec - stamp.ctime.tv_nsec) / 1000000;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ageMs < kQuietMs || ctimeAgeMs < kQuietMs) {
      m_entries.erase(path);
      return;
    }
    if (m_entries.size() >= kMaxEntries && m_entries.count(path) == 0) m_entries.clear();
    m_entries[path] = Entry{stamp, std::move(doc)};
  }

private:
  static constexpr std::size_t kMaxEntries = 32;
  static constexpr long long kQuietMs = 50;
  struct Entry {
    Stamp stamp;
    std::shared_ptr<const Document> doc;
  };
  std::mutex m_mutex;
  std::unordered_map<std::string, Entry> m_entries;
};

DocumentCache& Cache() {
  static DocumentCache cache;
  return cache;
}

std::shared_ptr<const Document> EmptyDocument() {
  static const std::shared_ptr<const Document> empty =
      std::make_shared<const Document>(Document::Parse({}, Encoding::Utf16Le));
  return empty;
}

bool ReadAll(int fd, std::size_t sizeHint, std::string& bytes) {
  bytes.clear();
  bytes.resize(sizeHint + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
    const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  bytes.resize(used);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads and parses an open file; the cache answers when the file is unchanged.
std::shared_ptr<const Document> ReadDocument(const std::string& key, int fd, const struct stat& st,
                                             std::string* rawBytes) {
  const Stamp stamp = Stamp::Of(st);
  if (rawBytes == nullptr) {
    if (auto cached = Cache().Get(key, stamp)) return cached;
  }
  std::string bytes;
  if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), bytes)) return nullptr;
  Encoding encoding;
  const std::string text = Decode(bytes, encoding);
  auto doc = std::make_shared<const Document>(Document::Parse(text, encoding));
  Cache().Put(key, stamp, doc);
  if (rawBytes != nullptr) *rawBytes = std::move(bytes);
  return doc;
}

// A symbolic link stays a link: the file it names is the one replaced.
std::string ResolveTarget(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string resolved(real);
      std::free(real);
      return resolved;
    }
  }
  return path;
}

class DirectoryLock {
public:
  explicit DirectoryLock(const std::string& dir) {
    m_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) return;
    while (flock(m_fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(m_fd);
        m_fd = -1;
        return;
      }
    }
  }
  ~DirectoryLock() {
    if (m_fd >= 0) close(m_fd);  // closing drops the lock
  }
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  int Fd() const { return m_fd; }

private:
  int m_fd = -1;
};

std::string TempPrefix(const std::string& base) { return "." + base + "~tmp"; }

// Under the lock no other writer is between create and rename, so any
// temporary file of ours that is left is from a writer that died.
void RemoveStaleTemps(int dirFd, const std::string& base) {
  const int dupFd = dup(dirFd);
  if (dupFd < 0) return;
  DIR* dir = fdopendir(dupFd);
  if (dir == nullptr) {
    close(dupFd);
    return;
  }
  const std::string prefix = TempPrefix(base);
  while (dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
      unlinkat(dirFd, entry->d_name, 0);
  }
  closedir(dir);
}

} // namespace

void SetCommitFaultHook(CommitFaultHook hook) { g_faultHook.store(hook); }

std::shared_ptr<const Document> LoadDocument(const std::string& path) {
  struct stat st{};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (auto cached = Cache().Get(path, Stamp::Of(st))) return cached;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return EmptyDocument();
  std::shared_ptr<const Document> doc;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) doc = ReadDocument(path, fd, st, nullptr);
  close(fd);
  return doc ? doc : EmptyDocument();
}

Result CommitChanges(const std::string& path, const std::function<void(Document&)>& apply,
                     std::shared_ptr<const Document>* committed) {
  if (path.empty()) return Result::InvalidArgument;
  const std::string target = ResolveTarget(path);
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return Result::InvalidArgument;

  DirectoryLock lock(dir);
  if (lock.Fd() < 0) return Result::IoError;
  RemoveStaleTemps(lock.Fd(), base);

  // The file as it is now, under the lock.
  std::shared_ptr<const Document> current = EmptyDocument();
  std::string currentBytes;
  bool exists = false;
  struct stat st{};
  const int fd = openat(lock.Fd(), base.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    exists = true;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    std::shared_ptr<const Document> doc;
    if (ok && (st.st_mode & 0222) != 0) doc = ReadDocument(path, fd, st, &currentBytes);
    close(fd);
    if (!ok) return Result::IoError;
    if ((st.st_mode & 0222) == 0) return Result::ReadOnly;
    if (!doc) return Result::IoError;
    if (faccessat(lock.Fd(), base.c_str(), W_OK, 0) != 0) return Result::IoError;
    current = doc;
  } else if (errno != ENOENT) {
    return Result::IoError;
  }

  auto next = std::make_shared<Document>(*current);
  apply(*next);
  const std::string bytes = Encode(next->Serialize(), next->GetEncoding());
  if (exists && bytes == currentBytes) {
    if (committed != nullptr) *committed = current;
    return Result::Ok;
  }

  std::string tempPath = dir + "/" + TempPrefix(base) + "XXXXXX";
  const int tmp = mkostemp(tempPath.data(), O_CLOEXEC);
  if (tmp < 0) return Result::IoError;
  const std::string tempName = tempPath.substr(tempPath.rfind('/') + 1);
  bool ok = StageOk(CommitStage::TempCreated) && WriteAll(tmp, bytes) && StageOk(CommitStage::TempWritten);
  if (ok) {
    const mode_t mode = exists ? (st.st_mode & 07777) : 0600;
    ok = fchmod(tmp, mode) == 0;
    // Another user's file (root editing it) keeps its owner.
    if (ok && exists && (st.st_uid != geteuid() || st.st_gid != getegid())) {
      if (fchown(tmp, st.st_uid, st.st_gid) != 0 && errno != EPERM) ok = false;
    }
  }
  ok = ok && fsync(tmp) == 0;
  ok = close(tmp) == 0 && ok;
  ok = ok && StageOk(CommitStage::TempSynced);
  ok = ok && renameat(lock.Fd(), tempName.c_str(), lock.Fd(), base.c_str()) == 0;
  if (!ok) {
    unlinkat(lock.Fd(), tempName.c_str(), 0);
    return Result::IoError;
  }
  StageOk(CommitStage::Renamed);
  fsync(lock.Fd());  // the rename itself reaches the disk

  std::shared_ptr<const Document> done = std::move(next);
  struct stat after{};
  if (stat(path.c_str(), &after) == 0) Cache().Put(path, Stamp::Of(after), done);
  if (committed != nullptr) *committed = done;
  return Result::Ok;
}

} // namespace platform::profile
