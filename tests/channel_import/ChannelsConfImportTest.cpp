// A channels.conf scan of two satellites, cable and terrestrial becomes channel
// database records; a later scan merges into them.
#include "channels/database/LocatorEnums.h"
#include "channels/import/ChannelsConfImport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace channels::import;

namespace {

// The LastSeen time given to the first import; the later scan adds 86400 to it.
constexpr std::int64_t kSeen = 1767225600;

// Files come from the folder the build passes in CHANNEL_IMPORT_DATA.
ScanReadResult Read(const char* name) {
  ScanReadResult result;
  std::string error;
  EXPECT_TRUE(ReadChannelsConfFile(std::string(CHANNEL_IMPORT_DATA) + "/" + name, result, &error)) << error;
  return result;
}

// First tunerequest of that media type with exactly that name, or nullptr.
const CRVTunerequest* ByName(const CRVChannelDatabase& db, std::int32_t type, const std::string& name) {
  for (const auto& [key, t] : db.Tunerequests) {
    if (t.MediaType == type && t.Name == name) return &t;
  }
  return nullptr;
}

// The reader drops four malformed lines, and the import of the rest reports no problem, one
// service per parsed line.
TEST(ChannelsConfImport, FixtureWithBrokenLines) {
  const ScanReadResult scan = Read("scan.conf");
  std::vector<int> broken;
  for (const ScanReadError& e : scan.errors) broken.push_back(e.line);
  EXPECT_EQ(broken, (std::vector<int>{14, 15, 26, 31}));

  CRVChannelDatabase db;
  const ImportSummary summary = ImportScan(scan.services, kSeen, db);
  EXPECT_TRUE(summary.problems.empty()) << summary.problems.front().line << ": " << summary.problems.front().text;
  EXPECT_EQ(summary.services, scan.services.size());
  EXPECT_EQ(db.Tunerequests.size(), 19u);
  // 19.2°E, 13°E, cable, terrestrial.
  ASSERT_EQ(db.Tuningspaces.size(), 4u);
  std::vector<int> positions;
  for (const auto& [key, s] : db.Tuningspaces) {
    // Orbital positions are kept in tenths of a degree: 19.2°E is 192.
    if (s.SystemType == RVDVR_MEDIATYPE_DVBS) positions.push_back(s.DvbS.OrbitalPosition);
  }
  std::sort(positions.begin(), positions.end());
  EXPECT_EQ(positions, (std::vector<int>{130, 192}));
  // Transponders: 11494 H, 11362 H, 11836 H, 11953 H, 12265 H, 11914 H on 19.2°E;
  // 11766 V, 11137 H on 13°E; 330 and 346 MHz cable; 538 and 490 MHz terrestrial.
  EXPECT_EQ(db.Locators.size(), 12u);

  const CRVTunerequest* hd = ByName(db, RVDVR_MEDIATYPE_DVBS, "Das Erste HD");
  ASSERT_NE(hd, nullptr);
  EXPECT_EQ(hd->ServiceType, RV_SERVICE_TV_FTA);
  EXPECT_EQ(hd->ProviderName, "ARD");
  EXPECT_EQ(hd->ONID, 1);
  EXPECT_EQ(hd->TSID, 1019);
  EXPECT_EQ(hd->SID, 10301);
  EXPECT_EQ(hd->VideoFormat, 3);
  EXPECT_EQ(hd->AudioFormat, 1);
  EXPECT_EQ(hd->LastSeen, kSeen);
  EXPECT_EQ(hd->IsoLanguage, "deu");
  // Video, two audio, Dolby, subtitle, teletext; every one with the video PID.
  ASSERT_EQ(hd->Substreams.UsedCount(), 6u);
  EXPECT_EQ(hd->Substreams[0].Category, RV_STREAM_VIDEO);
  EXPECT_EQ(hd->Substreams[0].SubCategory, 0x10002);
  EXPECT_EQ(hd->Substreams[1].StreamId, 5102);
  EXPECT_EQ(hd->Substreams[1].Language, 0x0407);
  EXPECT_EQ(hd->Substreams[3].SubCategory, 0x20002);
  EXPECT_EQ(hd->Substreams[4].Category, RV_STREAM_SUBTITLE);
  EXPECT_EQ(hd->Substreams[5].Category, RV_STREAM_TELETEXT);
  EXPECT_EQ(hd->Substreams[5].StreamId, 5104);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(hd->Substreams[i].VideoId, 5101);
  const CRVLocator& tp = db.Locators.at(hd->LocatorKey);
  // Carrier frequency in kHz: 11494 MHz is stored as 11494000.
  EXPECT_EQ(tp.Params.DvbS.CarrierFrequency, 11494000);
  EXPECT_EQ(tp.Params.DvbS.SymbolRate, 22000);
  EXPECT_EQ(tp.Params.DvbS.Polarisation, RV_POLARISATION_HORIZONTAL);
  EXPECT_EQ(tp.Params.DvbS.Modulation, RV_MODULATION_8PSK);
  EXPECT_EQ(tp.Params.DvbS.DeliverySystem, RV_DELIVERY_DVBS2);
  EXPECT_EQ(tp.Params.DvbS.InnerFECRate, RV_FecRateFromPair(2, 3));
  EXPECT_EQ(tp.Params.DvbS.TSID, 1019);
  // Services on the same transponder share one locator.
  EXPECT_EQ(ByName(db, RVDVR_MEDIATYPE_DVBS, "arte HD")->LocatorKey, hd->LocatorKey);

  struct Kind {
    std::int32_t type;
    const char* name;
    std::int32_t serviceType;
  };
  for (const Kind& k : {Kind{RVDVR_MEDIATYPE_DVBS, "Bayern 3", RV_SERVICE_RADIO_FTA},
                        Kind{RVDVR_MEDIATYPE_DVBS, "Sky Cinema Premieren HD", RV_SERVICE_TV_SCRAMBLED},
                        Kind{RVDVR_MEDIATYPE_DVBC, "Bayern 3", RV_SERVICE_RADIO_FTA},
                        Kind{RVDVR_MEDIATYPE_DVBS, "Rai Radio 1", RV_SERVICE_RADIO_FTA}}) {
    const CRVTunerequest* t = ByName(db, k.type, k.name);
    ASSERT_NE(t, nullptr) << k.name;
    EXPECT_EQ(t->ServiceType, k.serviceType) << k.name;
  }
  const CRVTunerequest* rai = ByName(db, RVDVR_MEDIATYPE_DVBS, "Rai 1");
  ASSERT_NE(rai, nullptr);
  EXPECT_EQ(rai->Substreams[1].Language, 0x0410);
  EXPECT_EQ(rai->AudioFormat, 1);
  EXPECT_EQ(db.Locators.at(rai->LocatorKey).Params.DvbS.Polarisation, RV_POLARISATION_VERTICAL);

  const CRVTunerequest* cable = ByName(db, RVDVR_MEDIATYPE_DVBC, "ZDF");
  ASSERT_NE(cable, nullptr);
  EXPECT_EQ(db.Locators.at(cable->LocatorKey).Params.DvbC.Modulation, RV_MODULATION_QAM256);
  EXPECT_EQ(db.Locators.at(cable->LocatorKey).Params.DvbC.SymbolRate, 6900);
  // Terrestrial frequency in kHz as well: 490 MHz is 490000.
  const CRVTunerequest* t2 = ByName(db, RVDVR_MEDIATYPE_DVBT, "3sat HD");
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(db.Locators.at(t2->LocatorKey).Params.DvbT.Bandwidth, 8);
  EXPECT_EQ(db.Locators.at(t2->LocatorKey).Params.DvbT.CarrierFrequency, 490000);
  EXPECT_EQ(t2->VideoFormat, RV_NOT_SET);  // HEVC has no value of its own
}

TEST(ChannelsConfImport, AtscLinesAreReportedNotImported) {
  const ScanReadResult scan =
      ReadChannelsConf("KQED;PBS:575000000:M10:A:0:49=2:52=eng@3:0:0:3:0:1:0\n"
                       "Das Erste;ARD:330000:M256:C:6900:101=2:102=deu@3:104:0:28106:61441:10001:0\n");
  ASSERT_EQ(scan.services.size(), 2u);
  CRVChannelDatabase db;
  const ImportSummary summary = ImportScan(scan.services, kSeen, db);
  ASSERT_EQ(summary.problems.size(), 1u);
  EXPECT_EQ(summary.problems[0].line, 1);
  EXPECT_EQ(db.Tunerequests.size(), 1u);
}

TEST(ChannelsConfImport, ALaterScanMerges) {
  CRVChannelDatabase db;
  ImportScan(Read("scan.conf").services, kSeen, db);
  CRVChannelDatabase later;
  ImportScan(Read("rescan.conf").services, kSeen + 86400, later);
  RVMergeReport report;
  ASSERT_EQ(db.Merge(&later, "DE", 1, &report), 0);
  // phoenix is new, TV5MONDE renamed as broadcast; the rest was there.
  EXPECT_EQ(report.tunerequests.added, 1u);
  EXPECT_EQ(report.tunerequests.updated, 1u);
  EXPECT_EQ(report.tunerequests.unchanged, 10u);
  // 19 from the first scan plus the one added.
  EXPECT_EQ(db.Tunerequests.size(), 20u);
  EXPECT_EQ(report.locators.added, 1u);  // 10744 H
  EXPECT_EQ(db.Tuningspaces.size(), 4u);
  EXPECT_NE(ByName(db, RVDVR_MEDIATYPE_DVBS, "phoenix"), nullptr);
  // Rai 2 was not in the later scan: it stays, last seen at the first scan.
  ASSERT_NE(ByName(db, RVDVR_MEDIATYPE_DVBS, "Rai 2"), nullptr);
  EXPECT_EQ(ByName(db, RVDVR_MEDIATYPE_DVBS, "Rai 2")->LastSeen, kSeen);
  std::size_t removed = 0;
  // Removes every entry last seen before the first scan time plus one, which is each one the later
  // scan did not renew.
  ASSERT_EQ(db.CleanUp(kSeen + 1, &removed), 0);
  EXPECT_EQ(ByName(db, RVDVR_MEDIATYPE_DVBS, "Rai 2"), nullptr);
  EXPECT_EQ(ByName(db, RVDVR_MEDIATYPE_DVBC, "ZDF"), nullptr);
  // Received again unchanged: still there.
  EXPECT_NE(ByName(db, RVDVR_MEDIATYPE_DVBS, "Das Erste HD"), nullptr);
  EXPECT_NE(ByName(db, RVDVR_MEDIATYPE_DVBS, "Rai Radio 1"), nullptr);
  // 12 = 10 unchanged + 1 updated + 1 added: the merged entries took the later scan's time.
  EXPECT_EQ(db.Tunerequests.size(), 12u);  // those of the later scan
  db.Modified = 0;
}

} // namespace
