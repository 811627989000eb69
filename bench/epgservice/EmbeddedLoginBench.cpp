// An embedded login through the C interface against its floor, the password
// hash alone with the same iteration count, in the same run.
#include "epgservice/PasswordHash.h"
#include "epgservice/RedIviRe.h"
#include "tests/epgservice/LumoSettingsMaker.h"
#include "support/text/Text.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

LUMO_SETTINGS Settings() { return servicetest::MakeSettings("bench", "secret-1", "bench@mail.example"); }

void BM_PasswordHashAlone(benchmark::State& state) {
  epgservice::PasswordHash hash;
  epgservice::MakePasswordHash("secret-1", epgservice::kDefaultPasswordIterations, hash);
  for (auto _ : state) benchmark::DoNotOptimize(epgservice::VerifyPassword("secret-1", hash));
}
BENCHMARK(BM_PasswordHashAlone)->Unit(benchmark::kMillisecond);

void BM_EmbeddedLogin(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "lumo-bench-XXXXXX").string();
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("LUMO_SERVICE_STORE", (folder + "/service.sqlite").c_str(), 1);
  unsetenv("LUMO_PASSWORD_ITERATIONS");
  unsetenv("LUMO_SERVICE_URL");
  const LUMO_SETTINGS settings = Settings();
  if (RVEPG_CreateLumoAccount(settings, RVEPG_DEFAULT_ACCOUNT_KEY) != RVEPG_OK) {
    state.SkipWithError("account not created");
  }
  const std::u16string loginFolder = textutil::Utf8ToUtf16(folder + "/lumo");
  for (auto _ : state) {
    // Every login checks the password again, also the ones that find the session open.
    const std::uint32_t code = RVEPG_LoginLumo(loginFolder.c_str(), settings);
    if (code != RVEPG_OK && code != RVEPG_ERR_ALREADY_LOGGED_IN) state.SkipWithError("login failed");
  }
  RVEPG_CloseLumo();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_EmbeddedLogin)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
