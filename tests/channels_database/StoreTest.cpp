/*
 * Exercises the in-memory record store of CRVChannelDatabase. Tuning spaces hold locators, and
 * locators hold services (tunerequests). Each add checks that the parent exists and the record is
 * valid before storing it under its key. The tests cover adding by pointer and by move, key
 * making, reading and updating a service, the field setters, removal up and down that hierarchy,
 * the channel-list filter and merging station ids. Records are built with the storetest helpers,
 * and tests that change a stored record set Modified back to 0 before the database goes out of
 * scope.
 */
#include "channels/database/ChannelKeys.h"
#include "channels/database/CRVChannelDatabase.h"
#include "epgservice/RedIviRe.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace storetest;

namespace {

// Refusals come before anything is stored. A null record gives -1, a locator whose tuning space 77
// does not exist gives -7, and a service whose ONID, SID and TSID are all 0xFFFF gives -6. A
// second service with key 30 replaces the first instead of being added beside it, and none of
// these adds sets Modified.
TEST(Store, AddChecksParentsValidatesAndReplacesEqualKeys) {
  CRVChannelDatabase db;
  std::uint64_t key = 0;
  EXPECT_EQ(db.AddTuningspace(nullptr, &key), -1);
  CRVLocator orphan(RVDVR_MEDIATYPE_DVBS);
  orphan.TuningspaceKey = 77;
  EXPECT_EQ(db.AddLocator(&orphan, &key), -7);
  const std::uint64_t space = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10);
  const std::uint64_t loc = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 20, space);
  ASSERT_EQ(loc, 20u);
  CRVTunerequest bad = Service(RVDVR_MEDIATYPE_DVBS, 30, loc, "x");
  bad.ONID = bad.SID = bad.TSID = 0xFFFF;
  EXPECT_EQ(db.AddTunerequest(&bad, &key), -6);
  EXPECT_TRUE(db.Tunerequests.empty());

  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 30, loc, "first"));
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 30, loc, "second"));
  ASSERT_EQ(db.Tunerequests.size(), 1u);
  EXPECT_EQ(db.Tunerequests.at(30).Name, "second");
  EXPECT_EQ(db.Modified, 0);
}

// Adding by moving stores what adding a copy stores; a refused record is left
// as it was, its key made.
TEST(Store, AddingByMovingStoresWhatACopyWould) {
  CRVChannelDatabase copied, moved;
  std::uint64_t key = 0;
  // Both databases get the same tuning space 10 and locator 20, so their keys can be compared one
  // to one.
  for (CRVChannelDatabase* db : {&copied, &moved}) {
    ASSERT_EQ(AddLoc(*db, RVDVR_MEDIATYPE_DVBS, 20, AddSpace(*db, RVDVR_MEDIATYPE_DVBS, 10)), 20u);
  }
  CRVLocator orphan(RVDVR_MEDIATYPE_DVBS);
  orphan.TuningspaceKey = 77;
  EXPECT_EQ(moved.AddLocator(std::move(orphan), &key), -7);
  // A null key out pointer is refused with -1, even though the record itself names an existing
  // locator.
  EXPECT_EQ(moved.AddTunerequest(Service(RVDVR_MEDIATYPE_DVBS, 30, 20, "x"), nullptr), -1);

  CRVTunerequest bad = Service(RVDVR_MEDIATYPE_DVBS, RV_NO_KEY, 20, "Kept");
  bad.ONID = bad.SID = bad.TSID = 0xFFFF;
  EXPECT_EQ(moved.AddTunerequest(std::move(bad), &key), -6);
  EXPECT_EQ(bad.Name, "Kept");
  EXPECT_NE(bad.Key, RV_NO_KEY);
  EXPECT_TRUE(moved.Tunerequests.empty());

  // Three services, the last two sharing key 30. Both paths must return the same key for each and
  // end with two records, with key 30 holding "second".
  const CRVTunerequest services[] = {Service(RVDVR_MEDIATYPE_DVBS, 29, 20, "other", RV_SERVICE_TV_FTA, 1),
                                     Service(RVDVR_MEDIATYPE_DVBS, 30, 20, "first", RV_SERVICE_TV_FTA, 2),
                                     Service(RVDVR_MEDIATYPE_DVBS, 30, 20, "second", RV_SERVICE_TV_FTA, 3)};
  for (const CRVTunerequest& s : services) {
    CRVTunerequest copy = s;
    std::uint64_t copiedKey = 0, movedKey = 0;
    ASSERT_EQ(copied.AddTunerequest(&copy, &copiedKey), 0);
    CRVTunerequest taken = s;
    ASSERT_EQ(moved.AddTunerequest(std::move(taken), &movedKey), 0);
    EXPECT_EQ(movedKey, copiedKey);
  }
  ASSERT_EQ(moved.Tunerequests.size(), 2u);
  // Records that came by move must also end up with Valid 1 and the record magic.
  for (const auto& [k, t] : copied.Tunerequests) {
    const CRVTunerequest& m = moved.Tunerequests.at(k);
    EXPECT_EQ(m.Name, t.Name);
    EXPECT_EQ(m.SID, t.SID);
    EXPECT_EQ(m.Valid, 1);
    EXPECT_EQ(m.Magic, RV_RECORD_MAGIC);
  }
  EXPECT_EQ(moved.Tunerequests.at(30).Name, "second");
}

// Two hundred services with the same name and no key are added one after the other. Every one must
// be stored, so no two made keys may clash. Each key's upper 32 bits must be the hash of the name,
// which leaves only the lower half to tell them apart.
TEST(Store, KeysMadeFromTheSameNameInOneTickStayApart) {
  CRVChannelDatabase db;
  const std::uint64_t space = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10);
  const std::uint64_t loc = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 20, space);
  std::vector<std::uint64_t> keys;
  for (int i = 0; i < 200; ++i) {
    keys.push_back(AddService(db, Service(RVDVR_MEDIATYPE_DVBS, RV_NO_KEY, loc, "Same", 2, static_cast<std::uint16_t>(i + 1))));
  }
  EXPECT_EQ(db.Tunerequests.size(), 200u);
  for (std::uint64_t k : keys) EXPECT_EQ(k >> 32, DatabaseKeyNameHash("Same"));
}

// Get refuses RV_NO_KEY with -7 and a null out pointer with -1, and hands back a copy. Update
// validates that copy again, refusing an empty name with -6 and an unknown key with -7. Only the
// successful update sets Modified.
TEST(Store, GetValidatesTheCopyAndUpdateMarksModified) {
  CRVChannelDatabase db;
  const std::uint64_t loc = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 20, AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10));
  const std::uint64_t key = AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 30, loc, "Eins"));
  CRVTunerequest t;
  EXPECT_EQ(db.GetTunerequest(RV_NO_KEY, &t), -7);
  EXPECT_EQ(db.GetTunerequest(key, nullptr), -1);
  ASSERT_EQ(db.GetTunerequest(key, &t), 0);
  EXPECT_EQ(t.Magic, RV_RECORD_MAGIC);
  t.Name = "";
  EXPECT_EQ(db.UpdateTunerequest(key, &t), -6);
  t.Name = "Zwei";
  EXPECT_EQ(db.UpdateTunerequest(99, &t), -7);
  EXPECT_EQ(db.Modified, 0);
  EXPECT_EQ(db.UpdateTunerequest(key, &t), 0);
  EXPECT_EQ(db.Modified, 1);
  EXPECT_EQ(db.Tunerequests.at(key).Name, "Zwei");
  db.Modified = 0;  // nothing to save on destruction
}

// Each setter returns what an update with that field changed would return. A signal strength of -2
// fails validation with -6 and leaves the 90 set by Service. The language setter fills IsoLanguage
// from its third argument, and a logical channel number also sets HasLogicalChannelInfo.
TEST(Store, FieldSettersGoThroughUpdate) {
  CRVChannelDatabase db;
  const std::uint64_t loc = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 20, AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10));
  const std::uint64_t key = AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 30, loc, "Eins"));
  EXPECT_EQ(db.SetTunerequestName(key, "Zwei"), 0);
  EXPECT_EQ(db.SetTunerequestLanguage(key, "Deutsch", "deu"), 0);
  EXPECT_EQ(db.SetTunerequestLogicalChannelNumber(key, 12), 0);
  EXPECT_EQ(db.SetTunerequestServiceType(key, 5), 0);
  EXPECT_EQ(db.SetTunerequestSignalStrength(key, -2), -6);  // not valid: refused, nothing changed
  const CRVTunerequest& t = db.Tunerequests.at(key);
  EXPECT_EQ(t.Name, "Zwei");
  EXPECT_EQ(t.IsoLanguage, "deu");
  EXPECT_EQ(t.HasLogicalChannelInfo, 1);
  EXPECT_EQ(t.LogicalChannelNumber, 12);
  EXPECT_EQ(t.SignalStrength, 90);
  EXPECT_EQ(db.GetTunerequestServiceType(key), 5);
  // The service-type getter answers -2 for an unknown key, where the setters give -7.
  EXPECT_EQ(db.GetTunerequestServiceType(12345), -2);
  EXPECT_EQ(db.SetTunerequestName(12345, "x"), -7);
  db.Modified = 0;
}

// Locator 1 holds services 30 and 31, and locator 2 holds only service 32, both in one tuning
// space. Without the second argument set, removing a parent that still has children is refused
// with -8 and nothing is removed.
TEST(Store, RemovalCascadesUpwardsAndRefusesParentsWithChildren) {
  CRVChannelDatabase db;
  const std::uint64_t space = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10);
  const std::uint64_t loc1 = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 20, space);
  const std::uint64_t loc2 = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 21, space, 12000000);
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 30, loc1, "a", 2, 1));
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 31, loc1, "b", 2, 2));
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 32, loc2, "c", 2, 3));

  EXPECT_EQ(db.RemoveLocator(loc1, 0, 0), -8);
  EXPECT_EQ(db.RemoveTuningspace(space, 0, 0), -8);
  EXPECT_EQ(db.Tunerequests.size(), 3u);
  EXPECT_EQ(db.RemoveTunerequest(99), -7);

  EXPECT_EQ(db.RemoveLocator(loc1, 1, 0), 0);  // its services, then itself
  EXPECT_EQ(db.Locators.count(loc1), 0u);
  EXPECT_EQ(db.Tunerequests.size(), 1u);
  // The tuning space stays because locator 2 is still in it.
  EXPECT_EQ(db.Tuningspaces.size(), 1u);

  EXPECT_EQ(db.RemoveTunerequest(32), 0);  // the last one takes locator and tuning space along
  EXPECT_TRUE(db.Tunerequests.empty());
  EXPECT_TRUE(db.Locators.empty());
  EXPECT_TRUE(db.Tuningspaces.empty());
}

// The DVB-S space holds one empty locator and one with service 30. Removing it with children set
// must take both locators and the service, while the cable branch stays. The final Locators count
// is the cable locator, left without its tuning space.
TEST(Store, RemoveTuningspaceWithChildrenEmptiesItsSubtree) {
  CRVChannelDatabase db;
  const std::uint64_t sat = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10);
  const std::uint64_t cable = AddSpace(db, RVDVR_MEDIATYPE_DVBC, 11);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 20, sat);  // a locator without services
  AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 30, AddLoc(db, RVDVR_MEDIATYPE_DVBS, 21, sat, 12000000), "a"));
  AddService(db, Service(RVDVR_MEDIATYPE_DVBC, 31, AddLoc(db, RVDVR_MEDIATYPE_DVBC, 22, cable, 346000), "b"));
  EXPECT_EQ(db.RemoveTuningspace(sat, 1, 0), 0);
  EXPECT_EQ(db.Tuningspaces.size(), 1u);
  EXPECT_EQ(db.Locators.size(), 1u);
  ASSERT_EQ(db.Tunerequests.size(), 1u);
  EXPECT_EQ(db.Tunerequests.begin()->first, 31u);
  EXPECT_EQ(db.RemoveTuningspace(cable, 0, 1), 0);  // forced: its children stay behind
  EXPECT_TRUE(db.Tuningspaces.empty());
  EXPECT_EQ(db.Locators.size(), 1u);
}

// One service of each service type on a cable locator, plus a satellite radio service.
class ChannellistFilter : public ::testing::Test {
protected:
  // Cable services get key 100 + type and SID type + 2, so the twelve types -1 to 10 have keys 99
  // to 110 and SIDs 1 to 12. Only type 2 is disabled. The satellite radio service is type 5 with
  // key 200.
  void SetUp() override {
    cable = AddSpace(db, RVDVR_MEDIATYPE_DVBC, 10);
    sat = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 11);
    const std::uint64_t loc = AddLoc(db, RVDVR_MEDIATYPE_DVBC, 20, cable, 346000);
    const std::uint64_t satLoc = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 21, sat);
    for (int type = -1; type <= 10; ++type) {
      CRVTunerequest t = Service(RVDVR_MEDIATYPE_DVBC, static_cast<std::uint64_t>(100 + type), loc,
                                 "type " + std::to_string(type), type, static_cast<std::uint16_t>(type + 2));
      t.Active = type == 2 ? RV_ACTIVE_DISABLED : RV_ACTIVE_ENABLED;
      AddService(db, t);
    }
    AddService(db, Service(RVDVR_MEDIATYPE_DVBS, 200, satLoc, "sat radio", 5, 50));
  }
  // Runs the filter and turns the list into numbers. A channel of media type 5 gets 100 added, so
  // the satellite radio service shows as 105 next to the cable type 5. The last argument is 0, so
  // each call replaces the list instead of appending.
  std::vector<int> Types(std::int32_t media, std::uint64_t space, std::int32_t cls, std::int32_t active, int exclude) {
    CRVChannellist list;
    db.GetChannellist(&list, media, 0, space, cls, active, exclude, 0);
    EXPECT_EQ(list.LoadState, 0);
    std::vector<int> types;
    for (const CRVChannel& ch : list.Channels) types.push_back(ch.ServiceType + (ch.MediaType == 5 ? 100 : 0));
    return types;
  }
  CRVChannelDatabase db;
  std::uint64_t cable = 0, sat = 0;
};

// Class 1 with exclude 0 also takes types -1, 0 and 10, which the row names unclassified; with
// exclude 1 they go. Class 4 takes 4, 5 and 6 on both media, and class 9 with exclude 1 takes only
// itself. Media 5 narrows to the satellite service, active 2 drops the disabled type 2, and class
// 0 inside the cable tuning space takes every cable service but not the satellite one.
TEST_F(ChannellistFilter, ClassMediaActivityAndUnclassified) {
  const struct {
    const char* what;
    std::int32_t media;
    bool cableOnly;
    std::int32_t cls, active;
    int exclude;
    std::vector<int> want;
  } rows[] = {
      {"TV with unclassified", -1, false, 1, -1, 0, {-1, 0, 1, 2, 3, 7, 8, 10}},
      {"TV only", -1, false, 1, -1, 1, {1, 2, 3, 7, 8}},
      {"radio", -1, false, 4, -1, 1, {4, 5, 6, 105}},
      {"data only matches itself", -1, false, 9, -1, 1, {9}},
      {"data with unclassified", -1, false, 9, -1, 0, {-1, 0, 9, 10}},
      {"radio on satellite", 5, false, 4, -1, 1, {105}},
      {"enabled TV", -1, false, 1, 2, 1, {1, 3, 7, 8}},
      {"cable tuning space, no class", -1, true, 0, -1, 1, {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Types(r.media, r.cableOnly ? cable : RV_NO_KEY, r.cls, r.active, r.exclude), r.want) << r.what;
  }
}

TEST_F(ChannellistFilter, AppendEmptyAndExternalInputs) {
  CRVChannellist list;
  // A null list gives -1 and a medium without services gives 2. A last argument of 1 appends, so
  // two data-only calls, one channel each, leave two entries.
  EXPECT_EQ(db.GetChannellist(nullptr, -1, 0, RV_NO_KEY, 1, -1, 0, 0), -1);
  EXPECT_EQ(db.GetChannellist(&list, RVDVR_MEDIATYPE_DVBT, 0, RV_NO_KEY, 1, -1, 0, 0), 2);
  EXPECT_EQ(db.GetChannellist(&list, -1, 0, RV_NO_KEY, 9, -1, 1, 0), 0);
  EXPECT_EQ(db.GetChannellist(&list, -1, 0, RV_NO_KEY, 9, -1, 1, 1), 0);
  EXPECT_EQ(list.Channels.size(), 2u);

  // GetExternalInputs then refills the list. It still has two entries, but the first is now the
  // type-7 cable service with its locator's 346000 frequency.
  EXPECT_EQ(db.GetExternalInputs(nullptr), -1);
  ASSERT_EQ(db.GetExternalInputs(&list), 0);
  ASSERT_EQ(list.Channels.size(), 2u);
  EXPECT_EQ(list.Channels.front().ServiceType, 7);
  EXPECT_EQ(list.Channels.front().Frequency, 346000);
}

TEST_F(ChannellistFilter, GetChannelCodes) {
  CRVChannel ch;
  // GetChannel answers RV_NO_KEY with -5, unlike the -7 of the record getters.
  // GetRecordsOfTunerequest fills in the service's locator and tuning space. On an unknown key it
  // resets the service record, so its key reads RV_NO_KEY instead of the 200 left from the earlier
  // call.
  EXPECT_EQ(db.GetChannel(RV_NO_KEY, &ch), -5);
  EXPECT_EQ(db.GetChannel(100, nullptr), -1);
  EXPECT_EQ(db.GetChannel(4711, &ch), -7);
  RV_TUNEREQUEST_RECORDS records;
  ASSERT_EQ(db.GetRecordsOfTunerequest(200, &records), 0);
  EXPECT_EQ(records.Tuningspace.Key, sat);
  EXPECT_EQ(records.Locator.Key, 21u);
  EXPECT_EQ(db.GetRecordsOfTunerequest(4711, &records), -7);
  EXPECT_EQ(records.Tunerequest.Key, RV_NO_KEY);
}

// Builds a station record with only the ids the test uses; every other member stays zero from the
// value initialisation.
LUMO_NORMALISED_STATION Station(std::uint64_t id, std::uint16_t x26, std::uint16_t vps, std::uint16_t onid,
                                std::uint16_t sid, std::uint16_t tsid) {
  LUMO_NORMALISED_STATION s{};
  s.qwLumoId = id;
  s.wWstX26 = x26;
  s.wVpsCni = vps;
  s.wOnid = onid;
  s.wSid = sid;
  s.wTsid = tsid;
  return s;
}

// Rows run in order on the same records, so each row starts from what the row before left. Row two
// checks that an all-zero station changes nothing set by row one. Row four checks that 0xFFFF in
// all three ids keeps the 9, 8, 7 just stored.
TEST(StationIds, WhatTheStationRecordReplaces) {
  CRVChannelDatabase db;
  const std::uint64_t satLoc = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 20, AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10));
  const std::uint64_t tvLoc = AddLoc(db, RVDVR_MEDIATYPE_TV_ANALOG, 21, AddSpace(db, RVDVR_MEDIATYPE_TV_ANALOG, 11), 471250);
  // Service gives the digital record ONID 1, SID 1 and TSID 1101; the analogue records get no
  // triple from it.
  CRVTunerequest digital = Service(RVDVR_MEDIATYPE_DVBS, 30, satLoc, "Digital");
  digital.IdWstX26 = 0x1111;
  AddService(db, digital);
  CRVTunerequest analog = Service(RVDVR_MEDIATYPE_TV_ANALOG, 31, tvLoc, "Analog");
  analog.ONID = 5;  // a triple of its own, even on an analogue service
  analog.SID = 6;
  analog.TSID = 7;
  AddService(db, analog);
  AddService(db, Service(RVDVR_MEDIATYPE_TV_ANALOG, 32, tvLoc, "Bare"));

  const struct {
    const char* what;
    std::uint64_t key;
    LUMO_NORMALISED_STATION station;
    std::uint64_t lumoId;
    std::uint16_t x26, vps, onid, sid, tsid;
  } rows[] = {
      {"digital keeps its triple, X/26 0x3000 ignored", 30, Station(4711, 0x3000, 0x0DC1, 9, 9, 9), 4711, 0x1111,
       0x0DC1, 1, 1, 1101},
      {"zero values change nothing", 30, Station(0, 0, 0, 0, 0, 0), 4711, 0x1111, 0x0DC1, 1, 1, 1101},
      {"analogue takes the given triple", 31, Station(12, 0x2222, 0, 9, 8, 7), 12, 0x2222, 0, 9, 8, 7},
      {"no triple given keeps the stored one", 31, Station(0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF), 12, 0x2222, 0, 9, 8, 7},
      {"analogue without triple takes one", 32, Station(0, 0, 0, 3, 2, 1), 0, 0, 0, 3, 2, 1},
  };
  for (const auto& r : rows) {
    ASSERT_EQ(db.SetStationIds(r.key, &r.station), 0) << r.what;
    const CRVTunerequest& t = db.Tunerequests.at(r.key);
    EXPECT_EQ(t.LumoID, r.lumoId) << r.what;
    EXPECT_EQ(t.IdWstX26, r.x26) << r.what;
    EXPECT_EQ(t.IdVpsCni, r.vps) << r.what;
    EXPECT_EQ(t.ONID, r.onid) << r.what;
    EXPECT_EQ(t.SID, r.sid) << r.what;
    EXPECT_EQ(t.TSID, r.tsid) << r.what;
  }
  // A null station gives -1 and an unknown key gives -7.
  EXPECT_EQ(db.SetStationIds(30, nullptr), -1);
  const LUMO_NORMALISED_STATION any = Station(1, 0, 0, 0, 0, 0);
  EXPECT_EQ(db.SetStationIds(999, &any), -7);
  db.Modified = 0;
}

} // namespace
