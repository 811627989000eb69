#include "platform/shm/NamedLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::shm {

NamedLock::NamedLock(const std::string& name) {
  // A fresh descriptor each time: flock belongs to the open file description, and
  // one inherited across fork would let parent and child hold it at once.
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0)
    return;
  struct stat st{};
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    close(fd);
    return;
  }
  int rc;
  do {
    rc = flock(fd, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    close(fd);
    return;
  }
  m_fd = fd;
}

NamedLock::~NamedLock() { Unlock(); }

void NamedLock::Unlock() {
  if (m_fd >= 0) {
    close(m_fd); // closing the last descriptor of the description drops the lock
    m_fd = -1;
  }
}

} // namespace platform::shm
