// Maintenance of generated channel databases: merging a fresh scan into a
// stored database of the same size (1,000 and 10,000 services, how it grows),
// sharing station ids through the index against comparing every pair, and a
// load with the station-id checks against the same load without.
#include "bench/common/RatioReporter.h"
#include "channels/database/CRVChannelDatabase.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

// The scan of a stored database a while later: every record under a key of
// its own, a few services renamed as broadcast, a few new ones.
CRVChannelDatabase FreshScan(const CRVChannelDatabase& stored) {
  constexpr std::uint64_t kOffset = std::uint64_t{1} << 40;
  std::mt19937 rng(7);
  CRVChannelDatabase scan;
  for (auto [key, s] : stored.Tuningspaces) {
    s.Key += kOffset;
    scan.Tuningspaces.emplace(s.Key, s);
  }
  for (auto [key, l] : stored.Locators) {
    l.Key += kOffset;
    l.TuningspaceKey += kOffset;
    scan.Locators.emplace(l.Key, l);
  }
  for (auto [key, t] : stored.Tunerequests) {
    t.Key += kOffset;
    t.LocatorKey += kOffset;
    const unsigned dice = rng() % 100;
    if (dice < 5) t.OriginalName = t.OriginalName.str() + " HD";  // renamed: updated
    if (dice >= 5 && dice < 8) t.SID = static_cast<std::uint16_t>(t.SID + 20000);  // new service
    scan.Tunerequests.emplace(t.Key, t);
  }
  return scan;
}

struct MergeFixture {
  CRVChannelDatabase stored;
  CRVChannelDatabase scan;
  explicit MergeFixture(std::size_t services) {
    GenerateDatabase(stored, {services, 1, false});
    scan = FreshScan(stored);
  }
};

MergeFixture& MergeShared(std::size_t services) {
  static MergeFixture small(1000);
  static MergeFixture large(10000);
  return services <= 1000 ? small : large;
}

void BM_Merge(benchmark::State& state) {
  MergeFixture& f = MergeShared(static_cast<std::size_t>(state.range(0)));
  RVMergeReport report;
  for (auto _ : state) {
    state.PauseTiming();
    CRVChannelDatabase db = f.stored;
    state.ResumeTiming();
    if (db.Merge(&f.scan, "DE", 1, &report) != 0) state.SkipWithError("merge failed");
    state.PauseTiming();
    db.Modified = 0;
    db = CRVChannelDatabase{};
    state.ResumeTiming();
  }
  state.counters["services"] = static_cast<double>(f.scan.Tunerequests.size());
  state.counters["added"] = static_cast<double>(report.tunerequests.added);
  state.counters["updated"] = static_cast<double>(report.tunerequests.updated);
  state.counters["per_service"] = benchmark::Counter(static_cast<double>(f.scan.Tunerequests.size()),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The numbering every merge ends with, alone: how much of a merge it is.
void BM_UpdateChannelNumbers(benchmark::State& state) {
  MergeFixture& f = MergeShared(static_cast<std::size_t>(state.range(0)));
  CRVChannelDatabase db = f.stored;
  for (auto _ : state) {
    if (db.UpdateChannelNumbers("DE") != 0) state.SkipWithError("numbering failed");
  }
  db.Modified = 0;
}

// Station ids as a database of many stations on several systems has them:
// most TV services carry a CNI or an 8/30 id that two to four services share.
void StationIds(CRVChannelDatabase& db) {
  std::mt19937 rng(3);
  const std::uint16_t stations = static_cast<std::uint16_t>(db.Tunerequests.size() / 3);
  for (auto& [key, t] : db.Tunerequests) {
    const auto station = static_cast<std::uint16_t>(rng() % stations);
    if (rng() % 100 < 60) t.IdVpsCni = static_cast<std::uint16_t>(0x0100 + station);
    if (rng() % 100 < 40) t.IdWst830Fmt1 = static_cast<std::uint16_t>(0x1000 + station);
    if (rng() % 100 < 10) t.IdWstX26 = rng() % 4 == 0 ? 0x3000 : static_cast<std::uint16_t>(0x4000 + station);
    if (rng() % 100 < 20) t.LumoID = 1 + station;
  }
}

struct StationFixture {
  CRVChannelDatabase db;
  std::string dir;
  std::string file;
  StationFixture() {
    GenerateDatabase(db, {10000, 2, true});
    StationIds(db);
    char tmpl[] = "/tmp/rvmaint-bench-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    dir = tmpl;
    file = dir + "/db.xml";
    if (db.SaveToFile(0, file.c_str()) != 0) std::abort();
    // The first load with checks repairs and rewrites; later loads find the
    // file as a database in use has it.
    CRVChannelDatabase repaired;
    if (repaired.LoadFromFile(file.c_str(), 1) != 0) std::abort();
  }
  ~StationFixture() { std::filesystem::remove_all(dir); }
};

StationFixture& StationShared() {
  static StationFixture fixture;
  return fixture;
}

template <int (CRVChannelDatabase::*Map)()>
void MapStationsWith(benchmark::State& state) {
  StationFixture& f = StationShared();
  int changed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CRVChannelDatabase db = f.db;
    state.ResumeTiming();
    changed = (db.*Map)();
    state.PauseTiming();
    db.Modified = 0;
    db = CRVChannelDatabase{};
    state.ResumeTiming();
  }
  state.counters["services"] = static_cast<double>(f.db.Tunerequests.size());
  state.counters["result"] = changed;
}

void BM_MapStationsIndexed(benchmark::State& state) { MapStationsWith<&CRVChannelDatabase::MapStations>(state); }
void BM_MapStationsEveryPair(benchmark::State& state) { MapStationsWith<&CRVChannelDatabase::MapStationsPlain>(state); }

void Load(benchmark::State& state, int checks) {
  StationFixture& f = StationShared();
  for (auto _ : state) {
    CRVChannelDatabase db;
    if (db.LoadFromFile(f.file.c_str(), checks) != 0) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(db.Tunerequests.size());
  }
}
void BM_LoadWithoutChecks(benchmark::State& state) { Load(state, 0); }
void BM_LoadWithChecks(benchmark::State& state) { Load(state, 1); }

BENCHMARK(BM_Merge)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateChannelNumbers)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapStationsIndexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapStationsEveryPair)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LoadWithoutChecks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadWithChecks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({
      {"Merge 10,000 / Merge 1,000 (10x services)", "BM_Merge/10000", "BM_Merge/1000", 12.0},
      {"Numbering 10,000 / numbering 1,000", "BM_UpdateChannelNumbers/10000", "BM_UpdateChannelNumbers/1000", 12.0},
      {"MapStations indexed / every pair, 10,000", "BM_MapStationsIndexed", "BM_MapStationsEveryPair/iterations:2",
       1.0},
      {"Load (XML) checks 1 / checks 0, 10,000", "BM_LoadWithChecks", "BM_LoadWithoutChecks", 1.3},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
