// Mapping 1,000 and 10,000 channels of real station codes through the embedded
// service, against the same run's floor: the service look-ups of every channel
// made directly, plus one save per batch of a map document of the size the map
// has after that batch. The database's own save at the end is left out of both
// (the database has no file name).
#include "bench/common/RatioReporter.h"
#include "epgservice/RedIviRe.h"
#include "mapping/CChannelMap.h"
#include "mapping/ClumoMapping.h"
#include "platform/folders/Folders.h"
#include "settings/ProxyAndFolders.h"
#include "support/text/Text.h"
#include "tests/epgservice/LumoSettingsMaker.h"
#include "tools/channel-generator/StationChannels.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Temporary home for the embedded service, made once: XDG folders and the service store live under
// root, an account is created and logged in, and the channel guide is downloaded. ok is true only
// when every step succeeded.
struct Home {
  std::string root;
  bool ok = false;
  Home() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-mapping-bench-XXXXXX").string();
    // mkdtemp fills the XXXXXX in place; on failure root stays empty and ok stays false, so the
    // destructor removes nothing.
    if (mkdtemp(pattern.data()) == nullptr) return;
    root = pattern;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      std::filesystem::create_directories(root + "/" + name);
      setenv(name, (root + "/" + name).c_str(), 1);
    }
    setenv("LUMO_SERVICE_STORE", (root + "/service.sqlite").c_str(), 1);
    setenv("LUMO_PASSWORD_ITERATIONS", "1000", 1);
    // No service URL is inherited from the environment of the run.
    unsetenv("LUMO_SERVICE_URL");
    std::string folder;
    GetSettingsFolder(folder, false, true);
    const LUMO_SETTINGS account = servicetest::MakeSettings("bench", "secret-1", "b@mail.example", "at.lumo.example");
    ok = RVEPG_CreateLumoAccount(account, RVEPG_DEFAULT_ACCOUNT_KEY) == RVEPG_OK;
    const std::uint32_t login = RVEPG_LoginLumo(textutil::Utf8ToUtf16(folder + "/lumo/").c_str(), account);
    // A login that finds the session already open counts as success.
    ok = ok && (login == RVEPG_OK || login == RVEPG_ERR_ALREADY_LOGGED_IN);
    const std::uint32_t guide = RVEPG_DownloadChannelguide(0);
    // A guide that is already current counts as success too.
    ok = ok && (guide == RVEPG_OK || guide == RVEPG_INFO_CHANNELGUIDE_CURRENT);
  }
  ~Home() {
    RVEPG_CloseLumo();
    // The service is closed first, and errors of the removal are ignored.
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
};

Home& SharedHome() {
  static Home home;
  return home;
}

// One size: the database, its channels as the mapping reads them, and the map
// documents after each batch of a real run (parsed, ready to be saved).
struct Case {
  CRVChannelDatabase db;
  std::vector<CRVTunerequest> channels;
  // One parsed map document per saved batch, with the final map last.
  std::vector<RVXmlDocument> batchMaps;
  bool ok = false;
};

// Called back by CreateMappingTable; context holds the Case and a count of calls. A snapshot of
// the map file is kept at each positive multiple of kBatchRecords calls, taken before the count is
// raised, so the first call takes none.
void KeepMapAfterBatch(void* context, std::uint16_t) {
  auto* c = static_cast<std::pair<Case*, std::size_t>*>(context);
  // Before channel 199 * k the map holds k batches.
  if (c->second > 0 && c->second % ClumoMapping::kBatchRecords == 0) {
    CChannelMap map;
    // Built without a database, only for the map file's path.
    ClumoMapping path(nullptr);
    if (map.Open(path.GetMapFilePath().c_str())) c->first->batchMaps.push_back(map.Root().Document());
  }
  ++c->second;
}

Case& SharedCase(std::size_t services) {
  // One case per service count; std::map keeps references to its elements valid when others are
  // added.
  static std::map<std::size_t, Case> cases;
  Case& c = cases[services];
  // Built on first request; a case already built, or a home that failed, is returned as it is. Any
  // early return below leaves ok false, and the benchmarks then skip.
  if (c.ok || !SharedHome().ok) return c;
  std::vector<StationFacts> stations;
  std::string error;
  // Station facts of AT and DE, read from the file beside the program.
  if (!ReadStationFacts(platform::folders::ExecutableFolder() + "/service/stations.xml", {"AT", "DE"}, stations,
                        error)) {
    return c;
  }
  StationChannelOptions options;
  options.services = services;
  options.madeUpEvery = 10;
  GenerateStationChannels(c.db, stations, options);
  CRVChannellist list;
  ClumoMapping mapping(&c.db);
  if (!mapping.GetChannelList(&list)) return c;
  for (const CRVChannel& channel : list.Channels) {
    CRVTunerequest t;
    c.db.GetTunerequest(channel.Key, &t);
    c.channels.push_back(t);
  }
  // The run works on a copy, so c.db stays as generated for BM_CreateMappingTable.
  CRVChannelDatabase copy = c.db;
  ClumoMapping run(&copy);
  std::pair<Case*, std::size_t> context{&c, 0};
  if (!run.CreateMappingTable(nullptr, true, KeepMapAfterBatch, &context)) return c;
  CChannelMap last;
  // The final map is appended after the callbacks' snapshots.
  if (!last.Open(run.GetMapFilePath().c_str())) return c;
  c.batchMaps.push_back(last.Root().Document());
  c.ok = true;
  return c;
}

// The calls the mapping makes for one channel, in its order.
void LookUp(const CRVTunerequest& t) {
  std::uint16_t station = 0;
  std::uint32_t result = 1;
  if (t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) {
    // An X/26 id of 0x3000 is passed as 0.
    const std::uint16_t x26 = t.IdWstX26 == 0x3000 ? 0 : t.IdWstX26;
    // Tried first with the last argument 1, then once more with 0 when that fails.
    result = RVEPG_GetLumoID_by_VBI_Params(t.IdVpsCni, t.IdWst830Fmt1, t.IdWst830Fmt2, x26, &station, 1);
    if (result != 0) result = RVEPG_GetLumoID_by_VBI_Params(t.IdVpsCni, t.IdWst830Fmt1, t.IdWst830Fmt2, x26, &station, 0);
  } else {
    result = RVEPG_GetLumoID_by_DVB_Params(t.ONID, t.SID, t.TSID, &station);
    // Digital services fall back to the CNI alone when the DVB ids find nothing.
    if (result != 0) result = RVEPG_GetLumoID_by_VBI_Params(t.IdVpsCni, 0, 0, 0, &station, 0);
  }
  // Any failed result discards the station, and the station name is the last resort.
  if (result != 0) station = 0;
  if (station == 0) station = RVEPG_CG_GetLumoID_by_Stationname(textutil::Utf8ToUtf16(t.OriginalName.str()).c_str());
  // The normalised station is fetched only for a found id.
  if (station != 0) benchmark::DoNotOptimize(RVEPG_GetNormalisedStationByLumoId(station));
  benchmark::DoNotOptimize(station);
}

// Every save overwrites this one file.
std::string FloorMapPath() { return SharedHome().root + "/floor_map.xml"; }

void BM_ServiceLookups(benchmark::State& state) {
  Case& c = SharedCase(static_cast<std::size_t>(state.range(0)));
  // SkipWithError before the loop keeps the loop from running.
  if (!c.ok) state.SkipWithError("no fixture");
  for (auto _ : state) {
    for (const CRVTunerequest& t : c.channels) LookUp(t);
  }
}

void BM_MapSaves(benchmark::State& state) {
  Case& c = SharedCase(static_cast<std::size_t>(state.range(0)));
  if (!c.ok) state.SkipWithError("no fixture");
  for (auto _ : state) {
    for (const RVXmlDocument& doc : c.batchMaps) CRVXml::SaveXmlFile(doc, FloorMapPath().c_str());
  }
  state.counters["batches"] = static_cast<double>(c.batchMaps.size());
}

// Look-ups and saves interleaved as in a run: the next kBatchRecords channels, then that batch's
// map. If kBatchRecords were 400, 1,000 channels would be looked up as 0-399, 400-799 and 800-999,
// each range before its save; min stops at the last channel, so any later document is saved with
// no look-ups.
void BM_Floor(benchmark::State& state) {
  Case& c = SharedCase(static_cast<std::size_t>(state.range(0)));
  if (!c.ok) state.SkipWithError("no fixture");
  for (auto _ : state) {
    std::size_t done = 0;
    for (const RVXmlDocument& doc : c.batchMaps) {
      const std::size_t end = std::min(c.channels.size(), done + ClumoMapping::kBatchRecords);
      for (; done < end; ++done) LookUp(c.channels[done]);
      CRVXml::SaveXmlFile(doc, FloorMapPath().c_str());
    }
  }
}

void BM_CreateMappingTable(benchmark::State& state) {
  Case& c = SharedCase(static_cast<std::size_t>(state.range(0)));
  if (!c.ok) state.SkipWithError("no fixture");
  for (auto _ : state) {
    // Copying and freeing the database are not the mapping's work.
    state.PauseTiming();
    auto db = std::make_unique<CRVChannelDatabase>(c.db);
    db->FileName = "";
    state.ResumeTiming();
    ClumoMapping mapping(db.get());
    std::uint32_t unmatched = 0;
    if (!mapping.CreateMappingTable(&unmatched, true, nullptr, nullptr)) {
      state.SkipWithError("mapping failed");
      break;
    }
    // Set in each round; the last round's count is the one reported.
    state.counters["unmatched"] = unmatched;
    state.PauseTiming();
    db->Modified = 0;
    db.reset();
    state.ResumeTiming();
  }
  state.counters["channels"] = static_cast<double>(c.channels.size());
}

BENCHMARK(BM_ServiceLookups)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSaves)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateMappingTable)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Each row prints measured over baseline from this run, with its target.
  benchsupport::RatioReporter reporter({
      {"CreateMappingTable 1,000 / floor", "BM_CreateMappingTable/1000", "BM_Floor/1000", 2.0},
      {"CreateMappingTable 10,000 / floor", "BM_CreateMappingTable/10000", "BM_Floor/10000", 2.0},
      {"CreateMappingTable 10,000 / 1,000", "BM_CreateMappingTable/10000", "BM_CreateMappingTable/1000", 10.0},
      {"Floor 10,000 / 1,000", "BM_Floor/10000", "BM_Floor/1000", 10.0},
  });
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
