// File helpers for the layers above: existence, "read-only" as POSIX write bits,
// whole-file reads and atomic replacement of a file's content.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform::files {

bool Exists(const std::string& path);        // any kind of entry, symlinks followed
bool IsRegularFile(const std::string& path);
bool GetMode(const std::string& path, mode_t& mode);  // permission bits only
bool SetMode(const std::string& path, mode_t mode);
// Read-only means no write bit at all; making a file writable gives its owner
// the write bit back.
bool IsReadOnly(const std::string& path);
bool SetReadOnly(const std::string& path, bool readOnly);
bool DeleteFile(const std::string& path);    // false when it could not be removed

// Reads the whole file. Fails for files larger than maxBytes.
bool ReadFile(const std::string& path, std::string& data, std::size_t maxBytes,
              std::string* error = nullptr);
// The same into memory that allocate(size) hands out, not cleared first; size
// holds the bytes read (fewer when the file shrank meanwhile). allocate may
// throw; it is not called when the file cannot be opened or is too large. What
// it handed out stays the caller's, also when reading fails.
bool ReadFileInto(const std::string& path, std::size_t maxBytes, const std::function<char*(std::size_t)>& allocate,
                  std::size_t& size, std::string* error = nullptr);

// Replaces the file's content atomically: a temporary file beside it is written,
// flushed to disk and renamed over the path. An existing file keeps its mode (and
// its owner where allowed); a new file gets newFileMode less the umask and never
// a world-write bit. A symlink is followed, so its target gets the new content.
// On failure the old file is untouched and `error` says which step failed.
bool WriteFileAtomic(const std::string& path, std::string_view data,
                     mode_t newFileMode = 0666, std::string* error = nullptr);

// Fault injection for tests: the hook is asked before each step of
// WriteFileAtomic and makes that step fail when it returns true.
enum class WriteStep { CreateTemp, Write, Sync, Rename };
using WriteFaultHook = bool (*)(WriteStep step);
void SetWriteFaultHookForTesting(WriteFaultHook hook);

// WriteFileAtomic for content made piece by piece: Open creates the temporary
// file beside the path, Write appends (each call asks the fault hook's Write
// step; small pieces are collected and written 64 KiB at a time), Commit
// writes the rest, flushes and renames it over the path. Without Commit (or after
// any failure) the temporary file is removed and the path keeps its old content.
class AtomicFileWriter {
public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool Open(const std::string& path, mode_t newFileMode = 0666, std::string* error = nullptr);
  bool Write(std::string_view data, std::string* error = nullptr);
  bool Commit(std::string* error = nullptr);
  void Abort();
  bool IsOpen() const { return m_fd >= 0; }

private:
  bool WriteAll(std::string_view data, std::string* error);

  int m_fd = -1;
  std::string m_pending;
  std::string m_strTarget;
  std::string m_strTemp;
  mode_t m_mode = 0;
  bool m_bExisted = false;
  uid_t m_uid = 0;
  gid_t m_gid = 0;
};

// Remembers a file's mode and, when the file is read-only, makes it writable for
// the owner so that it can be rewritten. Release (or destruction) restores the
// remembered mode if the file had existed and still exists.
class FileAttributeGuard {
public:
  explicit FileAttributeGuard(std::string path);
  ~FileAttributeGuard();
  FileAttributeGuard(const FileAttributeGuard&) = delete;
  FileAttributeGuard& operator=(const FileAttributeGuard&) = delete;

  void Release();
  bool Existed() const { return m_bExisted; }

private:
  std::string m_strPath;
  mode_t m_mode = 0;
  bool m_bExisted = false;
  bool m_bReleased = false;
};

} // namespace platform::files
