// The JSON channel database of 10,000 generated services: loading against a bare
// json-c parse of the same bytes, saving against a bare atomic write of the same
// bytes, and the memory the loaded database keeps against the file's size.
#include "bench/common/GeneratedDatabaseFile.h"
#include "bench/common/RatioReporter.h"
#include "channels/database/CRVChannelDatabase.h"
#include "platform/files/Files.h"

#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::size_t kServices = 10000;

using Fixture = benchsupport::GeneratedDatabaseFile;

Fixture& Shared() {
  static Fixture fixture(kServices, false, 1, "db.json");
  return fixture;
}

void BM_LoadFromFile(benchmark::State& state) {
  Fixture& f = Shared();
  benchsupport::TimeLoadFromFile(state, f);
}

void BM_JsonCParseFromMemory(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string text = f.bytes.substr(3);  // without the byte order mark
  for (auto _ : state) {
    json_object* root = json_tokener_parse(text.c_str());
    if (root == nullptr) {
      state.SkipWithError("parse failed");
      break;
    }
    json_object_put(root);
  }
}

void BM_SaveToFile(benchmark::State& state) {
  Fixture& f = Shared();
  CRVChannelDatabase db;
  if (db.LoadFromFile(f.file.c_str(), 0) != 0) state.SkipWithError("load failed");
  const std::string out = f.dir + "/saved.json";
  for (auto _ : state) {
    if (db.SaveToFile(1, out.c_str()) != 0) {
      state.SkipWithError("save failed");
      break;
    }
  }
}

void BM_RawAtomicWrite(benchmark::State& state) {
  Fixture& f = Shared();
  const std::string out = f.dir + "/raw.json";
  for (auto _ : state) {
    if (!platform::files::WriteFileAtomic(out, f.bytes)) {
      state.SkipWithError("write failed");
      break;
    }
  }
}

// Not timed for its speed: the heap the loaded database holds, and the heap a
// json-c document of the file holds (what loading needs on top of it at its peak).
void BM_LoadedDatabaseMemory(benchmark::State& state) {
  Fixture& f = Shared();
  double kept = 0, document = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t before = mallinfo2().uordblks;
    auto* db = new CRVChannelDatabase;
    db->LoadFromFile(f.file.c_str(), 0);
    kept = static_cast<double>(mallinfo2().uordblks - before);
    const std::size_t beforeDoc = mallinfo2().uordblks;
    json_object* root = json_tokener_parse(f.bytes.c_str() + 3);
    document = static_cast<double>(mallinfo2().uordblks - beforeDoc);
    json_object_put(root);
    delete db;
  }
  state.counters["file_bytes"] = static_cast<double>(f.bytes.size());
  state.counters["db_bytes"] = kept;
  state.counters["db_per_file"] = kept / static_cast<double>(f.bytes.size());
  state.counters["db_per_service"] = kept / static_cast<double>(f.services);
  state.counters["file_per_service"] = static_cast<double>(f.bytes.size()) / static_cast<double>(f.services);
  state.counters["jsonc_doc_bytes"] = document;
}

BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParseFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawAtomicWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadedDatabaseMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({
      {"LoadFromFile / json-c parse from memory", "BM_LoadFromFile", "BM_JsonCParseFromMemory", 2.0},
      {"SaveToFile(1) / raw atomic write", "BM_SaveToFile", "BM_RawAtomicWrite", 2.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
