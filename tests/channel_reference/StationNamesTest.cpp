/*
 * Checks two look-ups for station names. The first is a table of CNI codes kept in ascending
 * order, searched for a row or for its short name. The second is a comparison that treats two
 * spellings of one station as equal once blanks and case are ignored and a short alias list is
 * applied.
 */
#include "channels/reference/StationNames.h"

#include <gtest/gtest.h>

namespace {

TEST(StationNames, TellingRowsInCniOrder) {
  struct Case {
    std::uint16_t cni;
    const char* name;
    const char* longName;
  };
  const Case cases[] = {
      {0x0AC1, "ORF 1", ""}, {0x0AC9, "MTV", "MTV Austria"}, {0x0ACB, "ORF 2", "ORF 2 Burgenland"},
      {0x0DFB, "MDR", "MDR (Thüringen)"}, {0x0DFE, "MDR", "MDR"},
  };
  for (const Case& c : cases) {
    const CniStationName* row = FindCniStationName(c.cni);
    ASSERT_NE(nullptr, row) << std::hex << c.cni;
    EXPECT_STREQ(c.name, row->name);
    EXPECT_STREQ(c.longName, row->longName);
    EXPECT_EQ(c.name, LookupStationNameByCni(c.cni));
  }
  EXPECT_EQ(0x0AC1, GetCniStationNameRow(0)->cni);
  EXPECT_EQ(0x0DFE, GetCniStationNameRow(GetCniStationNameCount() - 1)->cni);
  // Strictly rising CNIs make each code unique. Finding every row by its own code must return that
  // very row.
  for (int i = 1; i < GetCniStationNameCount(); ++i) {
    EXPECT_LT(GetCniStationNameRow(i - 1)->cni, GetCniStationNameRow(i)->cni) << i;
    EXPECT_EQ(GetCniStationNameRow(i), FindCniStationName(GetCniStationNameRow(i)->cni));
  }
  // 0x0DFC lies between two known codes, so a miss inside the range is tested as well as misses
  // below the first code and above the last.
  for (std::uint16_t unknown : {0x0000, 0x0AC0, 0x0DFF, 0x0DFC, 0xFFFF}) {
    EXPECT_EQ(nullptr, FindCniStationName(unknown)) << unknown;
    EXPECT_EQ("", LookupStationNameByCni(unknown));
  }
}

TEST(StationNames, SameStationName) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Underscore and dot count as the same, while a hyphen does not. Two names that are both aliases
  // still differ when they name different stations.
  const Case cases[] = {
      {"Das Erste", "DasErste", true},   // blanks go
      {"Pro 7", "ProSieben", true},      // only through the alias, after blanks go
      {"ProSieben", "pro7", true},       // either order, any case
      {"ZDF_neo", "zdf.neo", true},
      {"ARD", "DASERSTE", true},         {"Kabel 1", "Kabel Eins", true},
      {"RTL II", "RTL2", true},          {"Super RTL", "S RTL", true},
      {"RTL", "RTL2", false},            {"Pro7", "Kabel1", false},
      {"ARD", "ZDF", false},             {"ARD-alpha", "ARD alpha", false},  // a hyphen stays
      {"", "", true},
  };
  for (const Case& c : cases) {
    // Both argument orders are checked, so the result must not depend on which name comes first.
    EXPECT_EQ(c.same, SameStationName(c.a, c.b)) << c.a << " / " << c.b;
    EXPECT_EQ(c.same, SameStationName(c.b, c.a)) << c.b << " / " << c.a;
  }
  EXPECT_EQ(5, GetStationNameAliasCount());
}

} // namespace
