// Start-up of the wizard against a minimal Qt program with one empty dialog, in
// the same run: the time from starting the process to its first page (dialog)
// being shown, and the process's peak memory up to then. Both run offscreen in
// throwaway folders; each iteration starts one of each, so both see the same load.
// Reports x_time and x_memory (wizard / baseline, medians) and the targets 2x and 1.5x.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Start {
  double seconds = 0;  // to the first shown window; < 0 = failed
  long peakKb = 0;
};

std::string ProgramFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

long long MonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

// One start of `program` with the environment of `folder`.
Start Run(const std::string& program, const std::string& folder) {
  Start result;
  int out[2];
  if (pipe(out) != 0) {
    result.seconds = -1;
    return result;
  }
  const std::string t0 = "LUMO_PROBE_T0=" + std::to_string(MonotonicNs());
  std::vector<std::string> env = {
      t0, "QT_QPA_PLATFORM=offscreen", "HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/config",
      "XDG_STATE_HOME=" + folder + "/state", "XDG_DATA_HOME=" + folder + "/data",
      "XDG_RUNTIME_DIR=" + folder + "/run", "RV_OPENSNITCH_RULES=" + folder + "/no-firewall",
      "LANG=C.UTF-8", "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while (spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  if (spawned != 0) {
    result.seconds = -1;
    return result;
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const std::size_t at = text.find("shown_ns=");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
    result.seconds = -1;
    return result;
  }
  result.seconds = std::atoll(text.c_str() + at + 9) / 1e9;
  result.peakKb = usage.ru_maxrss;
  return result;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_WizardStartup(benchmark::State& state) {
  const std::string bin = ProgramFolder();
  char pattern[] = "/tmp/lumo-startup-bench-XXXXXX";
  const std::string folder = mkdtemp(pattern);
  std::filesystem::create_directories(folder + "/run");
  std::filesystem::permissions(folder + "/run", std::filesystem::perms::owner_all);
  const std::string wizard = bin + "/wizard_startup_probe";
  const std::string empty = bin + "/empty_dialog_probe";
  // The first start makes the service store and registers the language file type.
  if (Run(wizard, folder).seconds < 0 || Run(empty, folder).seconds < 0) {
    state.SkipWithError("a probe did not show its window");
    return;
  }
  std::vector<double> wizardTime, emptyTime, wizardKb, emptyKb;
  for (auto _ : state) {
    const Start base = Run(empty, folder);
    const Start measured = Run(wizard, folder);
    if (base.seconds < 0 || measured.seconds < 0) {
      state.SkipWithError("a probe did not show its window");
      break;
    }
    state.SetIterationTime(measured.seconds);
    emptyTime.push_back(base.seconds);
    wizardTime.push_back(measured.seconds);
    emptyKb.push_back(static_cast<double>(base.peakKb));
    wizardKb.push_back(static_cast<double>(measured.peakKb));
  }
  std::filesystem::remove_all(folder);
  if (wizardTime.empty()) return;
  state.counters["wizard_ms"] = Median(wizardTime) * 1e3;
  state.counters["empty_ms"] = Median(emptyTime) * 1e3;
  state.counters["x_time"] = Median(wizardTime) / Median(emptyTime);
  state.counters["wizard_peak_kb"] = Median(wizardKb);
  state.counters["empty_peak_kb"] = Median(emptyKb);
  state.counters["x_memory"] = Median(wizardKb) / Median(emptyKb);
  std::printf("start to first page: %.1f ms vs %.1f ms (x%.2f, target <= 2); peak memory %.0f KB vs %.0f KB "
              "(x%.2f, target <= 1.5)\n",
              Median(wizardTime) * 1e3, Median(emptyTime) * 1e3, Median(wizardTime) / Median(emptyTime),
              Median(wizardKb), Median(emptyKb), Median(wizardKb) / Median(emptyKb));
}
BENCHMARK(BM_WizardStartup)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
