// Clean-up, removal of a system, and the channel numbers of the country's order.
#include "channels/database/CountryCodes.h"
#include "channels/database/CRVChannelDatabase.h"
#include "tests/channels_database/StoreTestSupport.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace storetest;

namespace {

// The cut-off date for CleanUp; Mixed sets each LastSeen relative to it.
constexpr std::int64_t kDate = 1767225600;

// Two DVB-S transponders (one with a service that stays), a DVB-C transponder
// whose only service is old, and an external input.
CRVChannelDatabase Mixed() {
  CRVChannelDatabase db;
  AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, 1);
  AddLoc(db, RVDVR_MEDIATYPE_DVBS, 3, 1, 12000000);
  AddSpace(db, RVDVR_MEDIATYPE_DVBC, 4);
  AddLoc(db, RVDVR_MEDIATYPE_DVBC, 5, 4, 346000);
  // lastSeen is stored as given, and the key doubles as the last Service argument, which keeps the
  // services apart.
  auto add = [&](std::uint64_t key, std::uint64_t locator, std::int32_t type, std::int64_t lastSeen,
                 std::int32_t serviceType = RV_SERVICE_TV_FTA) {
    CRVTunerequest t = Service(type, key, locator, "S" + std::to_string(key), serviceType,
                               static_cast<std::uint16_t>(key));
    t.LastSeen = lastSeen;
    AddService(db, t);
  };
  add(10, 2, RVDVR_MEDIATYPE_DVBS, kDate);       // seen on the day: kept
  add(11, 2, RVDVR_MEDIATYPE_DVBS, kDate - 1);   // a second earlier: removed
  add(12, 3, RVDVR_MEDIATYPE_DVBS, -2);          // never seen: removed, and its locator
  add(13, 5, RVDVR_MEDIATYPE_DVBC, 100);         // old: removed with locator and tuning space
  AddSpace(db, RVDVR_MEDIATYPE_TV_ANALOG, 6);
  AddLoc(db, RVDVR_MEDIATYPE_TV_ANALOG, 7, 6, 0);
  add(14, 7, RVDVR_MEDIATYPE_TV_ANALOG, kDate + 10, RV_SERVICE_EXTERNAL_INPUT_1);
  return db;
}

// Collects the keys of any map of records, so whole key sets can be compared.
std::set<std::uint64_t> Keys(const auto& map) {
  std::set<std::uint64_t> keys;
  for (const auto& [key, record] : map) keys.insert(key);
  return keys;
}

TEST(CleanUp, RemovesOlderServicesAndEmptiedParents) {
  CRVChannelDatabase db = Mixed();
  ASSERT_EQ(db.Tunerequests.size(), 5u);
  // Zero and negative dates are rejected with RVCH_E_BAD_DATE, and nothing is removed.
  for (std::int64_t bad : {std::int64_t{0}, std::int64_t{-5}}) {
    EXPECT_EQ(db.CleanUp(bad), RVCH_E_BAD_DATE);
    EXPECT_EQ(db.Tunerequests.size(), 5u);
  }
  std::size_t removed = 0;
  // A service stays when LastSeen is at or after the date: 10 (kDate) and 14 (kDate + 10) stay,
  // while 11 (kDate - 1), 12 (-2) and 13 (100) go. removed counts only these three services;
  // locators 3 and 5 and tuning space 4 go because nothing is left under them.
  ASSERT_EQ(db.CleanUp(kDate, &removed), 0);
  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(Keys(db.Tunerequests), (std::set<std::uint64_t>{10, 14}));
  EXPECT_EQ(Keys(db.Locators), (std::set<std::uint64_t>{2, 7}));
  EXPECT_EQ(Keys(db.Tuningspaces), (std::set<std::uint64_t>{1, 6}));
  db.Modified = 0;
}

TEST(CleanUp, RemoveAllKeepsExternalInputs) {
  CRVChannelDatabase db = Mixed();
  // Every service except the external input is dropped, along with parents left without services.
  db.RemoveAll();
  EXPECT_EQ(Keys(db.Tunerequests), (std::set<std::uint64_t>{14}));
  EXPECT_EQ(Keys(db.Locators), (std::set<std::uint64_t>{7}));
  EXPECT_EQ(Keys(db.Tuningspaces), (std::set<std::uint64_t>{6}));
}

TEST(CleanUp, RemoveSystemTypeTakesOnlyThatSystem) {
  CRVChannelDatabase db = Mixed();
  // An invalid system type matches no tuning space, so nothing is removed.
  db.RemoveSystemType(RVDVR_MEDIATYPE_NOT_VALID);
  EXPECT_EQ(db.Tunerequests.size(), 5u);
  // Removing DVB-S takes tuning space 1, locators 2 and 3 and services 10 to 12. Removing DVB-C
  // afterwards leaves only tuning space 6 of the external input.
  db.RemoveSystemType(RVDVR_MEDIATYPE_DVBS);
  EXPECT_EQ(Keys(db.Tunerequests), (std::set<std::uint64_t>{13, 14}));
  EXPECT_EQ(Keys(db.Locators), (std::set<std::uint64_t>{5, 7}));
  EXPECT_EQ(Keys(db.Tuningspaces), (std::set<std::uint64_t>{4, 6}));
  db.RemoveSystemType(RVDVR_MEDIATYPE_DVBC);
  EXPECT_EQ(Keys(db.Tuningspaces), (std::set<std::uint64_t>{6}));
}

TEST(CleanUp, UpdateStreamTypeFillsOnlyMissingFormats) {
  CRVChannelDatabase db = Mixed();
  // A VideoFormat of 0 counts as missing and becomes 1, as does the unset format of service 12;
  // the set 3 is kept.
  db.Tunerequests.at(10).VideoFormat = 3;
  db.Tunerequests.at(11).VideoFormat = 0;
  ASSERT_EQ(db.UpdateStreamType(), 0);
  EXPECT_EQ(db.Tunerequests.at(10).VideoFormat, 3);
  EXPECT_EQ(db.Tunerequests.at(11).VideoFormat, 1);
  EXPECT_EQ(db.Tunerequests.at(12).VideoFormat, 1);
}

TEST(ChannelNumbers, ThreeLetterCountries) {
  struct Case {
    const char* in;
    const char* out;
  };
  // ISO 3166 three-letter codes map to two letters regardless of letter case; a two-letter code
  // and the empty string pass through.
  for (const Case& c : {Case{"DEU", "DE"}, Case{"gbr", "GB"}, Case{"ISR", "IL"}, Case{"CHE", "CH"}, Case{"DE", "DE"},
                        Case{"USA", "US"}, Case{"", ""}}) {
    EXPECT_EQ(RV_TwoLetterCountry(c.in), c.out) << c.in;
  }
}

TEST(ChannelNumbers, SortedListNumbersEveryServiceOnce) {
  CRVChannelDatabase db;
  GenerateDatabase(db, {500, 2, false});
  CRVChannellist de;
  CRVChannellist deu;
  // GetSortedChannellist returns 1 on success, and the three-letter code must give the same order
  // as the two-letter one.
  ASSERT_EQ(db.GetSortedChannellist(&de, "DE"), 1);
  ASSERT_EQ(db.GetSortedChannellist(&deu, "deu"), 1);
  ASSERT_EQ(de.Channels.size(), db.Tunerequests.size());
  int expected = 1;
  auto other = deu.Channels.begin();
  // Numbers run 1, 2, 3 … in list order, and other walks the deu list in step to compare keys
  // position by position.
  for (const CRVChannel& c : de.Channels) {
    EXPECT_EQ(c.SortChannelNumber, expected++);
    EXPECT_EQ(c.Key, other->Key);
    ++other;
  }
  // A null list is answered with 0.
  EXPECT_EQ(db.GetSortedChannellist(nullptr, "DE"), 0);

  // A null country is rejected without touching the database, so Modified stays 0. With DE, the
  // numbers of the sorted list are written into every service.
  EXPECT_EQ(db.UpdateChannelNumbers(nullptr), RVCH_E_ARGUMENT);
  EXPECT_EQ(db.Modified, 0);
  ASSERT_EQ(db.UpdateChannelNumbers("DE"), 0);
  EXPECT_EQ(db.Modified, 1);
  for (const CRVChannel& c : de.Channels) EXPECT_EQ(db.Tunerequests.at(c.Key).SortChannelNumber, c.SortChannelNumber);
  db.Modified = 0;
}

} // namespace
