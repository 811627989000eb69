// What the settings container costs against the file work underneath it:
// constructing CSettingsContainer(1, 1) on a full settings file (system
// defaults, load, validation) against one plain read of the same file, and
// SaveSettings against one plain atomic write of the same bytes. Prints the
// two ratios at the end.
#include "platform/files/Files.h"
#include "settings/CSettingsContainer.h"
#include "support/text/Text.h"

#include <benchmark/benchmark.h>

#include "bench/common/RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <chrono>

namespace {

std::string g_dir;
std::string g_ini;
std::string g_copy;

void BM_RawRead(benchmark::State& state) {
  std::string bytes;
  for (auto _ : state) {
    platform::files::ReadFile(g_ini, bytes, 1 << 20);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_RawRead);

void BM_ConstructAndLoad(benchmark::State& state) {
  for (auto _ : state) {
    auto container = std::make_unique<CSettingsContainer>(1, 1);
    container->SetSaveOnDestroy(0);  // its save is measured on its own
    benchmark::DoNotOptimize(container.get());
  }
}
BENCHMARK(BM_ConstructAndLoad);

// The same with the system's facts asked once beforehand: what loading and
// validating cost on their own.
void BM_LoadWithKnownSystem(benchmark::State& state) {
  const CSettingsEnvironment env = CSettingsEnvironment::FromSystem();
  for (auto _ : state) {
    auto container = std::make_unique<CSettingsContainer>(0, 1, env);
    benchmark::DoNotOptimize(container.get());
  }
}
BENCHMARK(BM_LoadWithKnownSystem);

void BM_RawAtomicWrite(benchmark::State& state) {
  std::string bytes;
  platform::files::ReadFile(g_ini, bytes, 1 << 20);
  int i = 0;
  for (auto _ : state) {
    bytes[bytes.size() - 3] = static_cast<char>('0' + (++i % 10));  // a real change each time
    platform::files::WriteFileAtomic(g_copy, bytes, 0600);
  }
}
BENCHMARK(BM_RawAtomicWrite);

void BM_SaveSettings(benchmark::State& state) {
  CSettingsContainer container(0, 1);
  int i = 0;
  for (auto _ : state) {
    container.Settings().lumo.iEPGLastDownload = ++i % 10;  // a real change each time
    benchmark::DoNotOptimize(container.SaveSettings());
  }
}
BENCHMARK(BM_SaveSettings);

} // namespace

int main(int argc, char** argv) {
  char tmpl[] = "/tmp/settings-bench-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return 1;
  g_dir = tmpl;
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "RV_COMMON_DATA_DIR",
                          "RV_REGISTRY_DIR"}) {
    const std::string folder = g_dir + "/" + var;
    std::filesystem::create_directories(folder);
    setenv(var, folder.c_str(), 1);
  }
  {
    // A full file: every saved key, the query history filled.
    CSettingsContainer container(0, 0);
    container.GetIniPath(g_ini);
    for (auto& history : container.Settings().epgQuery.szHistory)
      textutil::CopyBounded(history, RV_SETTINGS_PATH, std::string_view("a search from the history"));
    if (container.SaveSettings() != 1) {
      std::fprintf(stderr, "settings_container_bench: cannot write %s\n", g_ini.c_str());
      return 1;
    }
  }
  g_copy = g_dir + "/copy.ini";
  // A settings file is read long after it was written; let it age past the
  // window in which file times are too coarse to trust.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::printf("settings file: %s\n", g_ini.c_str());

  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({
      {"construct + load + validate / raw read", "BM_ConstructAndLoad", "BM_RawRead", 20.0},
      {"SaveSettings / raw atomic write", "BM_SaveSettings", "BM_RawAtomicWrite", 3.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  return 0;
}
