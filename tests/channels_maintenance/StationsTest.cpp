// Station ids: the X/26 repair, sharing ids between the services of one
// station (against the plain comparison of every pair), the station table,
// and the checks after a load.
#include "channels/database/CRVChannelDatabase.h"
#include "tests/channels_database/StoreTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/settings_paths/TraceCapture.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <regex>

using namespace storetest;
namespace fs = std::filesystem;

namespace {

// An analogue and a DVB-T service; each test sets their ids.
struct TwoServices {
  CRVChannelDatabase db;
  // The analogue service is key 10 under locator 2. The DVB-T service is key 20 under locator 4,
  // with triple ONID 8468, TSID 769 and SID 16385. The tests check which of these values reach the
  // analogue service.
  TwoServices(const char* analogName, const char* digitalName) {
    AddSpace(db, RVDVR_MEDIATYPE_TV_ANALOG, 1);
    AddLoc(db, RVDVR_MEDIATYPE_TV_ANALOG, 2, 1, 471250);
    AddSpace(db, RVDVR_MEDIATYPE_DVBT, 3);
    AddLoc(db, RVDVR_MEDIATYPE_DVBT, 4, 3, 538000);
    AddService(db, Service(RVDVR_MEDIATYPE_TV_ANALOG, 10, 2, analogName));
    CRVTunerequest t = Service(RVDVR_MEDIATYPE_DVBT, 20, 4, digitalName);
    t.ONID = 8468;
    t.TSID = 769;
    t.SID = 16385;
    AddService(db, t);
  }
  // Both accessors return references into Tunerequests, so the tests change the stored records
  // directly; at throws if the key is absent.
  CRVTunerequest& Analog() { return db.Tunerequests.at(10); }
  CRVTunerequest& Digital() { return db.Tunerequests.at(20); }
};

TEST(Stations, CheckStationIdsRepairsX26Once) {
  TwoServices s("MDR", "MDR");
  // With no ids set there is nothing to repair, so RVCH_UNCHANGED.
  EXPECT_EQ(s.db.CheckStationIds(), RVCH_UNCHANGED);
  // Only the X/26 value 0x3000 is cleared, and only on the service that holds it; 0x3001 stays.
  s.Digital().IdWstX26 = 0x3000;
  s.Analog().IdWstX26 = 0x3001;
  // TraceCapture collects the channel-database trace, so the repair message can be checked.
  TraceCapture trace(RVDEBUG_CTX_CHANNELDB);
  ASSERT_EQ(s.db.CheckStationIds(), 0);
  EXPECT_EQ(s.Digital().IdWstX26, 0);
  EXPECT_EQ(s.Analog().IdWstX26, 0x3001);
  EXPECT_TRUE(trace.Contains("Replaced WST X/26 0x3000 for MDR"));
  // A second run finds nothing left, so the repair happens once.
  EXPECT_EQ(s.db.CheckStationIds(), RVCH_UNCHANGED);
}

// The analogue service with a VPS CNI and no DVB triple, the DVB-T service of
// the same station with the same CNI.
TEST(Stations, AnalogueAndDvbTShareIds) {
  TwoServices s("MDR", "MDR");
  s.Analog().IdVpsCni = 0x0DC1;
  s.Analog().ONID = s.Analog().SID = s.Analog().TSID = 0;
  s.Digital().IdVpsCni = 0x0DC1;
  s.Digital().LumoID = 4711;
  s.Digital().IdWst830Fmt1 = 0x1DC1;
  // The shared CNI links the two services. The analogue one takes the DVB-T service's LumoID, 8/30
  // format 1 id and whole triple, while the DVB-T triple stays as it was.
  ASSERT_EQ(s.db.MapStations(), 0);
  EXPECT_EQ(s.Analog().LumoID, 4711u);
  EXPECT_EQ(s.Analog().IdWst830Fmt1, 0x1DC1);
  EXPECT_EQ(s.Analog().ONID, 8468);
  EXPECT_EQ(s.Analog().SID, 16385);
  EXPECT_EQ(s.Analog().TSID, 769);
  EXPECT_EQ(s.Digital().ONID, 8468);
  EXPECT_EQ(s.db.Modified, 1);
  // Nothing left to share.
  EXPECT_EQ(s.db.MapStations(), RVCH_UNCHANGED);
  s.db.Modified = 0;
}

// The analogue triple is replaced only when the services are linked and their names are alike or
// aliases. The LumoID goes over whenever they are linked and the analogue one has none; a link
// through X/26 0x3000 links nothing.
TEST(Stations, WhenIdsAreNotShared) {
  struct Case {
    const char* what;
    const char* analogName;
    const char* digitalName;
    std::function<void(CRVTunerequest& analog, CRVTunerequest& digital)> set;
    bool analogTakesTriple;
    bool shared;  // the LumoID went over
  };
  const std::vector<Case> cases = {
      {"both with a station id", "ARD", "ARD",
       [](auto& a, auto& d) { a.IdVpsCni = d.IdVpsCni = 0x0DC1; a.LumoID = 1; d.LumoID = 2; }, false, false},
      {"X/26 0x3000 identifies nothing", "ARD", "ARD",
       [](auto& a, auto& d) { a.IdWstX26 = d.IdWstX26 = 0x3000; d.LumoID = 2; }, false, false},
      {"X/26 identifies", "ARD", "ARD", [](auto& a, auto& d) { a.IdWstX26 = d.IdWstX26 = 0x3301; d.LumoID = 2; }, true,
       true},
      {"both triples, names alike", "Das Erste", "DasErste",
       [](auto& a, auto& d) { a.IdVpsCni = d.IdVpsCni = 0x0DC1; d.LumoID = 2; }, true, true},
      {"both triples, alias", "Pro 7", "ProSieben", [](auto& a, auto& d) { a.IdVpsCni = d.IdVpsCni = 0x0DC1; d.LumoID = 2; },
       true, true},
      {"both triples, other names", "ZDF", "ARD", [](auto& a, auto& d) { a.IdVpsCni = d.IdVpsCni = 0x0DC1; d.LumoID = 2; },
       false, true},
  };
  for (const Case& c : cases) {
    TwoServices s(c.analogName, c.digitalName);
    s.Analog().ONID = 1;  // an analogue service with a triple of its own
    s.Analog().SID = 2;
    s.Analog().TSID = 3;
    c.set(s.Analog(), s.Digital());
    // Read after set, so the check compares against whatever LumoID the case gave the analogue
    // service, 1 or 0.
    const std::uint64_t analogLumo = s.Analog().LumoID;
    s.db.MapStations();
    EXPECT_EQ(s.Analog().ONID, c.analogTakesTriple ? 8468 : 1) << c.what;
    EXPECT_EQ(s.Digital().ONID, 8468) << c.what;
    EXPECT_EQ(s.Analog().LumoID, c.shared ? 2u : analogLumo) << c.what;
    s.db.Modified = 0;
  }
}

// A links to C only through B: A takes B's 8/30 id, which C shares.
TEST(Stations, IdsGainedOnTheWayLinkFurtherServices) {
  CRVChannelDatabase db;
  AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, 1);
  // Each service gets its key as name suffix and as last Service argument, so only the ids given
  // here link them.
  auto add = [&](std::uint64_t key, std::uint16_t cni, std::uint16_t fmt1, std::uint64_t lumo) {
    CRVTunerequest t = Service(RVDVR_MEDIATYPE_DVBS, key, 2, "S" + std::to_string(key), RV_SERVICE_TV_FTA,
                               static_cast<std::uint16_t>(key));
    t.IdVpsCni = cni;
    t.IdWst830Fmt1 = fmt1;
    t.LumoID = lumo;
    AddService(db, t);
  };
  // Services 10 and 20 share the CNI, and 20 and 30 share the 8/30 id. Service 30 reaches LumoID
  // 77 and CNI 0x0DC1 only through 20, and both MapStations and MapStationsPlain must carry them
  // that far.
  add(10, 0x0DC1, 0, 77);
  add(20, 0x0DC1, 0x1234, 0);
  add(30, 0, 0x1234, 0);
  // plain is copied before mapping, so both methods start from the same records.
  CRVChannelDatabase plain = db;
  ASSERT_EQ(db.MapStations(), 0);
  ASSERT_EQ(plain.MapStationsPlain(), 0);
  for (std::uint64_t key : {10, 20, 30}) {
    EXPECT_EQ(db.Tunerequests.at(key).LumoID, 77u) << key;
    EXPECT_EQ(db.Tunerequests.at(key).IdVpsCni, 0x0DC1) << key;
    EXPECT_EQ(db.Tunerequests.at(key).IdWst830Fmt1, 0x1234) << key;
    EXPECT_EQ(plain.Tunerequests.at(key).LumoID, 77u) << key;
  }
  db.Modified = plain.Modified = 0;
}

// Generated databases whose services draw their ids from small pools, so that
// many share ids, some conflict and chains form.
void ScatterIds(CRVChannelDatabase& db, std::uint32_t seed) {
  // The draws come in a fixed order per service, so one seed always scatters the same ids, which
  // the rebuild of original in the test below needs.
  std::mt19937 rng(seed);
  // pick returns base plus a value below pool with a chance of percent in 100, else 0. For
  // example, pick(30, 40, 0x1000) gives 0x1000 to 0x1027 for about 30% of services, so the small
  // pools make many services share ids.
  auto pick = [&](int percent, int pool, std::uint16_t base) -> std::uint16_t {
    return static_cast<int>(rng() % 100) < percent ? static_cast<std::uint16_t>(base + rng() % pool) : 0;
  };
  for (auto& [key, t] : db.Tunerequests) {
    t.IdWst830Fmt1 = pick(30, 40, 0x1000);
    t.IdWst830Fmt2 = pick(15, 30, 0x2000);
    // One service in twenty gets X/26 0x3000, the value CheckStationIds clears; the others draw
    // from values starting at 0x3001.
    t.IdWstX26 = rng() % 20 == 0 ? 0x3000 : pick(15, 30, 0x3001);
    t.IdVpsCni = pick(40, 60, 0x0D00);
    // One service in six gets a LumoID from 1 to 50, so linked services can hold differing
    // LumoIDs.
    t.LumoID = rng() % 6 == 0 ? 1 + rng() % 50 : 0;
    // Analogue services, and one other service in ten, lose their triple, so they can take one
    // over.
    if (t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG || rng() % 10 == 0) t.ONID = t.SID = t.TSID = 0;
  }
}

TEST(Stations, IndexedMapStationsEqualsEveryPair) {
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    CRVChannelDatabase db;
    GenerateDatabase(db, {seed <= 3 ? 400u : 1200u, seed, true});
    ScatterIds(db, seed);
    // plain is copied after scattering, so both methods start from identical records.
    CRVChannelDatabase plain = db;
    const int indexedResult = db.MapStations();
    const int plainResult = plain.MapStationsPlain();
    EXPECT_EQ(indexedResult, plainResult) << seed;
    EXPECT_EQ(indexedResult, 0) << seed;
    std::size_t differing = 0;
    std::size_t changed = 0;
    // original is rebuilt with the same arguments and seed to give the records as they were before
    // mapping.
    CRVChannelDatabase original;
    GenerateDatabase(original, {seed <= 3 ? 400u : 1200u, seed, true});
    ScatterIds(original, seed);
    for (const auto& [key, t] : db.Tunerequests) {
      const CRVTunerequest& p = plain.Tunerequests.at(key);
      // Every id the mapping may touch is compared, including BroadcasterId.
      const bool same = t.LumoID == p.LumoID && t.IdWst830Fmt1 == p.IdWst830Fmt1 && t.IdWst830Fmt2 == p.IdWst830Fmt2 &&
                        t.IdWstX26 == p.IdWstX26 && t.IdVpsCni == p.IdVpsCni && t.ONID == p.ONID && t.SID == p.SID &&
                        t.TSID == p.TSID && t.BroadcasterId == p.BroadcasterId;
      differing += same ? 0 : 1;
      const CRVTunerequest& o = original.Tunerequests.at(key);
      changed += (o.LumoID != t.LumoID || o.IdVpsCni != t.IdVpsCni || o.IdWst830Fmt1 != t.IdWst830Fmt1) ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << seed;
    // The databases give the comparison something to do.
    EXPECT_GT(changed, db.Tunerequests.size() / 4) << seed;
    db.Modified = plain.Modified = 0;
  }
}

TEST(Stations, StationTableLines) {
  // Only the DVB-T service gets a CNI and a LumoID. The table row is checked for it, and the
  // summary is expected to count 1 of 2 services.
  TwoServices s("MDR", "MDR Sachsen");
  s.Digital().IdVpsCni = 0x0DC1;
  s.Digital().LumoID = 4711;
  s.Digital().SignalStrength = 77;
  TraceCapture trace(RVDEBUG_CTX_CHANNELDB);
  s.db.WriteStationLog();
  const std::string text = trace.Text();
  EXPECT_TRUE(testsupport::Has(text, std::string(140, '-') + "\n"));
  EXPECT_TRUE(testsupport::Has(text, "Date     ;User           ;Channel             ;MediaType ;ServiceType ;"
                                     "SignalStrength ;ONID  ;SID   ;TID   ;LUMO   ;WST F1 ;WST F2 ;WSTX26 ;VPSCNI\n"));
  // The date and the 15-character user column vary, so the regex accepts any digits and any 15
  // characters there. The other columns have fixed widths, with ids in four-digit hex.
  const std::regex row(R"(\d\d/\d\d/\d\d ;.{15};MDR Sachsen         ;        6 ;          2 ;            77 /  8468 ;)"
                       R"(16385 ;  769 /   4711 ;0x0000 ;0x0000 ;0x0000 ;0x0DC1\n)");
  EXPECT_TRUE(std::regex_search(text, row)) << text;
  EXPECT_TRUE(testsupport::Has(text, "Found WST Id for 1 of 2 services\n"));
}

class LoadWithChecks : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp replaces the X's with a unique name and creates the directory; TearDown removes it
    // with everything written into it.
    char tmpl[] = "/tmp/lumo_maint_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string m_dir;
};

TEST_F(LoadWithChecks, RewritesOnlyWhenSomethingWasRepaired) {
  const std::string xml = m_dir + "/db.xml";
  {
    TwoServices s("MDR", "MDR");
    s.Digital().IdVpsCni = 0x0DC1;
    ASSERT_EQ(s.db.SaveToFile(0, xml.c_str()), 0);
  }
  // The bytes of the saved file, to see whether loading with checks rewrites it.
  const std::string before = testsupport::ReadFile(xml);
  {
    CRVChannelDatabase db;
    // Loading with checks on (second argument 1) finds nothing to repair here, so the file must
    // stay byte for byte the same.
    ASSERT_EQ(db.LoadFromFile(xml.c_str(), 1), 0);
    EXPECT_EQ(db.Tunerequests.size(), 2u);
  }
  EXPECT_EQ(testsupport::ReadFile(xml), before);

  struct Case {
    const char* what;
    std::function<void(TwoServices&)> damage;
    std::function<void(const CRVChannelDatabase&)> check;
  };
  const std::vector<Case> cases = {
      {"X/26 0x3000", [](TwoServices& s) { s.Digital().IdWstX26 = 0x3000; },
       [](const CRVChannelDatabase& db) { EXPECT_EQ(db.Tunerequests.at(20).IdWstX26, 0); }},
      {"ids to share", [](TwoServices& s) { s.Analog().IdVpsCni = s.Digital().IdVpsCni = 0x0DC1; s.Digital().LumoID = 9; },
       [](const CRVChannelDatabase& db) { EXPECT_EQ(db.Tunerequests.at(10).LumoID, 9u); }},
  };
  for (const Case& c : cases) {
    {
      TwoServices s("MDR", "MDR");
      c.damage(s);
      ASSERT_EQ(s.db.SaveToFile(0, xml.c_str()), 0);
    }
    CRVChannelDatabase db;
    TraceCapture trace(RVDEBUG_CTX_CHANNELDB);
    ASSERT_EQ(db.LoadFromFile(xml.c_str(), 1), 0) << c.what;
    // After a load that repaired something, Modified is 0, and reading the file again without
    // checks (0) shows the repair. So the repaired database was written back during the load.
    EXPECT_EQ(db.Modified, 0) << c.what;
    EXPECT_TRUE(trace.Contains("Found WST Id for")) << c.what;
    CRVChannelDatabase reread;
    ASSERT_EQ(reread.LoadFromFile(xml.c_str(), 0), 0) << c.what;
    c.check(reread);
  }
}

} // namespace
