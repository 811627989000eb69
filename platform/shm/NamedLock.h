// An inter-process lock by name: flock on a zero-length shm object of that name
// (mode 0600, owner checked). The kernel drops it when the holder dies, so a
// crashed process never leaves it taken. The object is never unlinked: removing a
// lock file that others may be waiting on would split them onto two locks.
#pragma once

#include <string>

namespace platform::shm {

class NamedLock {
public:
  // Blocks until the lock is held; Locked() says whether that worked.
  explicit NamedLock(const std::string& name);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  bool Locked() const { return m_fd >= 0; }
  void Unlock();

private:
  int m_fd = -1;
};

} // namespace platform::shm
