// The builder's rules on the embedded service: batches and progress, the
// X/26 code 0x3000, skipped kinds and the summary lines, the failures.
#include "tests/mapping_builder/BuilderTestSupport.h"

#include "platform/files/Files.h"
#include "tests/channels_database/StoreTestSupport.h"

#include <atomic>

using namespace buildertest;
using namespace storetest;

namespace {

class MappingEdges : public BuilderTest {};
INSTANTIATE_TEST_SUITE_P(Ways, MappingEdges, ::testing::Values(servicetest::Way::Embedded), servicetest::WayName);

// Returns -1 when the map cannot be opened, which matches no expected count.
std::int32_t UnmatchedInFile(const std::string& path) {
  CChannelMap map;
  std::int32_t count = -1;
  if (map.Open(path.c_str())) map.GetNbOfUnmatchedRecords(&count);
  return count;
}

struct BatchWatch {
  std::string path;
  std::vector<int> percents;
  std::vector<std::int32_t> unmatchedInFile;  // before each channel
};

// Called at each progress step. For each step below 100 it records how many unmatched records the
// map file holds then, giving one entry before each channel.
void WatchBatches(void* context, std::uint16_t percent) {
  auto* watch = static_cast<BatchWatch*>(context);
  watch->percents.push_back(percent);
  if (percent != 100) watch->unmatchedInFile.push_back(UnmatchedInFile(watch->path));
}

TEST_P(MappingEdges, FourHundredFiftyChannelsGoInBatchesOf199With0To99Then100) {
  LogIn();
  CRVChannelDatabase db;
  StationChannelOptions options;
  options.services = 450;
  options.madeUpEvery = 1;  // all unmatched: the file's counter shows each batch
  GenerateStationChannels(db, GuideStations(), options);
  ClumoMapping mapping(&db);
  BatchWatch watch;
  watch.path = mapping.GetMapFilePath();
  std::uint32_t unmatched = 0;
  ASSERT_TRUE(mapping.CreateMappingTable(&unmatched, true, WatchBatches, &watch));
  EXPECT_EQ(450u, unmatched);

  std::vector<int> percents;
  // The percent before channel k is k*100/450 in integer division. k=4 gives 400/450 = 0, k=5
  // gives 1, and k=449 gives 44900/450 = 99. A final 100 follows the last channel.
  for (int k = 0; k < 450; ++k) percents.push_back(k * 100 / 450);
  percents.push_back(100);
  EXPECT_EQ(percents, watch.percents);
  EXPECT_EQ(0, watch.percents[4]);
  EXPECT_EQ(1, watch.percents[5]);
  EXPECT_EQ(99, watch.percents[449]);

  ASSERT_EQ(450u, watch.unmatchedInFile.size());
  for (std::size_t k = 0; k < 450; ++k) {
    // The file is saved after every 199 channels. Channels 0 to 198 see 0, 199 to 397 see 199, 398
    // to 449 see 398, and the last save brings the count to 450.
    const std::int32_t saved = k < 199 ? 0 : k < 398 ? 199 : 398;
    ASSERT_EQ(saved, watch.unmatchedInFile[k]) << "before channel " << k;
  }
  EXPECT_EQ(450, UnmatchedInFile(watch.path));
}

TEST_P(MappingEdges, X26Code0x3000CountsAsNone) {
  LogIn();
  CRVChannelDatabase db;
  const std::uint64_t space = AddSpace(db, RVDVR_MEDIATYPE_TV_ANALOG, 1);
  const std::uint64_t locator = AddLoc(db, RVDVR_MEDIATYPE_TV_ANALOG, 2, space, 471250, 0);
  CRVTunerequest orf = Service(RVDVR_MEDIATYPE_TV_ANALOG, 3, locator, "ORF eins");
  orf.IdVpsCni = 0x0AC1;
  // An X/26 code of 0x3000 counts as no code. The channel still matches through the station
  // database by its VPS CNI 0x0AC1, and the map stores X26 as 0 beside that CNI.
  orf.IdWstX26 = 0x3000;
  ASSERT_NE(RV_NO_KEY, AddService(db, orf));
  ClumoMapping mapping(&db);
  Recorder recorder;
  mapping.SetObserver(&recorder);
  std::uint32_t unmatched = 9;
  ASSERT_TRUE(mapping.CreateMappingTable(&unmatched, false, nullptr, nullptr));
  EXPECT_EQ(0u, unmatched);
  EXPECT_EQ(LumoMatch::StationDatabase, recorder.seen[3].match);
  EXPECT_EQ(201, recorder.seen[3].station);
  CChannelMap map;
  ASSERT_TRUE(map.Open(mapping.GetMapFilePath().c_str()));
  std::int64_t x26 = -1, vps = -1;
  EXPECT_TRUE(map.GetKey(201, "WST_X26", &x26));
  EXPECT_TRUE(map.GetKey(201, "VPS_CNI", &vps));
  EXPECT_EQ(0, x26);
  EXPECT_EQ(0x0AC1, vps);
}

TEST_P(MappingEdges, SkippedKindsAreCountedApartWhileTheTraceKeepsItsWording) {
  LogIn();
  CRVChannelDatabase db;
  const std::uint64_t sat = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1);
  const std::uint64_t satLoc = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, sat, 11494000, 1101);
  const std::uint64_t dab = AddSpace(db, RVDVR_MEDIATYPE_DAB_TDMB, 10);
  CRVLocator dabLoc(RVDVR_MEDIATYPE_DAB_TDMB);
  dabLoc.Key = 11;
  dabLoc.TuningspaceKey = dab;
  dabLoc.Params.Dab.CarrierFrequency = 223936;  // block 12C
  std::uint64_t dabLocKey = 0;
  ASSERT_EQ(0, db.AddLocator(&dabLoc, &dabLocKey));
  // Of the four services only Das Erste is expected to match. Nirgendwo stays unmatched, AV 1 is
  // an external input, and the DAB TV service has a skipped media type.
  CRVTunerequest erste = Service(RVDVR_MEDIATYPE_DVBS, 3, satLoc, "Das Erste", RV_SERVICE_TV_FTA, 28106);
  ASSERT_NE(RV_NO_KEY, AddService(db, erste));
  ASSERT_NE(RV_NO_KEY, AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 4, satLoc, "Nirgendwo", RV_SERVICE_TV_FTA, 9)));
  ASSERT_NE(RV_NO_KEY, AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 5, satLoc, "AV 1", RV_SERVICE_EXTERNAL_INPUT_1, 7)));
  CRVTunerequest dabTv(RVDVR_MEDIATYPE_DAB_TDMB);
  dabTv.Key = 6;
  dabTv.LocatorKey = dabLocKey;
  dabTv.Name = dabTv.OriginalName = "DAB Bild";
  dabTv.ServiceType = RV_SERVICE_TV;
  dabTv.Active = RV_ACTIVE_ENABLED;
  dabTv.SignalStrength = 50;
  std::uint64_t dabKey = 0;
  ASSERT_EQ(0, db.AddTunerequest(&dabTv, &dabKey));

  ClumoMapping mapping(&db);
  Recorder recorder;
  mapping.SetObserver(&recorder);
  maptest::TraceLines trace;
  std::uint32_t unmatched = 0;
  ASSERT_TRUE(mapping.CreateMappingTable(&unmatched, false, nullptr, nullptr));
  // All four services are checked: 1 matched, 1 unmatched and 2 skipped, as LastRunCounts reports.
  const int checked = 4;
  EXPECT_EQ(LumoMatch::StationDatabase, recorder.seen[3].match);
  EXPECT_EQ(LumoMatch::Unmatched, recorder.seen[4].match);
  EXPECT_EQ(LumoMatch::SkippedExternalInput, recorder.seen[5].match);
  EXPECT_EQ(LumoMatch::SkippedMediaType, recorder.seen[6].match);
  EXPECT_EQ(1u, unmatched);
  const LumoMappingCounts& counts = mapping.LastRunCounts();
  EXPECT_EQ((std::vector<std::uint32_t>{static_cast<std::uint32_t>(checked), 1, 1,
                                        static_cast<std::uint32_t>(checked - 2)}),
            (std::vector<std::uint32_t>{counts.Checked, counts.Matched, counts.Unmatched, counts.Skipped}));
  EXPECT_TRUE(trace.Has("Checked stations  : " + std::to_string(checked) + "\n"));
  // The trace line counts every checked service that is not unmatched as matched, here 4 - 1 = 3,
  // even though the counts keep the skipped two apart.
  EXPECT_TRUE(trace.Has("Matched stations  : " + std::to_string(checked - 1) + "\n"));
  EXPECT_TRUE(trace.Has("Unmatched stations: 1\n"));
  EXPECT_TRUE(trace.Has("'Das Erste' => Lumo ID: 1\n"));
  EXPECT_TRUE(trace.Has("channel 'Nirgendwo' not found in lumo database and lumo channelguide\n"));
  CChannelMap map;
  ASSERT_TRUE(map.Open(mapping.GetMapFilePath().c_str()));
  // Skipped services are not written among the map's unmatched channels.
  EXPECT_FALSE(map.GetUnmatchedChannelNodeByKey("Name", "AV 1"));
  EXPECT_FALSE(map.GetUnmatchedChannelNodeByKey("Name", "DAB Bild"));
}

TEST_P(MappingEdges, FailuresBeforeTheFirstBatch) {
  CRVChannelDatabase db;
  // A null database makes the run fail at once.
  ClumoMapping none(nullptr);
  std::uint32_t unmatched = 5;
  EXPECT_FALSE(none.CreateMappingTable(&unmatched, false, nullptr, nullptr));

  {
    maptest::TraceLines trace;
    ClumoMapping mapping(&db);
    // Without a login the channel guide download fails, and the run stops with a trace line before
    // any batch.
    EXPECT_FALSE(mapping.CreateMappingTable(&unmatched, false, nullptr, nullptr));  // not logged in
    EXPECT_TRUE(trace.Has("ClumoMapping::CreateMappingTable() - RVEPG_DownloadChannelguide() FAILED with "));
  }
  LogIn();
  const std::uint64_t space = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1);
  const std::uint64_t locator = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, space);
  // A database holding only a radio service yields no channel list. The run fails, sets unmatched
  // from 5 to 0, and writes an ERROR line to stderr plus two trace lines.
  ASSERT_NE(RV_NO_KEY, AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 3, locator, "Ö1", RV_SERVICE_RADIO_FTA)));
  ClumoMapping mapping(&db);
  maptest::TraceLines trace;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(mapping.CreateMappingTable(&unmatched, false, nullptr, nullptr));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(0u, unmatched);
  EXPECT_TRUE(testsupport::Has(err, "ERROR: could not get ChannelList\n"));
  EXPECT_TRUE(trace.Has("ClumoMapping::GetChannelList() Could not get ChannelList\n"));
  EXPECT_TRUE(trace.Has("ClumoMapping::CreateMappingTable() Could not get ChannelList\n"));
}

std::atomic<int> g_failSaves{0};
// The hook fails only the rename step of a write, and only while g_failSaves is positive.
bool FailRename(platform::files::WriteStep step) {
  return step == platform::files::WriteStep::Rename && g_failSaves.load() > 0;
}

TEST_P(MappingEdges, ABatchThatCannotBeSavedEndsTheRunAt100) {
  LogIn();
  CRVChannelDatabase db;
  StationChannelOptions options;
  options.services = 250;
  GenerateStationChannels(db, GuideStations(), options);
  ClumoMapping mapping(&db);
  std::vector<int> percents;
  maptest::TraceLines trace;
  // The empty map is written before; the first batch's save fails.
  ASSERT_TRUE(mapping.CreateMappingTable(nullptr, true, nullptr, nullptr));
  platform::files::SetWriteFaultHookForTesting(FailRename);
  g_failSaves = 1;
  const bool ok = mapping.CreateMappingTable(nullptr, false, RecordPercent, &percents);
  g_failSaves = 0;
  platform::files::SetWriteFaultHookForTesting(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(trace.Has("ClumoMapping::CreateMappingTable() - could not add channels to table\n"));
  // The first batch reports 199 steps and then its save fails. The run still reports 100 before
  // returning false.
  ASSERT_EQ(200u, percents.size());  // 199 channels, then 100
  EXPECT_EQ(100, percents.back());
}

TEST_P(MappingEdges, CreateNewReplacesTheMapAndInitMakesTheFolders) {
  LogIn();
  CRVChannelDatabase db;
  StationChannelOptions options;
  options.services = 5;
  options.madeUpEvery = 0;
  GenerateStationChannels(db, GuideStations(), options);
  ClumoMapping mapping(&db);
  // Constructing the mapping already creates the storage folder, before any map file exists.
  EXPECT_TRUE(platform::files::Exists(buildertest::MappingFolder() + "storage"));
  EXPECT_FALSE(mapping.MapFileExists());
  ASSERT_TRUE(mapping.CreateMappingTable(nullptr, false, nullptr, nullptr));
  CChannelMap map;
  ASSERT_TRUE(map.Open(mapping.GetMapFilePath().c_str()));
  const ChannelMapRecord extra = maptest::Record(4242, "Extra", "DVB-S_KEY", 99999);
  ASSERT_TRUE(map.AddChannels(&extra, 1));
  map.Close();
  // A run without createNew extends the existing file, so the extra record 4242 survives.
  ASSERT_TRUE(mapping.CreateMappingTable(nullptr, false, nullptr, nullptr));
  ASSERT_TRUE(map.Open(mapping.GetMapFilePath().c_str()));
  EXPECT_TRUE(map.GetChannelNode(4242)) << "an existing map is extended";
  map.Close();
  // createNew starts a new file: the extra record is gone and only the 5 generated stations
  // remain.
  ASSERT_TRUE(mapping.CreateMappingTable(nullptr, true, nullptr, nullptr));
  ASSERT_TRUE(map.Open(mapping.GetMapFilePath().c_str()));
  EXPECT_FALSE(map.GetChannelNode(4242)) << "createNew starts over";
  std::int32_t records = 0;
  EXPECT_TRUE(map.GetNbOfRecords(&records));
  EXPECT_EQ(5, records);
}

TEST(MakeMapRecord, FieldsFollowTheMediaType) {
  struct Case {
    std::int32_t media;
    const char* keyName;
    bool codes, triple;
  };
  const Case cases[] = {{RVDVR_MEDIATYPE_TV_ANALOG, "analogTV_KEY", true, false},
                        {RVDVR_MEDIATYPE_DVBC, "DVB-C_KEY", false, true},
                        {RVDVR_MEDIATYPE_DVBS, "DVB-S_KEY", false, true},
                        {RVDVR_MEDIATYPE_DVBT, "DVB-T_KEY", false, true},
                        {RVDVR_MEDIATYPE_DAB_TDMB, "unknown_KEY", false, false},
                        {RVDVR_MEDIATYPE_STREAMING, "unknown_KEY", false, false}};
  for (const Case& c : cases) {
    CRVTunerequest t(c.media);
    // The key one below the 64-bit maximum checks that the media key value is written in full as
    // an unsigned decimal.
    t.Key = 18446744073709551614ull;
    t.LumoID = 77;
    // A 70-character name is cut to 63 in the record.
    t.OriginalName = std::string(70, 'x');
    t.IdVpsCni = 1;
    t.IdWst830Fmt1 = 2;
    t.IdWst830Fmt2 = 3;
    t.IdWstX26 = 4;
    t.ONID = 1;
    t.SID = 28106;
    t.TSID = 1101;
    ChannelMapRecord r;
    // OnidSidTsid is preset to 5, so a type without a triple must reset it to 0 and a type with
    // one must overwrite it.
    r.OnidSidTsid = 5;
    ClumoMapping::MakeMapRecord(t, &r);
    EXPECT_EQ(77u, r.Id);
    EXPECT_EQ(std::string(63, 'x'), r.Name.str());
    EXPECT_EQ(1, r.VpsCni) << "VPS for every media type";
    EXPECT_EQ(c.codes ? 2 : 0, r.Wst830Fmt1) << c.keyName;
    EXPECT_EQ(c.codes ? 4 : 0, r.WstX26) << c.keyName;
    // 0x00016DCA044D packs ONID 1, SID 28106 (0x6DCA) and TSID 1101 (0x044D) in 16 bits each. Only
    // cable, satellite and terrestrial get it. Only analogue TV keeps the WST format-1 and X/26
    // codes, while VPS is kept for every type.
    EXPECT_EQ(c.triple ? 0x00016DCA044Dull : 0ull, r.OnidSidTsid) << c.keyName;
    EXPECT_EQ(c.keyName, r.MediaKeyName.str());
    EXPECT_EQ("18446744073709551614", r.MediaKeyValue.str());
  }
}

} // namespace
