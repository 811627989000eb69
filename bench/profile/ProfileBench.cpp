// Settings-file speed against the raw file operations underneath, measured in
// the same run: reading 400 keys one by one against one raw read of the file,
// and writing 400 keys in one batch against one raw atomic write of the same
// bytes.
//
// The machine's load moves file timings a lot, so compare in one interleaved
// run: profile_bench --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=12 --benchmark_report_aggregates_only=true
// Reading is CPU work (compare CPU times); writing waits for the disk (compare
// real times).
#include "platform/profile/Profile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSections = 10;
constexpr int kKeysPerSection = 40;

struct Fixture {
  std::string dir;
  std::string path;
  std::vector<std::pair<std::string, std::string>> keys;  // section, key
  std::string bytes;

  Fixture() {
    char tmpl[] = "/tmp/profile_bench_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    path = dir + "/NorvelDVR.ini";
    platform::profile::Batch batch(path);
    for (int s = 0; s < kSections; ++s) {
      const std::string section = "Section " + std::to_string(s);
      for (int k = 0; k < kKeysPerSection; ++k) {
        const std::string key = "Key" + std::to_string(k);
        batch.Set(section, key, "setting value " + std::to_string(s * 100 + k));
        keys.emplace_back(section, key);
      }
    }
    if (batch.Commit() != platform::profile::Result::Ok) std::abort();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    // A settings file is read long after it was written; let it age past the
    // window in which file times are too coarse to trust.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
};

Fixture& TheFixture() {
  static Fixture fixture;
  return fixture;
}

void BM_RawRead(benchmark::State& state) {
  Fixture& f = TheFixture();
  std::string buffer(f.bytes.size() + 1, '\0');
  for (auto _ : state) {
    const int fd = open(f.path.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    close(fd);
    benchmark::DoNotOptimize(n);
  }
  state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
}

void BM_Read400KeysOneByOne(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    for (const auto& [section, key] : f.keys) {
      std::string value = platform::profile::GetString(f.path, section, key);
      benchmark::DoNotOptimize(value);
    }
  }
}

void BM_Read400KeysFromBatch(benchmark::State& state) {
  Fixture& f = TheFixture();
  for (auto _ : state) {
    platform::profile::Batch batch(f.path);
    for (const auto& [section, key] : f.keys) {
      std::string value = batch.GetString(section, key);
      benchmark::DoNotOptimize(value);
    }
  }
}

void BM_RawAtomicWrite(benchmark::State& state) {
  Fixture& f = TheFixture();
  const std::string target = f.dir + "/raw.ini";
  for (auto _ : state) {
    std::string temp = f.dir + "/.raw.ini~XXXXXX";
    const int fd = mkstemp(temp.data());
    if (write(fd, f.bytes.data(), f.bytes.size()) != static_cast<ssize_t>(f.bytes.size())) std::abort();
    fsync(fd);
    close(fd);
    if (rename(temp.c_str(), target.c_str()) != 0) std::abort();
  }
}

void BM_Write400KeysInOneBatch(benchmark::State& state) {
  Fixture& f = TheFixture();
  int round = 0;
  for (auto _ : state) {
    platform::profile::Batch batch(f.path);
    const std::string suffix = (++round % 2) ? "a" : "b";  // every key really changes
    for (std::size_t i = 0; i < f.keys.size(); ++i)
      batch.Set(f.keys[i].first, f.keys[i].second, "value " + std::to_string(i) + suffix);
    if (batch.Commit() != platform::profile::Result::Ok) std::abort();
  }
}

BENCHMARK(BM_RawRead);
BENCHMARK(BM_Read400KeysOneByOne);
BENCHMARK(BM_Read400KeysFromBatch);
BENCHMARK(BM_RawAtomicWrite)->UseRealTime();
BENCHMARK(BM_Write400KeysInOneBatch)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
