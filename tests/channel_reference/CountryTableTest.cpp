/*
 * Checks the country table and the video-standard helpers built on it: rows found by calling code,
 * the standard used when a code is unknown, lines and frame rates per standard, and how a picture
 * height is moved between the 525-line and 625-line sizes.
 */
#include "channels/reference/CountryTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(CountryTable, TellingRowsAndUniqueCodes) {
  ASSERT_EQ(44, GetCountryCount());
  EXPECT_EQ(0x10000000u, GetCountryRow(0)->callingCode);
  EXPECT_STREQ(" PAL-60", GetCountryRow(0)->name);
  EXPECT_EQ(2048u, GetCountryRow(0)->standard);
  struct Case {
    const char* name;
    std::uint32_t code, standard;
    std::uint16_t language;
  };
  const Case cases[] = {
      {"United States", 1, 1, 1033},   {"Russia", 7, 8192, 1049},    {"France", 33, 262144, 1036},
      {"United Kingdom", 44, 256, 2057}, {"Germany", 49, 16, 1031},  {"Argentina", 54, 1024, 11274},
      {"Brazil", 55, 512, 1046},       {"Japan", 81, 2, 1041},       {"Lebanon", 961, 4096, 12289},
  };
  for (const Case& c : cases) {
    // Rows are searched by calling code. The uniqueness check below makes sure only one row can
    // match.
    const CountryRow* row = nullptr;
    for (int i = 0; i < GetCountryCount(); ++i) {
      if (GetCountryRow(i)->callingCode == c.code) row = GetCountryRow(i);
    }
    ASSERT_NE(nullptr, row) << c.name;
    EXPECT_STREQ(c.name, row->name);
    EXPECT_EQ(c.standard, row->standard) << c.name;
    EXPECT_EQ(c.language, row->languageId) << c.name;
    EXPECT_EQ(c.standard, GetVideoStandardOfCountry(c.code)) << c.name;
  }
  std::set<std::uint32_t> codes;
  for (int i = 0; i < GetCountryCount(); ++i) EXPECT_TRUE(codes.insert(GetCountryRow(i)->callingCode).second) << i;
  EXPECT_EQ(nullptr, GetCountryRow(44));
  // Unknown codes, 0 among them, fall back to standard 16, the one Germany's row uses.
  EXPECT_EQ(16u, GetVideoStandardOfCountry(999));
  EXPECT_EQ(16u, GetVideoStandardOfCountry(0));
}

TEST(CountryTable, LinesAndFrameRates) {
  // Only these values give 525 lines at 29.97. The value 3 is tested among the 625-line ones, so a
  // standard is matched as a whole value, not bit by bit.
  for (std::uint32_t standard : {1u, 2u, 4u, 512u, 2048u}) {
    EXPECT_EQ(525, GetLinesOfStandard(standard)) << standard;
    EXPECT_DOUBLE_EQ(29.97, GetFrameRateOfStandard(standard)) << standard;
  }
  for (std::uint32_t standard : {0u, 16u, 256u, 1024u, 4096u, 262144u, 3u}) {
    EXPECT_EQ(625, GetLinesOfStandard(standard)) << standard;
    EXPECT_DOUBLE_EQ(25.0, GetFrameRateOfStandard(standard)) << standard;
  }
}

TEST(CountryTable, PictureHeightAdjustments) {
  struct Case {
    PictureSize in;
    std::uint32_t standard;
    int height;
  };
  // On a 625-line standard, heights 480, 240 and 120 become 576, 288 and 144; on a 525-line
  // standard they map back the other way. Widths 640 and 384 keep their heights, and any other
  // height passes through unchanged.
  const Case cases[] = {
      {{720, 480}, 16, 576},  {{720, 240}, 16, 288}, {{352, 120}, 16, 144},  // 525 heights on a 625 standard
      {{720, 576}, 1, 480},   {{720, 288}, 2, 240},  {{176, 144}, 2048, 120},
      {{720, 576}, 16, 576},  {{720, 480}, 1, 480},                          // already right
      {{640, 480}, 16, 480},  {{384, 288}, 1, 288},                          // 4:3 keeps its height
      {{720, 500}, 16, 500},  {{720, 0}, 16, 0},                             // other heights stay
  };
  for (const Case& c : cases) {
    // The size is changed in place, and the width must never be touched.
    PictureSize size = c.in;
    AdjustPictureHeight(size, c.standard);
    EXPECT_EQ(c.height, size.height) << c.in.width << "x" << c.in.height << " standard " << c.standard;
    EXPECT_EQ(c.in.width, size.width);
  }
}

} // namespace
