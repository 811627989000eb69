/*
 * Tests the shared broadcaster and sorting tables, each test in a fresh resources folder from the
 * fixture. Without a readable broadcaster file the tables serve the built-in table and report not
 * loaded. A file that parses replaces it and is not read again. The sort-order file is read on
 * first use or on request. A position packs the list index of a broadcaster's family into the
 * upper 16 bits and the caller's sub key into the lower 16 bits; a broadcaster whose family is not
 * in the list gets 0x7FFFFFFF.
 */
#include "tests/broadcaster/BroadcasterFixture.h"

#include "support/broadcaster/BuiltinBroadcasters.h"

namespace {

using BroadcasterTables = BroadcasterFolder;

// Two families and two loners. 3 belongs to master 13 and 5 to master 12. 20 has no master. 21
// names master 77, which has no record, so 21 forms a family of its own under 77.
constexpr const char* kFamilies =
    "<broadcaster id=\"3\" idMaster=\"13\" name=\"ORF III\" country=\"AT\"/>\n"
    "<broadcaster id=\"5\" idMaster=\"12\" name=\"ORF 2 Europe\" country=\"AT\"/>\n"
    "<broadcaster id=\"12\" name=\"ORF 2\" country=\"AT\"/>\n"
    "<broadcaster id=\"13\" name=\"ORF III\" country=\"AT\"/>\n"
    "<broadcaster id=\"20\" name=\"Solo\" country=\"DE\"/>\n"
    "<broadcaster id=\"21\" idMaster=\"77\" name=\"Orphan\" country=\"DE\"/>\n";

// Both the two-letter code and the long enum-style name give the same index. The match is exact
// and case-sensitive, so "UK" and "de" give -1, as does an unknown TV system name.
TEST_F(BroadcasterTables, CountryAndTvSystemNames) {
  EXPECT_EQ(25, CMoxBroadcasterAndSortingTables::GetCountryIndex("GB"));
  EXPECT_EQ(25, CMoxBroadcasterAndSortingTables::GetCountryIndex("kBroadcasterCountryUK"));
  EXPECT_EQ(-1, CMoxBroadcasterAndSortingTables::GetCountryIndex("UK"));
  EXPECT_EQ(-1, CMoxBroadcasterAndSortingTables::GetCountryIndex("de"));
  EXPECT_EQ(1, CMoxBroadcasterAndSortingTables::GetTvSystem("kBroadcasterTVSystemNTSC"));
  EXPECT_EQ(-1, CMoxBroadcasterAndSortingTables::GetTvSystem("kBroadcasterTVSystemPAL60"));
}

// The fixture's folder is empty, so loading fails, yet every look-up keeps working from the
// built-in table. The sort order stays empty, so every position is the no-position value.
TEST_F(BroadcasterTables, WithoutFilesTheBuiltInTableServes) {
  EXPECT_FALSE(Tables().InitBroadcasterTable());
  EXPECT_FALSE(Tables().IsLoaded());
  const auto table = Tables().GetBroadcasterTable();
  EXPECT_EQ(broadcaster::BuiltinBroadcasterContent().records.size(), table->Records().size());
  ASSERT_NE(nullptr, table->FindById(5));
  EXPECT_EQ("ORF 2 Europe", table->FindById(5)->name);
  EXPECT_EQ(12, Tables().GetMasterId(5));
  EXPECT_FALSE(Tables().UpdateSortingTable());
  EXPECT_TRUE(Tables().GetSortingList().empty());
  EXPECT_EQ(0x7FFFFFFFu, Tables().GetSortPosition(5, 1));
}

// The second element has a non-numeric id. The whole file is rejected, not just that row, and the
// built-in record 3 stays in use.
TEST_F(BroadcasterTables, ABrokenFileLeavesTheBuiltInTable) {
  Write("channelsort_broadcaster.xml", "<broadcasters><broadcaster id=\"1\" name=\"x\"/>\n<broadcaster id=\"x\"/>");
  EXPECT_FALSE(Tables().InitBroadcasterTable());
  EXPECT_FALSE(Tables().IsLoaded());
  EXPECT_EQ("ORF III", Tables().GetBroadcasterTable()->FindById(3)->name);
}

// Six rows were read, and id 1, which only the built-in table would have, is gone.
TEST_F(BroadcasterTables, TheLoadedFileReplacesTheBuiltInTableOnce) {
  LoadBroadcasters(kFamilies);
  EXPECT_TRUE(Tables().IsLoaded());
  EXPECT_EQ(6u, Tables().GetBroadcasterTable()->Records().size());
  EXPECT_EQ(nullptr, Tables().GetBroadcasterTable()->FindById(1));
  // A loaded table is not read again.
  Write("channelsort_broadcaster.xml", "<broadcaster id=\"1\" name=\"new\"/>");
  // Returns true at once because a table is already loaded; the rewritten file is ignored, as the
  // unchanged count shows.
  EXPECT_TRUE(Tables().InitBroadcasterTable());
  EXPECT_EQ(6u, Tables().GetBroadcasterTable()->Records().size());

  struct Case {
    std::uint16_t id, master;
  };
  // GetMasterId gives idMaster when a row has one, even when no record has that id (21 gives 77).
  // It gives the id itself for a row without a master and for ids with no row at all (999, 0).
  const Case masters[] = {{3, 13}, {5, 12}, {12, 12}, {13, 13}, {20, 20}, {21, 77}, {999, 999}, {0, 0}};
  for (const Case& c : masters) EXPECT_EQ(c.master, Tables().GetMasterId(c.id)) << c.id;
}

// Dropped from the list: 99 with follow 0, 98 without follow, 0, and 20 with follow -1. Kept: 5
// inside the group. This leaves 13, 5, 3, 12, 21 at indexes 0 to 4.
TEST_F(BroadcasterTables, SortOrderFollowAndSharedPositions) {
  LoadBroadcasters(kFamilies);
  Write("channelsort_sortorder.xml",
        "<sortorder>\n"
        "  <sorting broadCasterID=\"13\" follow=\"1\"/>\n"
        "  <sorting broadCasterID=\"99\" follow=\"0\"/>\n"
        "  <sorting broadCasterID=\"98\"/>\n"
        "  <sorting broadCasterID=\"0\" follow=\"1\"/>\n"
        "  <group><sorting broadCasterID=\"5\" follow=\"2\"/></group>\n"
        "  <sorting broadCasterID=\"3\" follow=\"1\"/>\n"
        "  <sorting broadCasterID=\"12\" follow=\"1\"/>\n"
        "  <sorting broadCasterID=\"20\" follow=\"-1\"/>\n"
        "  <sorting broadCasterID=\"21\" follow=\"1\"/>\n"
        "</sortorder>\n");
  // The list is read on first use.
  EXPECT_EQ((std::vector<std::int32_t>{13, 5, 3, 12, 21}), Tables().GetSortingList());
  struct Case {
    std::uint16_t id, subKey;
    std::uint32_t position;
  };
  // Family positions: 3 takes index 0 from its master 13; 12 takes index 1, where its member 5
  // stands. 21 and 77 share index 4. So 21 with sub key 2 gives (4 << 16) | 2 = 0x00040002.
  const Case cases[] = {
      {13, 0, 0x00000000}, {3, 7, 0x00000007},     // one family, the first entry's position
      {5, 0, 0x00010000},  {12, 0xFFFF, 0x0001FFFF},  // 12 shares the position of its member 5
      {21, 2, 0x00040002}, {77, 0, 0x00040000},     // the master of 21 is not in the table
      {20, 0, 0x7FFFFFFF}, {99, 0, 0x7FFFFFFF}, {98, 0, 0x7FFFFFFF}, {0, 0, 0x7FFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(c.position, Tables().GetSortPosition(c.id, c.subKey)) << c.id;

  // Reading again replaces the list.
  Write("channelsort_sortorder.xml", "<sortorder><sorting broadCasterID=\"20\" follow=\"1\"/></sortorder>");
  // The new list holds only 20, so 20 moves to index 0 and 13 loses its position.
  EXPECT_TRUE(Tables().UpdateSortingTable());
  EXPECT_EQ(0u, Tables().GetSortPosition(20, 0));
  EXPECT_EQ(0x7FFFFFFFu, Tables().GetSortPosition(13, 0));
  Write("channelsort_sortorder.xml", "<sortorder>");
  // An unparsable file makes the update fail and empties the list instead of keeping the previous
  // one.
  EXPECT_FALSE(Tables().UpdateSortingTable());
  EXPECT_EQ(0x7FFFFFFFu, Tables().GetSortPosition(20, 0));
}

} // namespace
