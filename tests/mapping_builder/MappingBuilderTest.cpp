// The whole road on both service ways: a database of real station codes is
// mapped, station ids land in the database and the map file, a second run
// extends nothing and counts a current guide as success.
#include "tests/mapping_builder/BuilderTestSupport.h"

#include <set>

using namespace buildertest;

namespace {

class MappingRoad : public BuilderTest {};
INSTANTIATE_TEST_SUITE_P(Ways, MappingRoad, ::testing::Values(servicetest::Way::Embedded, servicetest::Way::Network),
                         servicetest::WayName);

// The suite instantiation runs this test on both the embedded and the network way.
TEST_P(MappingRoad, RealCodesFindTheirStationsInDatabaseAndMap) {
  LogIn();
  const std::vector<StationFacts> stations = GuideStations();
  ASSERT_GT(stations.size(), 20u);
  CRVChannelDatabase db;
  StationChannelOptions options;
  options.services = 2 * stations.size() + 7;  // every station twice: analogue and digital feeds
  options.madeUpEvery = 9;
  options.externalEvery = 31;
  options.radioEvery = 37;
  const std::vector<StationChannel> channels = GenerateStationChannels(db, stations, options);
  ASSERT_EQ(options.services, channels.size());

  const std::string dbPath = m_home.Root() + "/ChannelDatabase.xml";
  db.FileName = dbPath;
  ClumoMapping mapping(&db);
  Recorder recorder;
  mapping.SetObserver(&recorder);
  std::vector<int> percents;
  // 99 is a sentinel, so the test sees the run overwrite it.
  std::uint32_t unmatched = 99;
  ASSERT_TRUE(mapping.CreateMappingTable(&unmatched, false, RecordPercent, &percents));

  std::map<LumoMatch, int> byMatch;
  std::set<std::string> madeUpNames;
  std::set<std::uint16_t> matchedStations;
  for (const StationChannel& c : channels) {
    const StationFacts& s = stations[c.station];
    const auto seen = recorder.seen.find(c.key);
    // Radio channels never reach the observer. Every other channel must be reported and still have
    // its tune request in the database.
    if (c.kind == StationChannelKind::Radio) {
      EXPECT_EQ(recorder.seen.end(), seen) << "radio is not in the TV list";
      continue;
    }
    ASSERT_NE(recorder.seen.end(), seen) << c.key;
    ++byMatch[seen->second.match];
    CRVTunerequest stored;
    ASSERT_EQ(0, db.GetTunerequest(c.key, &stored));
    // Each kind must come out of one path. Triple or signal codes match through the station
    // database, VPS alone through the guide's signal, and a name alone through the guide's name.
    // Made-up channels stay unmatched with LumoID 0, and external inputs are skipped.
    switch (c.kind) {
      case StationChannelKind::Triple:
      case StationChannelKind::SignalCodes:
        EXPECT_EQ(LumoMatch::StationDatabase, seen->second.match) << s.name;
        break;
      case StationChannelKind::VpsOnly:
        EXPECT_EQ(LumoMatch::ChannelGuideSignal, seen->second.match) << s.name;
        break;
      case StationChannelKind::NameOnly:
        EXPECT_EQ(LumoMatch::ChannelGuideName, seen->second.match) << s.name;
        break;
      case StationChannelKind::MadeUp:
        EXPECT_EQ(LumoMatch::Unmatched, seen->second.match) << stored.OriginalName.str();
        EXPECT_EQ(0u, stored.LumoID);
        madeUpNames.insert(stored.OriginalName.str());
        break;
      case StationChannelKind::ExternalInput:
        EXPECT_EQ(LumoMatch::SkippedExternalInput, seen->second.match);
        break;
      case StationChannelKind::Radio:
        break;
    }
    const bool fromStation = c.kind == StationChannelKind::Triple || c.kind == StationChannelKind::SignalCodes ||
                             c.kind == StationChannelKind::VpsOnly || c.kind == StationChannelKind::NameOnly;
    // For every matched kind, the observer's station and the database's LumoID must both equal the
    // station's own id.
    if (fromStation) {
      EXPECT_EQ(s.lumoId, seen->second.station) << s.name;
      EXPECT_EQ(s.lumoId, stored.LumoID) << s.name << ": the database holds the station id";
      matchedStations.insert(seen->second.station);
    }
  }
  // Each of the three matching paths is used at least once, and the unmatched count returned
  // equals what the observer saw.
  EXPECT_GT(byMatch[LumoMatch::StationDatabase], 0);
  EXPECT_GT(byMatch[LumoMatch::ChannelGuideSignal], 0);
  EXPECT_GT(byMatch[LumoMatch::ChannelGuideName], 0);
  EXPECT_EQ(static_cast<std::uint32_t>(byMatch[LumoMatch::Unmatched]), unmatched);
  const LumoMappingCounts& counts = mapping.LastRunCounts();
  EXPECT_EQ(unmatched, counts.Unmatched);
  EXPECT_EQ(static_cast<std::uint32_t>(byMatch[LumoMatch::SkippedExternalInput]), counts.Skipped);
  // Every checked channel is counted exactly once, as matched, unmatched or skipped.
  EXPECT_EQ(counts.Checked, counts.Matched + counts.Unmatched + counts.Skipped);
  ASSERT_FALSE(percents.empty());
  // Progress ends at 100 and never goes back.
  EXPECT_EQ(100, percents.back());
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

  // The file: one channel per station, every made-up name once, each receiver
  // channel under its station.
  ASSERT_TRUE(mapping.MapFileExists());
  const std::string path = mapping.GetMapFilePath();
  EXPECT_EQ(buildertest::MappingFolder() + "lumo_Channelmap.xml", path);
  CChannelMap map;
  ASSERT_TRUE(map.Open(path.c_str()));
  std::int32_t records = 0, unmatchedRecords = 0;
  ASSERT_TRUE(map.GetNbOfRecords(&records));
  ASSERT_TRUE(map.GetNbOfUnmatchedRecords(&unmatchedRecords));
  // The analogue and digital feeds of a station share one record, so records count distinct
  // stations. Unmatched records count distinct made-up names.
  EXPECT_EQ(static_cast<std::int32_t>(matchedStations.size()), records);
  EXPECT_EQ(static_cast<std::int32_t>(madeUpNames.size()), unmatchedRecords);
  for (const StationChannel& c : channels) {
    const auto seen = recorder.seen.find(c.key);
    // Unmatched and skipped channels carry station 0 and have no record to look up.
    if (seen == recorder.seen.end() || seen->second.station == 0) continue;
    CRVTunerequest tr;
    db.GetTunerequest(c.key, &tr);
    ChannelMapRecord record;
    // MakeMapRecord rebuilds the media key name and value from the stored tune request, so Get_ID
    // can look the channel up by them.
    ClumoMapping::MakeMapRecord(tr, &record);
    std::uint64_t id = 0;
    EXPECT_TRUE(map.Get_ID(&id, record.MediaKeyName.c_str(), record.MediaKeyValue.c_str()));
    EXPECT_EQ(seen->second.station, id);
  }
  map.Close();

  // The run ends with one save of the database in its own file.
  CRVChannelDatabase saved;
  // The database reloaded from dbPath must hold every tune request with the same LumoID, which
  // shows the run saved it.
  ASSERT_EQ(0, saved.LoadFromFile(dbPath.c_str(), 0));
  ASSERT_EQ(db.Tunerequests.size(), saved.Tunerequests.size());
  for (const auto& [key, t] : db.Tunerequests) EXPECT_EQ(t.LumoID, saved.Tunerequests.at(key).LumoID) << key;

  // Again: the guide is current (counts as success) and the map gains nothing.
  const std::string before = testsupport::ReadFile(path);
  // A second download reports the guide as current. A second run then leaves the map file byte for
  // byte the same and the unmatched count unchanged.
  EXPECT_EQ(RVEPG_INFO_CHANNELGUIDE_CURRENT, RVEPG_DownloadChannelguide(0));
  ASSERT_TRUE(mapping.CreateMappingTable(&unmatched, false, nullptr, nullptr));
  EXPECT_EQ(before, testsupport::ReadFile(path));
  EXPECT_EQ(static_cast<std::uint32_t>(byMatch[LumoMatch::Unmatched]), unmatched);
}

} // namespace
