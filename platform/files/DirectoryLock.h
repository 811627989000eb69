// An exclusive advisory lock on a folder (flock on its descriptor), held for a
// read-change-replace of a file in it, so that two programs changing that file
// at once take turns instead of one undoing the other. The kernel drops it when
// the holder ends; nothing is left on disk.
#pragma once

#include <string>

namespace platform::files {

class DirectoryLock {
public:
  // Blocks until the lock is held; Fd() is -1 when the folder cannot be opened or locked.
  explicit DirectoryLock(const std::string& dir);
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  int Fd() const { return m_fd; }

private:
  int m_fd = -1;
};

} // namespace platform::files
