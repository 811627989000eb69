/*
 * Checks the broadcast channel table through its public functions: names looked up by a frequency
 * in hertz, row getters by index, the order and size of each band's block of rows, and the raster
 * every ranged row must sit on. Rows store kilohertz, so 567250000 Hz matches the 567250 kHz
 * carrier of UHF 33. The tests walk the table by index from 0 to GetChannelCount() - 1, so they
 * depend on the row order as well as on the values.
 */
#include "channels/reference/BroadcastChannelTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// With exact set, a frequency must hit a row's carrier exactly, or for digital look-ups a
// channel's centre; without it, any frequency inside a row's low-high range is enough. So
// 567300000 Hz still names 33, while the exact look-up gives an empty name.
TEST(BroadcastChannelTable, NamesOfFrequencies) {
  struct Case {
    std::uint64_t hz;
    bool exact, digital, withStandard;
    const char* name;
  };
  // Where ranges of two bands hold the same frequency, as 184.5 MHz does for E6 and the French 06,
  // these rows fix which name wins. A frequency outside every row, such as 0, 1 kHz or 900 MHz,
  // gives an empty name.
  const Case cases[] = {
      {567250000, true, false, false, "33"},
      {567250000, true, false, true, "33"},  // UHF rows have no standard text
      {327250000, true, false, true, "S24 (B)"},
      {327250000, true, false, false, "S24"},
      {474000000, true, true, false, "21"},   // the centre of UHF 21
      {474166000, false, true, false, "21"},  // an offset DVB-T carrier
      {474166000, true, true, false, ""},
      {567300000, false, false, false, "33"},
      {567300000, true, false, false, ""},
      {174928000, true, false, false, "5A"},   // DAB blocks by their centre
      {1470080000, true, false, false, "LK"},
      {53750000, true, false, true, "A (B-ITA)"},
      {46250000, true, false, true, "0 (B-AUS)"},
      {199250000, true, false, true, "IX (D)"},
      {184000000, true, false, true, "06 (L)"},
      {855250000, true, false, false, "69"},
      {858000000, true, true, false, "69"},
      {113000000, true, true, false, "S2"},    // replaced by 114.5 MHz
      {121000000, true, true, false, "S3"},
      {129000000, true, true, false, "S4"},
      {113000000, true, false, false, ""},     // only digital look-ups replace
      {184500000, false, true, false, "E6"},
      {194500000, false, true, false, "F"},    // DAB block 7D is near, but never a digital match
      {1000, false, true, false, ""},
      {0, false, false, false, ""},
      {900000000, false, false, false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.name, GetChannelName(c.hz, c.exact, c.digital, c.withStandard))
        << c.hz << " exact " << c.exact << " digital " << c.digital;
  }
}

TEST(BroadcastChannelTable, TellingRowsAndGetters) {
  // 237 rows. The indexes 237 and -1 checked below lie just outside, where the getters return 0
  // and the row pointer is null.
  ASSERT_EQ(237, GetChannelCount());
  struct Row {
    const char* name;
    const char* band;
    std::uint32_t carrier, low, high;
  };
  // K-Band and L-Band rows carry only a carrier, with low and high both 0. Every other band here
  // has a range that starts 1250 kHz below the carrier.
  const Row telling[] = {
      {"5A", "K-Band", 174928, 0, 0},          {"LK", "L-Band", 1470080, 0, 0},
      {"S24", "VHF Cable", 327250, 326000, 334000}, {"A", "VHF Italy", 53750, 52500, 59500},
      {"0", "VHF Australia", 46250, 45000, 52000},  {"IX", "VHF OIRT", 199250, 198000, 206000},
      {"06", "VHF France", 184000, 182750, 190750}, {"A05", "VHF M/N", 77250, 76000, 82000},
      {"33", "UHF", 567250, 566000, 574000},        {"69", "UHF", 855250, 854000, 862000},
  };
  for (const Row& want : telling) {
    int found = -1;
    // Band and name together pick the row, since names are only checked to be unique within one
    // band.
    for (int i = 0; i < GetChannelCount(); ++i) {
      if (std::string(GetChannelRow(i)->name) == want.name && std::string(GetChannelRow(i)->band) == want.band) found = i;
    }
    ASSERT_GE(found, 0) << want.name;
    EXPECT_EQ(want.carrier, GetChannelCarrier(found)) << want.name;
    EXPECT_EQ(want.low, GetChannelLow(found)) << want.name;
    EXPECT_EQ(want.high, GetChannelHigh(found)) << want.name;
  }
  EXPECT_EQ(0u, GetChannelCarrier(237));
  EXPECT_EQ(0u, GetChannelLow(237));
  EXPECT_EQ(0u, GetChannelHigh(-1));
  EXPECT_EQ(nullptr, GetChannelRow(237));
}

TEST(BroadcastChannelTable, BandsInOrderWithTheirCountsAndStandards) {
  struct Band {
    const char* band;
    const char* standard;
    int rows;
    const char* first;
    const char* last;
  };
  // The table is one run of blocks in this order. VHF and VHF Cable each appear twice, split at
  // E4/S01 and E12/S11, so a band name alone does not mark one block. The counts add up to 237.
  const Band bands[] = {
      {"K-Band", "", 40, "5A", "13F"},          {"L-Band", "", 23, "LA", "LW"},
      {"VHF", "B", 3, "E2", "E4"},              {"VHF Cable", "B", 13, "S01", "S10"},
      {"VHF", "B", 8, "E5", "E12"},             {"VHF Cable", "B", 31, "S11", "S41"},
      {"VHF Italy", "B-ITA", 10, "A", "H2"},    {"VHF Australia", "B-AUS", 14, "0", "12"},
      {"VHF OIRT", "D", 12, "I", "XII"},        {"VHF France", "L", 22, "06", "27"},
      {"VHF M/N", "M/N", 12, "A05", "A16"},     {"UHF", "", 49, "21", "69"},
  };
  int index = 0;
  for (const Band& band : bands) {
    EXPECT_STREQ(band.first, GetChannelRow(index)->name) << band.band;
    // index carries on from block to block, so each block must start right where the previous one
    // ended.
    for (int i = 0; i < band.rows; ++i, ++index) {
      const BroadcastChannel* row = GetChannelRow(index);
      ASSERT_NE(nullptr, row);
      EXPECT_STREQ(band.band, row->band) << index;
      EXPECT_STREQ(band.standard, row->standard) << index;
    }
    EXPECT_STREQ(band.last, GetChannelRow(index - 1)->name) << band.band;
  }
  EXPECT_EQ(237, index);
}

// Mistakes a hand-edited row would make: a carrier outside its channel, a width
// or carrier offset off the band's raster, a name given twice in one band.
TEST(BroadcastChannelTable, EveryRowOnItsBandsRaster) {
  // Channel widths in kHz per band. VHF Cable is left out because its width depends on the
  // frequency, and rows without a range are skipped before this map is read.
  const std::map<std::string, std::uint32_t> widths = {
      {"VHF", 7000},          {"VHF Italy", 7000}, {"VHF Australia", 7000}, {"VHF OIRT", 8000},
      {"VHF France", 8000},   {"VHF M/N", 6000},   {"UHF", 8000},
  };
  std::map<std::string, std::set<std::string>> namesOfBand;
  for (int i = 0; i < GetChannelCount(); ++i) {
    const BroadcastChannel& row = *GetChannelRow(i);
    // insert returns false for a second name in the same band, which flags the row.
    EXPECT_TRUE(namesOfBand[row.band].insert(row.name).second) << row.band << " " << row.name;
    if (row.highKHz == 0) {
      EXPECT_EQ(0u, row.lowKHz) << row.name;
      continue;
    }
    EXPECT_LT(row.lowKHz, row.carrierKHz) << row.name;
    EXPECT_LT(row.carrierKHz, row.highKHz) << row.name;
    // Worked example, UHF 33: low 566000, carrier 567250 (1250 above low), high 574000, width
    // 8000.
    EXPECT_EQ(1250u, row.carrierKHz - row.lowKHz) << row.band << " " << row.name;
    const std::uint32_t width = row.highKHz - row.lowKHz;
    if (std::string(row.band) == "VHF Cable") {
      // 7 MHz below the hyperband, 8 MHz from 302 MHz on.
      EXPECT_EQ(row.lowKHz >= 302000 ? 8000u : 7000u, width) << row.name;
    } else {
      EXPECT_EQ(widths.at(row.band), width) << row.band << " " << row.name;
    }
  }
}

} // namespace
