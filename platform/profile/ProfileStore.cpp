#include "platform/profile/ProfileStore.h"

#include "platform/profile/ProfileFaults.h"
#include "platform/files/DirectoryLock.h"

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

constexpr long long kQuietMs = 50;

long long AgeMs(const timespec& now, const timespec& t) {
  return (now.tv_sec - t.tv_sec) * 1000LL + (now.tv_nsec - t.tv_nsec) / 1000000;
}

FileState StateOf(const struct stat& st) {
  FileState state;
  state.exists = true;
  state.dev = st.st_dev;
  state.ino = st.st_ino;
  state.size = st.st_size;
  state.mtime = st.st_mtim;
  state.ctime = st.st_ctim;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  state.trusted = AgeMs(now, st.st_mtim) >= kQuietMs && AgeMs(now, st.st_ctim) >= kQuietMs;
  return state;
}

// Parsed files by path, used while the file is in the state it was read in, so
// every call still sees what other processes wrote. A state too fresh to be
// trusted is confirmed by comparing the file's bytes instead of parsing them.
class DocumentCache {
public:
  std::shared_ptr<const Document> Get(const std::string& path, const FileState& state) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(path);
    if (it == m_entries.end() || !it->second.state.SameFile(state)) return nullptr;
    return it->second.doc;
  }
  // The last document of that path whatever state it was read in.
  std::shared_ptr<const Document> Peek(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(path);
    return it == m_entries.end() ? nullptr : it->second.doc;
  }
  void Put(const std::string& path, const FileState& state, std::shared_ptr<const Document> doc) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_entries.size() >= kMaxEntries && m_entries.count(path) == 0) m_entries.clear();
    m_entries[path] = Entry{state, std::move(doc)};
  }

private:
  static constexpr std::size_t kMaxEntries = 32;
  struct Entry {
    FileState state;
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
std::shared_ptr<const Document> ParseBytes(std::string bytes) {
  Encoding encoding;
  const std::string text = Decode(bytes, encoding);
  auto doc = std::make_shared<Document>(Document::Parse(text, encoding));
  doc->SetSource(std::make_shared<const std::string>(std::move(bytes)));
  return doc;
}

std::shared_ptr<const Document> ReadDocument(const std::string& key, int fd, const struct stat& st,
                                             FileState* state) {
  const FileState fileState = StateOf(st);
  if (state != nullptr) *state = fileState;
  if (auto cached = Cache().Get(key, fileState)) return cached;
  std::string bytes;
  if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), bytes)) return nullptr;
  if (auto last = Cache().Peek(key); last && last->Source() != nullptr && *last->Source() == bytes) {
    Cache().Put(key, fileState, last);
    return last;
  }
  auto doc = ParseBytes(std::move(bytes));
  Cache().Put(key, fileState, doc);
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

bool FileState::SameFile(const FileState& o) const {
  return exists && o.exists && trusted && o.trusted && dev == o.dev && ino == o.ino && size == o.size &&
         mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
         ctime.tv_nsec == o.ctime.tv_nsec;
}

void SetCommitFaultHook(CommitFaultHook hook) { g_faultHook.store(hook); }

// One stat of the path per call is what lets a single read see another
// process's write. Nothing cheaper is as sound: fstat on a kept descriptor
// misses a file replaced by rename; an inotify queue check is a system call
// too and misses a folder above the watched ones being renamed or mounted
// over. Readers of many keys use a Batch, which needs no check per key.
std::shared_ptr<const Document> LoadDocument(const std::string& path, FileState* state) {
  if (state != nullptr) *state = FileState{};
  struct stat st{};
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const FileState now = StateOf(st);
    if (auto cached = Cache().Get(path, now)) {
      if (state != nullptr) *state = now;
      return cached;
    }
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return EmptyDocument();
  std::shared_ptr<const Document> doc;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) doc = ReadDocument(path, fd, st, state);
  close(fd);
  if (!doc && state != nullptr) *state = FileState{};
  return doc ? doc : EmptyDocument();
}

Result CommitChanges(const std::string& path, const std::function<void(Document&)>& apply,
                     std::shared_ptr<const Document>* committed, const std::shared_ptr<Document>& prepared) {
  if (path.empty()) return Result::InvalidArgument;
  const std::string target = ResolveTarget(path);
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return Result::InvalidArgument;

  platform::files::DirectoryLock lock(dir);
  if (lock.Fd() < 0) return Result::IoError;
  RemoveStaleTemps(lock.Fd(), base);

  // The file as it is now, under the lock.
  struct stat st{};
  bool exists = false;
  std::string currentBytes;
  const int fd = openat(lock.Fd(), base.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    exists = true;
    Result r = Result::Ok;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) r = Result::IoError;
    else if ((st.st_mode & 0222) == 0) r = Result::ReadOnly;
    else if (faccessat(lock.Fd(), base.c_str(), W_OK, 0) != 0) r = Result::IoError;
    else if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), currentBytes)) r = Result::IoError;
    close(fd);
    if (r != Result::Ok) return r;
  } else if (errno != ENOENT) {
    return Result::IoError;
  }

  std::shared_ptr<Document> next;
  const std::string* preparedFrom = prepared ? prepared->Source() : nullptr;
  if (prepared && (exists ? preparedFrom != nullptr && *preparedFrom == currentBytes : preparedFrom == nullptr)) {
    // Nobody wrote since the caller read the file: its document is the result.
    next = prepared;
  } else {
    next = std::make_shared<Document>(exists ? *ParseBytes(currentBytes) : *EmptyDocument());
    apply(*next);
  }
  auto bytes = std::make_shared<const std::string>(Encode(next->Serialize(), next->GetEncoding()));
  if (exists && *bytes == currentBytes) {
    if (committed != nullptr) *committed = next;
    return Result::Ok;
  }

  std::string tempPath = dir + "/" + TempPrefix(base) + "XXXXXX";
  const int tmp = mkostemp(tempPath.data(), O_CLOEXEC);
  if (tmp < 0) return Result::IoError;
  const std::string tempName = tempPath.substr(tempPath.rfind('/') + 1);
  bool ok = StageOk(CommitStage::TempCreated) && WriteAll(tmp, *bytes) && StageOk(CommitStage::TempWritten);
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
  // The rename is atomic: a crash leaves the old or the new file.
  ok = ok && renameat(lock.Fd(), tempName.c_str(), lock.Fd(), base.c_str()) == 0;
  if (!ok) {
    unlinkat(lock.Fd(), tempName.c_str(), 0);
    return Result::IoError;
  }
  StageOk(CommitStage::Renamed);

  // The committed document stands for the file as it is now; a prepared one
  // is handed over and no longer changed by its owner.
  std::shared_ptr<Document> done = std::move(next);
  done->SetSource(std::move(bytes));
  struct stat after{};
  if (stat(path.c_str(), &after) == 0) Cache().Put(path, StateOf(after), done);
  if (committed != nullptr) *committed = done;
  return Result::Ok;
}

} // namespace platform::profile
