// A generated channel database written to a file of its own, for the benchmarks
// that load or save it: the file, its bytes and how many services it holds.
#pragma once

#include "channels/database/CRVChannelDatabase.h"
#include "platform/files/Files.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace benchsupport {

struct GeneratedDatabaseFile {
  std::string dir;
  std::string file;
  std::string bytes;  // the file's content
  std::size_t services = 0;

  // FORMAT as SaveToFile takes it (0 XML, 1 JSON); NAME is the file's name.
  GeneratedDatabaseFile(std::size_t count, bool analog, int format, const char* name) {
    char tmpl[] = "/tmp/rvchannels-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    file = dir + "/" + name;
    CRVChannelDatabase db;
    GenerateDatabase(db, {count, 1, analog});
    if (db.SaveToFile(format, file.c_str()) != 0) std::abort();
    services = db.Tunerequests.size();
    if (!platform::files::ReadFile(file, bytes, std::size_t{1} << 30)) std::abort();
  }
  ~GeneratedDatabaseFile() { std::filesystem::remove_all(dir); }
  GeneratedDatabaseFile(const GeneratedDatabaseFile&) = delete;
  GeneratedDatabaseFile& operator=(const GeneratedDatabaseFile&) = delete;
};

// Times LoadFromFile of F (checks off), the database freed in each round.
inline void TimeLoadFromFile(benchmark::State& state, const GeneratedDatabaseFile& f) {
  for (auto _ : state) {
    CRVChannelDatabase db;
    if (db.LoadFromFile(f.file.c_str(), 0) != 0 || db.Tunerequests.size() != f.services) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(db.Tunerequests.size());
  }
}

} // namespace benchsupport
