// Load run: client threads create accounts and log them in against one
// lumo-serviced on loopback, then the server is restarted and every account
// must log in again. Prints median and 99th percentile per operation; exits 1
// on any error, lost account or when the time bound is passed.
//
//   network_load [--threads 8] [--logins 500] [--iterations 1000] [--deadline 300]
#include "epgservice/AccountStore.h"
#include "epgservice/RedIviRe.h"
#include "epgservice/network/NetworkBackend.h"
#include "platform/folders/Folders.h"
#include "server/ServerProcess.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Defaults for the command line; ParseOptions overwrites each value that is given.
struct Options {
  int threads = 8;
  int logins = 500;
  long iterations = 1000;
  int deadlineSeconds = 300;
};

// Options come as name-value pairs. A value that is not a positive number rejects the line, as
// does an unknown name or a name without a value, which leaves argc even. Threads are capped at 64
// and logins at 100,000, so "--threads 200" gives 64.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (value <= 0) return false;
    if (name == "--threads") options.threads = static_cast<int>(std::min(value, 64L));
    else if (name == "--logins") options.logins = static_cast<int>(std::min(value, 100000L));
    else if (name == "--iterations") options.iterations = value;
    else if (name == "--deadline") options.deadlineSeconds = static_cast<int>(value);
    else return false;
  }
  return argc % 2 == 1;
}

// Shared by all client threads; mutex guards the three lists.
struct Latencies {
  std::mutex mutex;
  std::vector<double> create, login, relogin;  // milliseconds
};

void Print(const char* what, std::vector<double>& values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  // The index is q times the count, clamped to the last element: of 500 values the median is
  // element 250 and p99 is element 495.
  const auto at = [&](double q) { return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))]; };
  std::printf("%-8s %6zu calls  median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", what, values.size(), at(0.5), at(0.99),
              values.back());
}

// Thread and index make each login unique, and the relogin phase rebuilds the same names to find
// the accounts it created.
std::string Login(int thread, int index) { return "load-" + std::to_string(thread) + "-" + std::to_string(index); }

// One phase: every thread runs `work` for its accounts; the number of failed calls.
template <class Work>
int RunThreads(const Options& options, const std::string& url, Clock::time_point deadline, Work work) {
  // The threads share options, deadline, failures and work by reference; work runs on several
  // threads at once, so whatever it shares must be guarded.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < options.threads; ++t) {
    threads.emplace_back([&, t] {
      epgservice::NetworkConfig config;
      config.serviceUrl = url;
      std::unique_ptr<epgservice::ServiceBackend> backend;
      // A thread without a backend counts all its logins as failed.
      if (epgservice::CreateNetworkBackend(config, backend) != RVEPG_OK) {
        failures += options.logins;
        return;
      }
      for (int i = 0; i < options.logins; ++i) {
        // Past the deadline, the logins this thread has not made count as failed.
        if (Clock::now() > deadline) {
          failures += options.logins - i;
          return;
        }
        if (!work(*backend, t, i)) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return failures.load();
}

double Since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: network_load [--threads N] [--logins N] [--iterations N] [--deadline SECONDS]\n");
    return 2;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "lumo-load-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  // All three XDG folders point at the temporary folder.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) setenv(name, folder.c_str(), 1);
  setenv("LUMO_PASSWORD_ITERATIONS", std::to_string(options.iterations).c_str(), 1);
  const std::string store = folder + "/service.sqlite";
  const std::string executable = platform::folders::ExecutableFolder() + "/lumo-serviced";
  const Clock::time_point start = Clock::now();
  // One deadline covers both phases and the restart between them.
  const Clock::time_point deadline = start + std::chrono::seconds(options.deadlineSeconds);

  serviced::ServerProcess server;
  std::string error;
  if (!server.Start(executable, {"--store", store}, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("%d threads x %d logins, PBKDF2 %ld iterations, %s\n", options.threads, options.logins,
              options.iterations, server.Url().c_str());

  Latencies latencies;
  // Creation and first login of each account are timed apart; the call succeeds only when both
  // return RVEPG_OK.
  const int created = RunThreads(options, server.Url(), deadline, [&](epgservice::ServiceBackend& backend, int t, int i) {
    const std::string login = Login(t, i);
    Clock::time_point begin = Clock::now();
    const epgservice::SessionResult account = backend.CreateAccount(
        {login, "secret-1", "55", "de.lumo.example", login + "@mail.example", "LUMO-7F3K-Q9WD-2M8X-HT4C"});
    const double createMs = Since(begin);
    begin = Clock::now();
    const epgservice::SessionResult session = backend.Login({login, "secret-1", "55", "de.lumo.example", ""});
    const double loginMs = Since(begin);
    // The lock is taken after both timings, so time spent waiting for it is not in the latencies.
    std::lock_guard lock(latencies.mutex);
    latencies.create.push_back(createMs);
    latencies.login.push_back(loginMs);
    return account.code == RVEPG_OK && session.code == RVEPG_OK;
  });
  // firstPhase runs from start, so it includes starting the server.
  const double firstPhase = Since(start);

  // The accounts must outlive the server.
  const int stopped = server.Stop();
  std::int64_t stored = -1;
  // The store is counted straight from its file between the runs; -1 stays when it cannot be
  // opened.
  if (const auto accounts = epgservice::AccountStore::Open(store)) stored = accounts->Count();
  // A server that does not start again counts every login as failed.
  int relogged = options.threads * options.logins;
  if (server.Start(executable, {"--store", store}, error)) {
    relogged = RunThreads(options, server.Url(), deadline, [&](epgservice::ServiceBackend& backend, int t, int i) {
      const Clock::time_point begin = Clock::now();
      const epgservice::SessionResult session = backend.Login({Login(t, i), "secret-1", "55", "de.lumo.example", ""});
      const double ms = Since(begin);
      std::lock_guard lock(latencies.mutex);
      latencies.relogin.push_back(ms);
      return session.code == RVEPG_OK;
    });
  }
  // Only the first stop's result is reported.
  server.Stop();
  std::filesystem::remove_all(folder);

  const std::int64_t expected = static_cast<std::int64_t>(options.threads) * options.logins;
  Print("create", latencies.create);
  Print("login", latencies.login);
  Print("relogin", latencies.relogin);
  // The first phase's rate counts each account's creation and login together: 8 threads x 500
  // logins in 40 s print 100 logins/s.
  std::printf("first phase %.1f s (%.0f logins/s with their creations), total %.1f s\n", firstPhase / 1e3,
              expected / (firstPhase / 1e3), Since(start) / 1e3);
  std::printf("failed calls: %d, accounts stored %lld of %lld, failed logins after restart: %d, clean stop: %s\n",
              created, static_cast<long long>(stored), static_cast<long long>(expected), relogged,
              stopped == 0 ? "yes" : "no");
  // Passing needs no failed call in either phase, every account stored, a clean first stop and the
  // run inside its deadline.
  const bool ok = created == 0 && stored == expected && relogged == 0 && stopped == 0 && Clock::now() <= deadline;
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
