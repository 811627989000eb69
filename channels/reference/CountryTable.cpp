/*
 * Holds a fixed table of countries by calling code, each with an analogue video standard and a
 * language id, and derives line count, frame rate and picture height from a standard. Rows are
 * read by index or searched by calling code. Lines, frame rate and height adjustment all rest on
 * one private test, Is525, so adding a standard there changes all three together.
 */
#include "channels/reference/CountryTable.h"

#include <iterator>

namespace {

// Rows are not in numeric order, so look-ups scan linearly; countries marked AnalogVideo_None
// report None rather than the PAL B fallback.
constexpr CountryRow kCountries[] = {
    {0x10000000, " PAL-60", AnalogVideo_PAL_60, 0},
    {1, "United States", AnalogVideo_NTSC_M, 1033},
    {7, "Russia", AnalogVideo_SECAM_D, 1049},
    {20, "Egypt", AnalogVideo_PAL_B, 3073},
    {232, "Sierra Leone", AnalogVideo_PAL_B, 0},
    {30, "Greece", AnalogVideo_PAL_B, 1032},
    {31, "Netherlands", AnalogVideo_PAL_B, 1043},
    {32, "Belgium", AnalogVideo_PAL_B, 2067},
    {33, "France", AnalogVideo_SECAM_L, 1036},
    {34, "Spain", AnalogVideo_PAL_B, 3082},
    {36, "Hungary", AnalogVideo_PAL_D, 1038},
    {351, "Portugal", AnalogVideo_PAL_B, 2070},
    {353, "Ireland", AnalogVideo_PAL_I, 6153},
    {356, "Malta", AnalogVideo_PAL_B, 1082},
    {358, "Finland", AnalogVideo_PAL_B, 1035},
    {359, "Bulgaria", AnalogVideo_PAL_D, 1026},
    {370, "Lithuania", AnalogVideo_None, 1063},
    {371, "Latvia", AnalogVideo_None, 1062},
    {372, "Estonia", AnalogVideo_None, 1061},
    {385, "Croatia", AnalogVideo_PAL_B, 1050},
    {386, "Slovenia", AnalogVideo_PAL_B, 1060},
    {389, "Macedonia", AnalogVideo_PAL_B, 1071},
    {39, "Italy", AnalogVideo_PAL_B, 1040},
    {40, "Romania", AnalogVideo_PAL_D, 1048},
    {41, "Switzerland", AnalogVideo_PAL_B, 2055},
    {420, "Czech Republic", AnalogVideo_PAL_D, 1029},
    {421, "Slovakia", AnalogVideo_PAL_D, 1051},
    {43, "Austria", AnalogVideo_PAL_B, 3079},
    {44, "United Kingdom", AnalogVideo_PAL_I, 2057},
    {45, "Denmark", AnalogVideo_PAL_B, 1030},
    {46, "Sweden", AnalogVideo_PAL_B, 1053},
    {47, "Norway", AnalogVideo_PAL_B, 1044},
    {48, "Poland", AnalogVideo_PAL_D, 1045},
    {49, "Germany", AnalogVideo_PAL_B, 1031},
    {54, "Argentina", AnalogVideo_PAL_N, 11274},
    {55, "Brazil", AnalogVideo_PAL_M, 1046},
    {61, "Australia", AnalogVideo_PAL_B, 3081},
    {64, "New Zealand", AnalogVideo_PAL_B, 5129},
    {81, "Japan", AnalogVideo_NTSC_M_J, 1041},
    {86, "China", AnalogVideo_PAL_D, 2052},
    {886, "Taiwan", AnalogVideo_NTSC_M, 1028},
    {90, "Turkey", AnalogVideo_PAL_B, 1055},
    {961, "Lebanon", AnalogVideo_SECAM_B, 12289},
    {972, "Israel", AnalogVideo_PAL_B, 1037},
};
// Breaks the build when a row is added or removed without updating this count.
static_assert(std::size(kCountries) == 44);


// Compares whole values, so AnalogVideo_None or a mask combining several standard bits counts as
// 625-line.
bool Is525(std::uint32_t standard) {
  switch (standard) {
    case AnalogVideo_NTSC_M:
    case AnalogVideo_NTSC_M_J:
    case AnalogVideo_NTSC_433:
    case AnalogVideo_PAL_M:
    case AnalogVideo_PAL_60: return true;
    default: return false;
  }
}

} // namespace

int GetCountryCount() { return static_cast<int>(std::size(kCountries)); }

const CountryRow* GetCountryRow(int index) {
  if (index < 0 || index >= GetCountryCount()) return nullptr;
  return &kCountries[index];
}

// The first matching row wins; only a calling code with no row falls back to PAL B.
std::uint32_t GetVideoStandardOfCountry(std::uint32_t callingCode) {
  for (const CountryRow& row : kCountries) {
    if (row.callingCode == callingCode) return row.standard;
  }
  return AnalogVideo_PAL_B;
}

int GetLinesOfStandard(std::uint32_t standard) { return Is525(standard) ? 525 : 625; }

double GetFrameRateOfStandard(std::uint32_t standard) { return Is525(standard) ? 29.97 : 25.0; }

void AdjustPictureHeight(PictureSize& size, std::uint32_t standard) {
  // Integer division: 640x480 gives 64000/480 = 133 and is kept, 720x480 gives 150 and goes on. A
  // zero height skips the division, matches no pair and stays 0.
  if (size.height != 0 && size.width * 100 / size.height == 133) return;
  struct Pair {
    int lines525;
    int lines625;
  };
  static constexpr Pair kHeights[] = {{120, 144}, {240, 288}, {480, 576}};
  const bool is525 = Is525(standard);
  // The first hit returns; e.g. 720x576 under NTSC M (ratio 125) becomes 720x480, while heights
  // outside the table are left unchanged.
  for (const Pair& pair : kHeights) {
    if (is525 && size.height == pair.lines625) {
      size.height = pair.lines525;
      return;
    }
    if (!is525 && size.height == pair.lines525) {
      size.height = pair.lines625;
      return;
    }
  }
}
