/*
 * Opens the folder and takes an exclusive flock, waiting through signals; on any failure m_fd is
 * -1 and no lock is held.
 */
#include "platform/files/DirectoryLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::files {

DirectoryLock::DirectoryLock(const std::string& dir) {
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

DirectoryLock::~DirectoryLock() {
  if (m_fd >= 0) close(m_fd);  // closing drops the lock
}

} // namespace platform::files
