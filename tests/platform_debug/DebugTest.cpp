/*
 * Tests platform::debug. WorkingSetBytes must grow by about the memory the process touches, both
 * in the parent and in a forked child that reads its own figure. OutputDebugText must reach stderr
 * when RV_DEBUG_OUTPUT is "stderr" and stay silent when it is unset. IsDebuggerAttached must
 * notice a ptrace tracer. The output and tracer tests skip themselves when a debugger is already
 * attached.
 */
#include "platform/debug/DebugOutput.h"
#include "platform/debug/ProcessMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long kMiB = 1024 * 1024;

// Waits for pid and returns its exit status, or -1 when it did not exit normally, for example when
// a signal killed it.
int ExitCodeOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(WorkingSet, FollowsTouchedMemoryAlsoInAForkedChild) {
  const long long before = platform::debug::WorkingSetBytes();
  ASSERT_GT(before, 0);
  std::vector<char> block(64 * kMiB);
  std::memset(block.data(), 1, block.size());
  const long long after = platform::debug::WorkingSetBytes();
  // The 64 MiB block is filled so that its pages are really touched; requiring only 60 MiB leaves
  // some slack for the measurement.
  EXPECT_GE(after - before, 60 * kMiB);

  // The child must read its own figure, not the parent's through an inherited file.
  const pid_t child = fork();
  if (child == 0) {
    const long long start = platform::debug::WorkingSetBytes();
    std::vector<char> more(64 * kMiB);
    std::memset(more.data(), 2, more.size());
    const long long grown = platform::debug::WorkingSetBytes();
    _exit(grown - start >= 60 * kMiB ? 0 : 1);
  }
  EXPECT_EQ(ExitCodeOf(child), 0);
  // The child's 64 MiB must not show up in the parent, whose figure may grow by less than 32 MiB.
  EXPECT_LT(platform::debug::WorkingSetBytes() - after, 32 * kMiB);
}

TEST(DebugOutput, GoesToStderrOnlyWhenAskedOrTraced) {
  if (platform::debug::IsDebuggerAttached())
    GTEST_SKIP() << "a debugger is attached";
  unsetenv("RV_DEBUG_OUTPUT");
  testing::internal::CaptureStderr();
  platform::debug::OutputDebugText("unheard\n");
  setenv("RV_DEBUG_OUTPUT", "stderr", 1);
  platform::debug::OutputDebugText("heard\n");
  unsetenv("RV_DEBUG_OUTPUT");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "heard\n");
}

TEST(DebugOutput, SeesATracer) {
  if (platform::debug::IsDebuggerAttached())
    GTEST_SKIP() << "a debugger is attached";
  const pid_t child = fork();
  if (child == 0) {
    // Exit code 2 means ptrace itself was refused, which the parent turns into a skip rather than
    // a failure.
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
      _exit(2);
    _exit(platform::debug::IsDebuggerAttached() ? 0 : 1);
  }
  const int code = ExitCodeOf(child);
  if (code == 2)
    GTEST_SKIP() << "ptrace is not permitted here";
  EXPECT_EQ(code, 0);
}
