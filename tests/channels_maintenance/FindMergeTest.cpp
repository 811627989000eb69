// The find rules that decide what a merge takes over, the index that answers
// them, and the merge itself.
#include "channels/database/ChannelFindIndex.h"
#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/LocatorEnums.h"
#include "tests/channels_database/StoreTestSupport.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace storetest;

namespace {

// The stored record of each kind is key 100 (tuning space), 200 (locator), 300
// (service) of TYPE; the probe starts as a copy of it.
struct Fixture {
  CRVChannelDatabase db;
  explicit Fixture(std::int32_t type) {
    AddSpace(db, type, 100);
    AddLoc(db, type, 200, 100);
    // The service hangs under locator 200, which hangs under tuning space 100. The extra ids give
    // the DAB, language, video format and broadcaster cases a stored value to differ from.
    // BroadcasterId 42 is what a successful service find must hand back.
    CRVTunerequest t = Service(type, 300, 200, "Das Erste HD");
    t.IdDabEid = 1;
    t.IdDabSid = 2;
    t.IdDabScid = 3;
    t.BroadcasterId = 42;
    t.Language = "Deutsch";
    t.VideoFormat = 3;
    AddService(db, t);
  }
};

// Each case changes one field of a copy of a stored record and asks both the plain database scan
// and the index. The results read as 5 for identical, 4 for the same record with a difference that
// keeps its identity, and 3 for not found. For example, renaming a DVB-S tuning space gives 4,
// while moving it to orbital position 130 gives 3.
TEST(FindRules, PerSystemAndField) {
  struct Case {
    const char* what;
    std::int32_t type;
    char level;  // 's' tuning space, 'l' locator, 't' service
    // change edits the three probe copies in place; only the copy that matches level is then used
    // as the probe.
    std::function<void(CRVTuningspace&, CRVLocator&, CRVTunerequest&)> change;
    int expected;
  };
  // none leaves the probe equal to the stored record, which comes back identical (5), except for a
  // DAB tuning space, where even an equal one gives 3.
  const auto none = [](CRVTuningspace&, CRVLocator&, CRVTunerequest&) {};
  // Fields that do not decide a match still give 5: the user's Name of a service (only
  // OriginalName gives 4), the letter case of Language, a VideoFormat of -2, the LocatorKey of a
  // service in mode 0, and slot 1 of a DAB locator.
  const std::vector<Case> cases = {
      {"DVB-S space equal", RVDVR_MEDIATYPE_DVBS, 's', none, 5},
      {"DVB-S space renamed", RVDVR_MEDIATYPE_DVBS, 's', [](auto& s, auto&, auto&) { s.Name = "Astra"; }, 4},
      {"DVB-S other position", RVDVR_MEDIATYPE_DVBS, 's', [](auto& s, auto&, auto&) { s.DvbS.OrbitalPosition = 130; }, 3},
      {"DVB-S other DiSEqC", RVDVR_MEDIATYPE_DVBS, 's', [](auto& s, auto&, auto&) { s.DvbS.DiseqcPosition = 2; }, 3},
      {"DVB-C space renamed", RVDVR_MEDIATYPE_DVBC, 's', [](auto& s, auto&, auto&) { s.Name = "Kabel"; }, 4},
      {"DAB space equal", RVDVR_MEDIATYPE_DAB_TDMB, 's', none, 3},
      {"ATSC other bounds", RVDVR_MEDIATYPE_ATSC, 's', [](auto& s, auto&, auto&) { s.Atsc.MaxPhysicalChannel = 69; }, 4},
      {"DVB-S locator equal", RVDVR_MEDIATYPE_DVBS, 'l', none, 5},
      {"DVB-S other TSID", RVDVR_MEDIATYPE_DVBS, 'l', [](auto&, auto& l, auto&) { l.Params.DvbS.TSID = 7; }, 4},
      {"DVB-S other FEC", RVDVR_MEDIATYPE_DVBS, 'l', [](auto&, auto& l, auto&) { l.Params.DvbS.InnerFECRate = 9; }, 4},
      {"DVB-S other delivery", RVDVR_MEDIATYPE_DVBS, 'l',
       [](auto&, auto& l, auto&) { l.Params.DvbS.DeliverySystem = RV_DELIVERY_DVBS; }, 4},
      {"DVB-S other polarisation", RVDVR_MEDIATYPE_DVBS, 'l', [](auto&, auto& l, auto&) { l.Params.DvbS.Polarisation = 2; }, 3},
      {"DVB-S other symbol rate", RVDVR_MEDIATYPE_DVBS, 'l', [](auto&, auto& l, auto&) { l.Params.DvbS.SymbolRate = 22000; }, 3},
      {"DVB-C other modulation", RVDVR_MEDIATYPE_DVBC, 'l', [](auto&, auto& l, auto&) { l.Params.DvbC.Modulation = 11; }, 3},
      {"DVB-C other TSID", RVDVR_MEDIATYPE_DVBC, 'l', [](auto&, auto& l, auto&) { l.Params.DvbC.TSID = 7; }, 4},
      {"DVB-T other bandwidth", RVDVR_MEDIATYPE_DVBT, 'l', [](auto&, auto& l, auto&) { l.Params.DvbT.Bandwidth = 7; }, 4},
      {"DVB-T other frequency", RVDVR_MEDIATYPE_DVBT, 'l', [](auto&, auto& l, auto&) { l.Params.DvbT.CarrierFrequency = 1; }, 3},
      {"analogue other country", RVDVR_MEDIATYPE_TV_ANALOG, 'l', [](auto&, auto& l, auto&) { l.Params.Analog.CountryCode = 43; }, 3},
      {"analogue locator renamed", RVDVR_MEDIATYPE_TV_ANALOG, 'l', [](auto&, auto& l, auto&) { l.Name = "K21"; }, 4},
      {"ATSC other physical channel", RVDVR_MEDIATYPE_ATSC, 'l', [](auto&, auto& l, auto&) { l.Params.Atsc.PhysicalChannel = 9; }, 3},
      {"ATSC other FEC", RVDVR_MEDIATYPE_ATSC, 'l', [](auto&, auto& l, auto&) { l.Params.Atsc.InnerFECRate = 9; }, 4},
      {"DAB locator other channel number", RVDVR_MEDIATYPE_DAB_TDMB, 'l', [](auto&, auto& l, auto&) { l.Params.Slots[1] = 9; }, 5},
      {"DVB service equal", RVDVR_MEDIATYPE_DVBT, 't', none, 5},
      {"DVB service other SID", RVDVR_MEDIATYPE_DVBT, 't', [](auto&, auto&, auto& t) { t.SID = 99; }, 3},
      {"DVB service other service type", RVDVR_MEDIATYPE_DVBS, 't',
       [](auto&, auto&, auto& t) { t.ServiceType = RV_SERVICE_TV_SCRAMBLED; }, 3},
      {"DVB service renamed as broadcast", RVDVR_MEDIATYPE_DVBC, 't', [](auto&, auto&, auto& t) { t.OriginalName = "ARD"; }, 4},
      {"DVB service renamed by the user", RVDVR_MEDIATYPE_DVBC, 't', [](auto&, auto&, auto& t) { t.Name = "Mein Erstes"; }, 5},
      {"language case ignored", RVDVR_MEDIATYPE_DVBS, 't', [](auto&, auto&, auto& t) { t.Language = "DEUTSCH"; }, 5},
      {"other language", RVDVR_MEDIATYPE_DVBS, 't', [](auto&, auto&, auto& t) { t.Language = "English"; }, 4},
      {"disabled", RVDVR_MEDIATYPE_DVBS, 't', [](auto&, auto&, auto& t) { t.Active = RV_ACTIVE_DISABLED; }, 4},
      {"unknown video format matches", RVDVR_MEDIATYPE_DVBS, 't', [](auto&, auto&, auto& t) { t.VideoFormat = -2; }, 5},
      {"other video format", RVDVR_MEDIATYPE_DVBS, 't', [](auto&, auto&, auto& t) { t.VideoFormat = 1; }, 4},
      {"other locator does not matter", RVDVR_MEDIATYPE_DVBS, 't', [](auto&, auto&, auto& t) { t.LocatorKey = 999; }, 5},
      {"analogue other carrier", RVDVR_MEDIATYPE_TV_ANALOG, 't',
       [](auto&, auto&, auto& t) { t.Params.Analog.CarrierFrequency = 1; }, 3},
      {"DAB other SCID", RVDVR_MEDIATYPE_DAB_TDMB, 't', [](auto&, auto&, auto& t) { t.IdDabScid = 4; }, 3},
      {"DAB equal", RVDVR_MEDIATYPE_DAB_TDMB, 't', none, 5},
      {"ATSC other minor channel", RVDVR_MEDIATYPE_ATSC, 't', [](auto&, auto&, auto& t) { t.Params.Atsc.MinorChannel = 2; }, 4},
      {"ATSC other channel", RVDVR_MEDIATYPE_ATSC, 't', [](auto&, auto&, auto& t) { t.Params.Atsc.Channel = 8; }, 3},
  };
  for (const Case& c : cases) {
    // A fresh fixture per case, so no case sees the records of another.
    Fixture f(c.type);
    ASSERT_EQ(f.db.Tunerequests.size(), 1u) << c.what;
    CRVTuningspace s = f.db.Tuningspaces.at(100);
    CRVLocator l = f.db.Locators.at(200);
    // The probes are copies, so change never touches the stored records the index is built from.
    CRVTunerequest t = f.db.Tunerequests.at(300);
    c.change(s, l, t);
    const ChannelFindIndex index(f.db.Tuningspaces, f.db.Locators, f.db.Tunerequests);
    // Both keys start at RV_NO_KEY, so a find that never writes its key fails the key checks
    // below.
    std::uint64_t key = RV_NO_KEY;
    std::uint64_t indexKey = RV_NO_KEY;
    std::uint32_t broadcaster = 0;
    int plain = 0;
    int indexed = 0;
    if (c.level == 's') {
      plain = f.db.FindTuningspace(&s, &key);
      indexed = index.FindTuningspace(s, &indexKey);
    } else if (c.level == 'l') {
      // Mode 0 at every level here; the effect of mode 1 is checked in WhichCandidateAndMode.
      plain = f.db.FindLocator(&l, 0, &key);
      indexed = index.FindLocator(l, 0, &indexKey);
    } else {
      plain = f.db.FindTunerequest(&t, 0, &key, &broadcaster);
      // The index gets nullptr for the broadcaster here, so only the plain find's broadcaster
      // output is checked; the later tests compare both.
      indexed = index.FindTunerequest(t, 0, &indexKey, nullptr);
    }
    EXPECT_EQ(plain, c.expected) << c.what;
    EXPECT_EQ(indexed, c.expected) << c.what;
    // On 3 (not found) no key is expected, so only found records are checked against the stored
    // keys 100, 200 or 300.
    if (c.expected != 3) {
      EXPECT_EQ(key, c.level == 's' ? 100u : c.level == 'l' ? 200u : 300u) << c.what;
      EXPECT_EQ(indexKey, key) << c.what;
      if (c.level == 't') {
        // A found service hands back the stored broadcaster id 42, even when the probe differs
        // from the stored record in a field.
        EXPECT_EQ(broadcaster, 42u) << c.what;
      }
    }
  }
}

// Several candidates: the first identical one wins at once, else the last same
// one; with mode 1 an identical record under another parent is only "same".
TEST(FindRules, WhichCandidateAndMode) {
  CRVChannelDatabase db;
  AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1);
  // Two DVB-S locators under one tuning space; locator 3 differs from locator 2 by the value
  // passed as the last argument.
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, 1);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 3, 1, 11836000);
  // Services 10 and 30 sit under locator 2 and service 20 under locator 3. Apart from name, key
  // and broadcaster id they are built alike, which lets a probe with another name still find them
  // as same.
  CRVTunerequest renamed = Service(RVDVR_MEDIATYPE_DVBS, 10, 2, "alt");
  renamed.BroadcasterId = 7;
  AddService(db, renamed);
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 20, 3, "ZDF"));
  CRVTunerequest renamed2 = Service(RVDVR_MEDIATYPE_DVBS, 30, 2, "older");
  renamed2.BroadcasterId = 9;
  AddService(db, renamed2);
  const ChannelFindIndex index(db.Tuningspaces, db.Locators, db.Tunerequests);

  struct Case {
    const char* name;
    std::uint64_t locator;
    int mode;
    int expected;
    std::uint64_t key;
  };
  // Traced: the probe named like 20 under locator 2 in mode 0 finds 20 identically, since mode 0
  // ignores the parent. In mode 1, 20 is under another locator, so it is only same, and with no
  // identical candidate the last same one in key order, 30, wins. A new name finds only same ones,
  // so 30 again. Service 10's name gives 5 and key 10 in mode 0, but from locator 3 in mode 1 it
  // drops to same and 30 wins.
  for (const Case& c : {Case{"ZDF", 2, 0, 5, 20}, Case{"ZDF", 2, 1, 4, 30}, Case{"ZDF", 3, 1, 5, 20},
                        Case{"neu", 2, 0, 4, 30}, Case{"alt", 3, 0, 5, 10}, Case{"alt", 3, 1, 4, 30}}) {
    // The probe has no key of its own and differs from the stored services only in name and
    // locator.
    CRVTunerequest probe = Service(RVDVR_MEDIATYPE_DVBS, RV_NO_KEY, c.locator, c.name);
    std::uint64_t key = RV_NO_KEY, indexKey = RV_NO_KEY;
    std::uint32_t b1 = 0, b2 = 0;
    EXPECT_EQ(db.FindTunerequest(&probe, c.mode, &key, &b1), c.expected) << c.name << " mode " << c.mode;
    EXPECT_EQ(key, c.key) << c.name << " mode " << c.mode;
    EXPECT_EQ(index.FindTunerequest(probe, c.mode, &indexKey, &b2), c.expected);
    EXPECT_EQ(indexKey, key);
    // Both finds must report the broadcaster id of the same winning record.
    EXPECT_EQ(b2, b1);
  }
  std::uint64_t key = 0;
  // A null probe is rejected with RVCH_E_ARGUMENT.
  EXPECT_EQ(db.FindTunerequest(nullptr, 0, &key, nullptr), RVCH_E_ARGUMENT);
  EXPECT_EQ(db.FindLocator(nullptr, 0, &key), RVCH_E_ARGUMENT);
}

// The index against the plain scans, on generated databases and probes made
// from their records with some fields changed.
TEST(FindRules, IndexAnswersAsThePlainScans) {
  // Four seeds give four generated databases. Every record of each is turned into a probe, and
  // both finds must agree on result, key and broadcaster.
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    CRVChannelDatabase db;
    GenerateDatabase(db, {1500, seed, true});
    // Many services of one station on several transmitters: the same triple again.
    std::mt19937 rng(seed);
    std::vector<CRVTunerequest> copies;
    // Copies are collected first and added after the loop, so the loop over Tunerequests never
    // meets records it added itself; about one service in four is picked.
    for (const auto& [key, t] : db.Tunerequests) {
      if (rng() % 4 == 0) copies.push_back(t);
    }
    for (CRVTunerequest& t : copies) {
      // RV_NO_KEY lets AddTunerequest assign a new key. With the name suffix, and for half the
      // copies a changed OriginalName as well, the database holds several candidates for one probe
      // that differ from it in different fields.
      t.Key = RV_NO_KEY;
      t.Name = t.Name.str() + " 2";
      if (rng() % 2 == 0) t.OriginalName = t.Name;
      std::uint64_t out = 0;
      db.AddTunerequest(&t, &out);
    }
    // The index is built only after the copies are in, so it holds the same records as the plain
    // scans.
    const ChannelFindIndex index(db.Tuningspaces, db.Locators, db.Tunerequests);
    // vary takes the record by value and returns a changed copy. Four of its six branches change
    // the name or slot 0, 1 or 3, and two leave the record as it is, so about a third of the
    // locator probes are unchanged.
    auto vary = [&](auto record) {
      switch (rng() % 6) {
        case 0: record.Name = "changed"; break;
        case 1: record.Params.Slots[0] += 500; break;
        case 2: record.Params.Slots[1] += 1; break;
        case 3: record.Params.Slots[3] += 1; break;
        default: break;
      }
      return record;
    };
    // found is indexed by the result itself, so it has room for every value up to 5; only 3, 4 and
    // 5 are checked at the end.
    int found[6] = {};
    for (const auto& [key, s] : db.Tuningspaces) {
      CRVTuningspace probe = s;
      // Half the tuning space probes are renamed and a third are shifted by one orbital position.
      if (rng() % 2 == 0) probe.Name = "other";
      if (rng() % 3 == 0) probe.DvbS.OrbitalPosition += 1;
      std::uint64_t a = RV_NO_KEY, b = RV_NO_KEY;
      ASSERT_EQ(db.FindTuningspace(&probe, &a), index.FindTuningspace(probe, &b));
      ASSERT_EQ(a, b);
    }
    for (const auto& [key, l] : db.Locators) {
      const CRVLocator probe = vary(l);
      // Each probe is asked in both modes, and both finds must agree in each.
      for (int mode : {0, 1}) {
        std::uint64_t a = RV_NO_KEY, b = RV_NO_KEY;
        const int r = db.FindLocator(&probe, mode, &a);
        ASSERT_EQ(r, index.FindLocator(probe, mode, &b));
        ASSERT_EQ(a, b);
        ++found[r];
      }
    }
    for (const auto& [key, t] : db.Tunerequests) {
      CRVTunerequest probe = t;
      switch (rng() % 5) {
        case 0: probe.OriginalName = "changed"; break;
        // The cast keeps SID + 1 in 16 bits, so 65535 wraps to 0.
        case 1: probe.SID = static_cast<std::uint16_t>(probe.SID + 1); break;
        // This puts every service that is not already under the first locator in key order under
        // another parent.
        case 2: probe.LocatorKey = db.Locators.begin()->first; break;
        default: break;
      }
      for (int mode : {0, 1}) {
        std::uint64_t a = RV_NO_KEY, b = RV_NO_KEY;
        std::uint32_t ba = 0, bb = 0;
        const int r = db.FindTunerequest(&probe, mode, &a, &ba);
        ASSERT_EQ(r, index.FindTunerequest(probe, mode, &b, &bb));
        ASSERT_EQ(a, b);
        ASSERT_EQ(ba, bb);
        ++found[r];
      }
    }
    // The probes reach every result, so the comparison covers all three.
    EXPECT_GT(found[3], 0);
    EXPECT_GT(found[4], 0);
    EXPECT_GT(found[5], 0);
  }
}

// Counts tuning spaces, not services, of the given system type.
std::size_t CountType(const CRVChannelDatabase& db, std::int32_t type) {
  std::size_t n = 0;
  for (const auto& [key, s] : db.Tuningspaces) n += s.SystemType == type ? 1 : 0;
  return n;
}

TEST(Merge, IntoAnEmptyDatabaseTakesAllAndNumbers) {
  CRVChannelDatabase scan;
  GenerateDatabase(scan, {300, 3, false});
  // The satellite name of a known broadcaster, without a broadcaster id yet.
  CRVTunerequest orf = scan.Tunerequests.begin()->second;
  // Adding the copy under RV_NO_KEY gives it a new key in orfKey. Provider and broadcaster id are
  // cleared, and the check after the merge under country AT expects broadcaster id 3 for it.
  orf.Key = RV_NO_KEY;
  orf.OriginalName = "ORFIII";
  orf.ProviderName = "";
  orf.BroadcasterId = 0;
  orf.SID = 13101;
  std::uint64_t orfKey = 0;
  ASSERT_EQ(scan.AddTunerequest(&orf, &orfKey), 0);

  CRVChannelDatabase db;
  RVMergeReport report;
  // Merging into an empty database takes every record under its scan key, which is why the keys of
  // scan can be looked up in db afterwards.
  ASSERT_EQ(db.Merge(&scan, "AT", 1, &report), 0);
  EXPECT_EQ(db.Tuningspaces.size(), scan.Tuningspaces.size());
  EXPECT_EQ(db.Locators.size(), scan.Locators.size());
  ASSERT_EQ(db.Tunerequests.size(), scan.Tunerequests.size());
  EXPECT_EQ(report.tunerequests.added, scan.Tunerequests.size());
  EXPECT_EQ(db.Tunerequests.at(orfKey).BroadcasterId, 3u);
  EXPECT_EQ(db.Modified, 1);
  for (const auto& [key, t] : scan.Tunerequests) {
    if (t.BroadcasterId != 0) {
      EXPECT_EQ(db.Tunerequests.at(key).BroadcasterId, t.BroadcasterId) << t.Name.str();
    }
  }
  // The merge numbers the services. Sorted, their SortChannelNumbers must run exactly from 1 to N
  // with no gap or repeat, e.g. 1, 2, 3 for three services.
  std::vector<int> numbers;
  for (const auto& [key, t] : db.Tunerequests) numbers.push_back(t.SortChannelNumber);
  std::sort(numbers.begin(), numbers.end());
  for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<int>(i + 1));

  CRVChannelDatabase nothing;
  // A null country or a null scan is rejected with RVCH_E_ARGUMENT and leaves the target empty.
  EXPECT_EQ(nothing.Merge(&scan, nullptr, 1), RVCH_E_ARGUMENT);
  EXPECT_EQ(nothing.Merge(nullptr, "DE", 1), RVCH_E_ARGUMENT);
  EXPECT_TRUE(nothing.Tunerequests.empty());
}

TEST(Merge, TheSameScanAgainChangesNothing) {
  CRVChannelDatabase db;
  GenerateDatabase(db, {400, 5, false});
  // scan is a full copy, so every record already has an identical counterpart under the same key.
  const CRVChannelDatabase scan = db;
  RVMergeReport report;
  ASSERT_EQ(db.Merge(&scan, "DE", 1, &report), 0);
  EXPECT_EQ(db.Tuningspaces.size(), scan.Tuningspaces.size());
  EXPECT_EQ(db.Locators.size(), scan.Locators.size());
  EXPECT_EQ(db.Tunerequests.size(), scan.Tunerequests.size());
  EXPECT_EQ(report.tunerequests.added, 0u);
  EXPECT_EQ(report.locators.added, 0u);
  // Merging a database into itself, with source and target the same object, must also keep the
  // count and report every service unchanged.
  ASSERT_EQ(db.Merge(&db, "DE", 1, &report), 0);
  EXPECT_EQ(db.Tunerequests.size(), scan.Tunerequests.size());
  EXPECT_EQ(report.tunerequests.unchanged, scan.Tunerequests.size());
}

// A second scan under keys of its own: matching records find their stored
// counterparts, children follow them, new ones are added under the stored parents.
TEST(Merge, RepointsChildrenAndKeepsSatellitesApart) {
  CRVChannelDatabase db;
  // The stored side uses keys below 100: a DVB-S tuning space at 192 with one transponder and
  // service 3 (broadcaster 55), plus a DAB tuning space, locator and service.
  AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1, 192);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, 1, 11494000);
  CRVTunerequest stored = Service(RVDVR_MEDIATYPE_DVBS, 3, 2, "ZDF", RV_SERVICE_TV_FTA, 28006);
  stored.BroadcasterId = 55;
  AddService(db, stored);
  AddSpace(db, RVDVR_MEDIATYPE_DAB_TDMB, 4);
  AddLoc(db, RVDVR_MEDIATYPE_DAB_TDMB, 5, 4, 178352);
  AddService(db, Service(RVDVR_MEDIATYPE_DAB_TDMB, 6, 5, "DLF"));

  CRVChannelDatabase scan;
  // The scan uses keys from 101 up, so a scan key found in db afterwards marks a record that was
  // added rather than matched.
  AddSpace(scan, RVDVR_MEDIATYPE_DVBS, 101, 192);
  AddLoc(scan, RVDVR_MEDIATYPE_DVBS, 102, 101, 11494000);
  // Service 103 has the SID of service 3 but another name, so it is the same service: the merge
  // updates key 3 instead of adding 103.
  CRVTunerequest renamed = Service(RVDVR_MEDIATYPE_DVBS, 103, 102, "ZDF HD", RV_SERVICE_TV_FTA, 28006);
  AddService(scan, renamed);
  AddService(scan, Service(RVDVR_MEDIATYPE_DVBS, 104, 102, "3sat", RV_SERVICE_TV_FTA, 28007));
  // Same frequency, symbol rate and polarisation on another satellite.
  AddSpace(scan, RVDVR_MEDIATYPE_DVBS, 111, 130);
  AddLoc(scan, RVDVR_MEDIATYPE_DVBS, 112, 111, 11494000);
  AddService(scan, Service(RVDVR_MEDIATYPE_DVBS, 113, 112, "Rai 1", RV_SERVICE_TV_FTA, 3401));
  AddSpace(scan, RVDVR_MEDIATYPE_DAB_TDMB, 121);
  AddLoc(scan, RVDVR_MEDIATYPE_DAB_TDMB, 122, 121, 178352);
  AddService(scan, Service(RVDVR_MEDIATYPE_DAB_TDMB, 123, 122, "DLF"));
  ASSERT_EQ(scan.Tunerequests.size(), 4u);

  RVMergeReport report;
  ASSERT_EQ(db.Merge(&scan, "DE", 0, &report), 0);
  // 19.2°E found; 13°E and the DAB tuning space are new.
  EXPECT_EQ(db.Tuningspaces.count(101), 0u);
  EXPECT_EQ(db.Tuningspaces.count(111), 1u);
  // Two DAB tuning spaces afterwards, because an equal DAB tuning space is not found and the
  // scan's one is added.
  EXPECT_EQ(CountType(db, RVDVR_MEDIATYPE_DAB_TDMB), 2u);
  EXPECT_EQ(report.tuningspaces.added, 2u);
  // The 19.2°E transponder is the stored one; the one on 13°E is kept apart.
  EXPECT_EQ(db.Locators.count(102), 0u);
  ASSERT_EQ(db.Locators.count(112), 1u);
  // An added locator keeps its scan key and hangs under the added tuning space 111.
  EXPECT_EQ(db.Locators.at(112).TuningspaceKey, 111u);
  // ZDF took the new name as broadcast under its stored key and kept its broadcaster id.
  ASSERT_EQ(db.Tunerequests.count(3), 1u);
  EXPECT_EQ(db.Tunerequests.at(3).OriginalName, "ZDF HD");
  EXPECT_EQ(db.Tunerequests.at(3).BroadcasterId, 55u);
  EXPECT_EQ(db.Tunerequests.count(103), 0u);
  ASSERT_EQ(db.Tunerequests.count(104), 1u);
  // Service 104 is added under its scan key but moved from scan locator 102 to its stored
  // counterpart 2.
  EXPECT_EQ(db.Tunerequests.at(104).LocatorKey, 2u);
  ASSERT_EQ(db.Tunerequests.count(113), 1u);
  EXPECT_EQ(db.Tunerequests.at(113).LocatorKey, 112u);
  // Service 104 and service 113 are added and service 3 is updated. The DAB service is matched as
  // unchanged, although its locator 122 was added.
  EXPECT_EQ(report.tunerequests.added, 2u);
  EXPECT_EQ(report.tunerequests.updated, 1u);
  EXPECT_EQ(report.tunerequests.unchanged, 1u);  // DLF: same DAB ids, identical
}

// The same transponder on two satellites: the one on the scan's satellite is
// its counterpart even when the other one comes first in key order.
TEST(Merge, TransponderOnAnotherSatelliteDoesNotHideItsCounterpart) {
  // Stored: the same frequency under orbital 130 (keys 1 and 2, first in key order) and under 192
  // (keys 4 and 5).
  CRVChannelDatabase db;
  AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1, 130);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, 1, 11494000);
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 3, 2, "Rai 1", RV_SERVICE_TV_FTA, 3401));
  AddSpace(db, RVDVR_MEDIATYPE_DVBS, 4, 192);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 5, 4, 11494000);
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 6, 5, "Das Erste HD", RV_SERVICE_TV_FTA, 10301));
  CRVChannelDatabase scan;
  AddSpace(scan, RVDVR_MEDIATYPE_DVBS, 101, 192);
  AddLoc(scan, RVDVR_MEDIATYPE_DVBS, 102, 101, 11494000);
  AddService(scan, Service(RVDVR_MEDIATYPE_DVBS, 103, 102, "arte HD", RV_SERVICE_TV_FTA, 10302));
  RVMergeReport report;
  // The scan's locator under 192 must match locator 5, not the earlier locator 2 with the same
  // frequency. So no locator is added, and service 103 hangs under 5.
  ASSERT_EQ(db.Merge(&scan, "DE", 0, &report), 0);
  EXPECT_EQ(db.Locators.size(), 2u);
  EXPECT_EQ(report.locators.unchanged, 1u);
  ASSERT_EQ(db.Tunerequests.count(103), 1u);
  EXPECT_EQ(db.Tunerequests.at(103).LocatorKey, 5u);
}

// A changed service without broadcaster id takes its counterpart's, or looks
// one up when the counterpart has none.
TEST(Merge, BroadcasterIdsTakenOverOrLookedUp) {
  struct Case {
    std::uint32_t stored, scanned;
    const char* originalName;
    std::uint32_t expected;
  };
  // Traced: stored 42 and scanned 0 keeps 42; both 0 with the first OriginalName looks up 3 under
  // country AT; a scanned 17 wins over the stored 42; both 0 with an unknown name stays 0.
  for (const Case& c : {Case{42, 0, "ORFIII", 42}, Case{0, 0, "ORFIII", 3}, Case{42, 17, "ORFIII", 17},
                        Case{0, 0, "no such station", 0}}) {
    CRVChannelDatabase db;
    AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1);
    AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, 1);
    CRVTunerequest t = Service(RVDVR_MEDIATYPE_DVBS, 3, 2, "ORF III");
    t.BroadcasterId = c.stored;
    AddService(db, t);
    CRVChannelDatabase scan;
    // The scan reuses keys 1, 2 and 3, and t still carries the stored fields, so the scanned
    // service differs only in OriginalName and broadcaster id.
    AddSpace(scan, RVDVR_MEDIATYPE_DVBS, 1);
    AddLoc(scan, RVDVR_MEDIATYPE_DVBS, 2, 1);
    t.OriginalName = c.originalName;  // a rename makes it "same", not identical
    t.BroadcasterId = c.scanned;
    AddService(scan, t);
    ASSERT_EQ(db.Merge(&scan, "AT", 0), 0);
    EXPECT_EQ(db.Tunerequests.at(3).BroadcasterId, c.expected) << c.stored << "/" << c.scanned;
  }
}

} // namespace
