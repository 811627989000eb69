/*
 * Writes debug text to stderr while output is enabled, caching the tracer check in two atomics so
 * the status file is read by one thread at most about once a second.
 */
#include "platform/debug/DebugOutput.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace platform::debug {
namespace {

// Starts far in the past so the first call checks at once.
std::atomic<long long> g_lastCheckMs{-1000000};
std::atomic<bool> g_attached{false};

long long CoarseNowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

bool IsDebuggerAttached() {
  const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return false;
  char buf[4096];
  std::size_t used = 0;
  ssize_t n;
  // Reads at most 4095 bytes, keeping one for the terminator, and retries on EINTR.
  while (used < sizeof buf - 1 && (n = read(fd, buf + used, sizeof buf - 1 - used)) != 0) {
    if (n < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    used += static_cast<std::size_t>(n);
  }
  close(fd);
  buf[used] = '\0';
  const char* p = std::strstr(buf, "\nTracerPid:");
  if (!p)
    return false;
  // Skips the 11 characters of "\nTracerPid:"; a nonzero tracer pid means attached.
  return std::strtol(p + 11, nullptr, 10) != 0;
}

bool DebugOutputEnabled() {
  const char* env = std::getenv("RV_DEBUG_OUTPUT");
  if (env && std::strcmp(env, "stderr") == 0)
    return true;
  const long long now = CoarseNowMs();
  long long last = g_lastCheckMs.load(std::memory_order_relaxed);
  // Only the thread whose compare-exchange wins refreshes; the others return the cached value.
  if (now - last >= 1000 &&
      g_lastCheckMs.compare_exchange_strong(last, now, std::memory_order_relaxed))
    g_attached.store(IsDebuggerAttached(), std::memory_order_relaxed);
  return g_attached.load(std::memory_order_relaxed);
}

void OutputDebugText(std::string_view text) {
  if (text.empty() || !DebugOutputEnabled())
    return;
  const char* p = text.data();
  std::size_t left = text.size();
  // Retries short writes and EINTR until all text is out or write fails.
  while (left > 0) {
    const ssize_t n = write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

} // namespace platform::debug
