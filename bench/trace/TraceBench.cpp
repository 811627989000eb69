// What a trace line costs: a line the thread's level filters out against an empty
// out-of-line call, and a written line against a bare open+write+close of the
// same bytes. Prints the two ratios at the end.
#include "support/trace/RVTrace.h"
#include "support/trace/RVTraceInternal.h"

#include "platform/shm/SharedMemory.h"

#include <benchmark/benchmark.h>

#include "bench/common/RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

std::string g_dir;
std::string g_log;
std::string g_bare;

[[gnu::noinline]] void EmptyCall(std::int32_t level, std::uint32_t mask, const char* format,
                                 int value) {
  benchmark::DoNotOptimize(level);
  benchmark::DoNotOptimize(mask);
  benchmark::DoNotOptimize(format);
  benchmark::DoNotOptimize(value);
}

void BM_EmptyCall(benchmark::State& state) {
  int i = 0;
  for (auto _ : state)
    EmptyCall(5, RVDEBUG_CTX_WIZARD, "value %d\n", ++i);
}
BENCHMARK(BM_EmptyCall);

void BM_FilteredTracePrint(benchmark::State& state) {
  int i = 0;
  for (auto _ : state)
    TracePrint(5, RVDEBUG_CTX_WIZARD, "value %d\n", ++i); // the thread's level is 2
}
BENCHMARK(BM_FilteredTracePrint);

void BM_FilteredTraceFunction(benchmark::State& state) {
  for (auto _ : state) {
    CRVTraceFunction scope(6, RVDEBUG_CTX_WIZARD, "CBench::Run", nullptr);
    benchmark::DoNotOptimize(&scope);
  }
}
BENCHMARK(BM_FilteredTraceFunction);

// A line as the written benchmark produces it: full header, tag, text.
std::string SampleLine() {
  char line[256];
  std::snprintf(line, sizeof line, "12:34:56.789                     %04X-%04X: ERR  value %d\n",
                RVDEBUG_CurrentProcessId(), RVDEBUG_CurrentThreadId(), 123456);
  return line;
}

void BM_BareOpenWriteClose(benchmark::State& state) {
  const std::string line = SampleLine();
  for (auto _ : state) {
    const int fd = open(g_bare.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0664);
    benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
    close(fd);
  }
  std::remove(g_bare.c_str());
}
BENCHMARK(BM_BareOpenWriteClose);

void BM_WrittenLine(benchmark::State& state) {
  int i = 100000;
  for (auto _ : state)
    TracePrint(2, RVDEBUG_CTX_WIZARD, "value %d\n", ++i);
  std::remove(g_log.c_str());
}
BENCHMARK(BM_WrittenLine);

} // namespace

int main(int argc, char** argv) {
  // A block and a folder of our own, so the figures do not depend on other tracers.
  setenv("RV_TRACE_SHM_SUFFIX", ("bench" + std::to_string(getpid())).c_str(), 1);
  char tmpl[] = "/tmp/rvtrace-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr)
    return 1;
  g_dir = tmpl;
  g_log = g_dir + "/bench.log";
  g_bare = g_dir + "/bare.log";
  if (TraceInitEx(1, RVDEBUG_OUT_FILE, g_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1) != 1) {
    std::fprintf(stderr, "trace_bench: TraceInitEx failed\n");
    return 1;
  }

  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({
      {"filtered TracePrint / empty call", "BM_FilteredTracePrint", "BM_EmptyCall", 5.0},
      {"written line / bare open+write+close", "BM_WrittenLine", "BM_BareOpenWriteClose", 1.5},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
