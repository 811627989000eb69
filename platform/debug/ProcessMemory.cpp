#include "platform/debug/ProcessMemory.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace platform::debug {
namespace {

// The descriptor and the process that opened it, packed as (pid << 32 | fd) so
// both change together: after fork the child's inherited descriptor still shows
// the parent's memory and must be replaced.
std::atomic<unsigned long long> g_statm{~0ULL};
const long g_pageSize = sysconf(_SC_PAGESIZE);

int StatmDescriptor() {
  const auto self = static_cast<unsigned long long>(getpid());
  unsigned long long cur = g_statm.load(std::memory_order_acquire);
  for (;;) {
    if (cur != ~0ULL && (cur >> 32) == self)
      return static_cast<int>(cur & 0xFFFFFFFFu);
    const int fresh = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fresh < 0)
      return -1;
    const unsigned long long next = (self << 32) | static_cast<unsigned>(fresh);
    if (g_statm.compare_exchange_strong(cur, next, std::memory_order_acq_rel)) {
      if (cur != ~0ULL)
        close(static_cast<int>(cur & 0xFFFFFFFFu)); // the parent's copy
      return fresh;
    }
    close(fresh); // another thread won; cur now holds its value
  }
}

} // namespace

long long WorkingSetBytes() {
  const int fd = StatmDescriptor();
  if (fd < 0)
    return -1;
  char buf[128];
  ssize_t n;
  do {
    n = pread(fd, buf, sizeof buf - 1, 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0)
    return -1;
  buf[n] = '\0';
  // "size resident shared text lib data dt", in pages
  char* end = nullptr;
  std::strtoll(buf, &end, 10);
  if (end == buf)
    return -1;
  const char* residentText = end;
  const long long resident = std::strtoll(residentText, &end, 10);
  if (end == residentText || g_pageSize <= 0)
    return -1;
  return resident * g_pageSize;
}

} // namespace platform::debug
