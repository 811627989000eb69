// The broadcaster ids of a channel database's services, found by satellite name,
// provider and country as the database's update does: 10,000 look-ups against
// 10,000 finds of the same names in a plain hash map.
#include "bench/common/RatioReporter.h"
#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"
#include "support/broadcaster/UOptikBroadcasterID.h"

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Query count per round; both benchmarks walk the same list, so their times compare call for call.
constexpr int kLookups = 10000;

struct Query {
  std::string name;
  std::string provider;
  std::uint64_t dvb;
};

// Names and providers of the built-in table, one in eight unknown.
const std::vector<Query>& Queries() {
  // Built once on first use and shared by both benchmarks; the fixed seed 42 gives the same
  // queries in every run. Only records with a satellite name are drawn, and an empty table makes
  // every query unknown.
  static const std::vector<Query> queries = [] {
    const auto table = CMoxBroadcasterAndSortingTables::Instance().GetBroadcasterTable();
    std::vector<const BroadcasterRecord*> named;
    for (const BroadcasterRecord& r : table->Records()) {
      if (!r.satName.empty()) named.push_back(&r);
    }
    std::mt19937 random(42);
    std::vector<Query> q;
    for (int i = 0; i < kLookups; ++i) {
      // random() is called first, so it advances the generator even when named is empty. Unknown
      // names run from "Unknown 0" to "Unknown 499", with provider "Nobody" and dvb 0.
      if (random() % 8 == 0 || named.empty()) {
        q.push_back({"Unknown " + std::to_string(random() % 500), "Nobody", 0});
      } else {
        const BroadcasterRecord& r = *named[random() % named.size()];
        q.push_back({r.satName, r.satProvider, DvbIdOf(r)});
      }
    }
    return q;
  }();
  return queries;
}

void BM_SatNameLookup(benchmark::State& state) {
  const std::vector<Query>& queries = Queries();
  CMoxBroadcasterAndSortingTables& tables = CMoxBroadcasterAndSortingTables::Instance();
  for (auto _ : state) {
    unsigned found = 0;
    for (const Query& q : queries) {
      // The look-up takes the dvb id by pointer, so a local copy keeps the shared query unchanged
      // for later rounds.
      std::uint64_t dvb = q.dvb;
      found += UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(tables.CurrentTable(), q.name, q.provider,
                                                                        true, false, "DE", &dvb);
    }
    // Summing the results and handing the sum over here keeps the look-ups from being optimized
    // away.
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_SatNameLookup);

void BM_HashMapFind(benchmark::State& state) {
  const std::vector<Query>& queries = Queries();
  // Filled outside the timed loop; emplace keeps the first id of a repeated satellite name.
  std::unordered_map<std::string, std::uint16_t> map;
  for (const BroadcasterRecord& r : CMoxBroadcasterAndSortingTables::Instance().GetBroadcasterTable()->Records()) {
    if (!r.satName.empty()) map.emplace(r.satName, r.id);
  }
  for (auto _ : state) {
    unsigned found = 0;
    for (const Query& q : queries) {
      const auto it = map.find(q.name);
      // A miss adds 0, a hit adds the record's id.
      found += it == map.end() ? 0 : it->second;
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_HashMapFind);

} // namespace

int main(int argc, char** argv) {
  // The built-in table, whatever lies beside the program.
  CMoxBroadcasterAndSortingTables::Instance().SetResourcesFolder("/nonexistent");
  benchmark::Initialize(&argc, argv);
  benchsupport::RatioReporter reporter({
      {"satellite-name look-up / hash map find", "BM_SatNameLookup", "BM_HashMapFind", 3.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
