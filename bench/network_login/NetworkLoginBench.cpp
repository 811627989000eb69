// A login through the network way (C interface, HTTP/JSON, engine) against a
// bare HTTP round trip to the same server and against the password hash, the
// floor of every login, in the same run. Two servers: the default hash cost and
// the cheapest one, where the protocol's own cost shows.
#include "epgservice/PasswordHash.h"
#include "epgservice/RedIviRe.h"
#include "tests/epgservice/LumoSettingsMaker.h"
#include "platform/folders/Folders.h"
#include "server/ServerProcess.h"
#include "support/text/Text.h"

#include <benchmark/benchmark.h>

#include "bench/common/RatioReporter.h"
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unistd.h>

namespace {

// folder is the temporary folder that main also makes the XDG root. byIterations holds one server
// for each entry of kIterationCounts, keyed by that count, so a benchmark's argument finds the
// server hashing at the same cost.
struct Servers {
  std::string folder;
  std::map<long, serviced::ServerProcess> byIterations;  // PBKDF2 iterations -> server
};
// Points at main's local Servers. The benchmarks read it only inside RunSpecifiedBenchmarks, which
// runs before main clears the map.
Servers* g_servers = nullptr;

// Every login run uses the same account. The second run finds it already created, which
// BM_NetworkLogin accepts.
LUMO_SETTINGS Settings() { return servicetest::MakeSettings("bench", "secret-1", "bench@mail.example"); }

// A libcurl write callback must return size * count to report the whole reply as consumed. Any
// other value makes the transfer fail.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

void BM_BareRoundTrip(benchmark::State& state) {
  // state.range(0) is the iteration count that Register passed in. .at throws if no server was
  // started for it.
  const serviced::ServerProcess& server = g_servers->byIterations.at(state.range(0));
  CURL* curl = curl_easy_init();
  const std::string url = server.Url() + "/v1/ping";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // An empty proxy string makes libcurl ignore any proxy set in the environment, so the ping goes
  // straight to the loopback server.
  curl_easy_setopt(curl, CURLOPT_PROXY, "");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
  for (auto _ : state) {
    long status = 0;
    // A transport error, an unreadable status or any status but 200 marks the run as failed and
    // leaves the loop.
    if (curl_easy_perform(curl) != CURLE_OK || curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 200) {
      state.SkipWithError("ping failed");
      break;
    }
  }
  curl_easy_cleanup(curl);
}

void BM_PasswordHash(benchmark::State& state) {
  epgservice::PasswordHash hash;
  // The hash is made once, outside the timed loop, at the server's cost. Each iteration then times
  // exactly one verification.
  epgservice::MakePasswordHash("secret-1", static_cast<std::uint32_t>(state.range(0)), hash);
  for (auto _ : state) benchmark::DoNotOptimize(epgservice::VerifyPassword("secret-1", hash));
}

void BM_NetworkLogin(benchmark::State& state) {
  const serviced::ServerProcess& server = g_servers->byIterations.at(state.range(0));
  // Closes any session left by the run at the other cost before the service URL is pointed at this
  // run's server.
  RVEPG_CloseLumo();
  setenv("LUMO_SERVICE_URL", server.Url().c_str(), 1);
  const LUMO_SETTINGS settings = Settings();
  const std::uint32_t created = RVEPG_CreateLumoAccount(settings, RVEPG_DEFAULT_ACCOUNT_KEY);
  if (created != RVEPG_OK && created != RVEPG_ERR_ACCOUNT_EXISTS) state.SkipWithError("account not created");
  const std::u16string loginFolder = textutil::Utf8ToUtf16(g_servers->folder + "/lumo");
  for (auto _ : state) {
    // Logging in again finds the session open but checks the password all the same.
    const std::uint32_t code = RVEPG_LoginLumo(loginFolder.c_str(), settings);
    // Only the first iteration can open the session. Every later one answers ALREADY_LOGGED_IN,
    // which counts as success.
    if (code != RVEPG_OK && code != RVEPG_ERR_ALREADY_LOGGED_IN) {
      state.SkipWithError("login failed");
      break;
    }
  }
  RVEPG_CloseLumo();
}

// Register and main walk the same array, so every registered argument has a running server.
constexpr long kIterationCounts[] = {epgservice::kDefaultPasswordIterations, epgservice::kMinPasswordIterations};

void Register() {
  for (long iterations : kIterationCounts) {
    // Each name becomes "BM_...", a slash and the count, for example "BM_NetworkLogin/1000", which
    // PrintRatios looks up.
    benchmark::RegisterBenchmark("BM_BareRoundTrip", BM_BareRoundTrip)->Arg(iterations)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_PasswordHash", BM_PasswordHash)->Arg(iterations)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_NetworkLogin", BM_NetworkLogin)->Arg(iterations)->Unit(benchmark::kMicrosecond);
  }
}

// The login against the round trip and the hash, for each hash cost.
void PrintRatios(const benchsupport::RatioReporter& reporter) {
  for (long iterations : kIterationCounts) {
    const std::string arg = "/" + std::to_string(iterations);
    const double trip = reporter.RealNs("BM_BareRoundTrip" + arg), hash = reporter.RealNs("BM_PasswordHash" + arg),
                 login = reporter.RealNs("BM_NetworkLogin" + arg);
    // A missing or failed benchmark gives a non-positive time. That cost's line is skipped rather
    // than divided by.
    if (trip <= 0 || hash <= 0 || login <= 0) continue;
    // For example, login 300 us, trip 100 us and hash 150 us print 3.0 x round trip, then 150 us
    // beyond the hash = 1.50 x round trip.
    std::printf("%ld iterations: login %.1f us = %.1f x round trip (%.1f us); hash %.1f us; "
                "login beyond the hash %.1f us = %.2f x round trip (target <= 3)\n",
                iterations, login / 1e3, login / trip, trip / 1e3, hash / 1e3, (login - hash) / 1e3,
                (login - hash) / trip);
  }
}

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // mkdtemp replaces the XXXXXX in place through the string's writable buffer.
  std::string folder = (std::filesystem::temp_directory_path() / "lumo-netbench-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  // Anything placed under the XDG roots then lands in the temporary folder, which is removed at
  // the end.
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) setenv(name, folder.c_str(), 1);
  Servers servers;
  servers.folder = folder;
  g_servers = &servers;
  const std::string executable = platform::folders::ExecutableFolder() + "/lumo-serviced";
  for (long iterations : kIterationCounts) {
    // Set just before each Start, so the process started for this count sees its own iteration
    // count.
    setenv("LUMO_PASSWORD_ITERATIONS", std::to_string(iterations).c_str(), 1);
    std::string error;
    const std::string store = folder + "/store-" + std::to_string(iterations) + ".sqlite";
    // operator[] default-constructs the ServerProcess in the map before Start. Each server gets
    // its own store file.
    if (!servers.byIterations[iterations].Start(executable, {"--store", store}, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  Register();
  benchsupport::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  // Destroys the ServerProcess objects before their folder is removed.
  servers.byIterations.clear();
  std::filesystem::remove_all(folder);
  return 0;
}
