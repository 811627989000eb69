/*
 * Maps country codes and country names to their position in one fixed table, and maps TV system
 * names to their numbers, in both directions. A country's number is its position in kCountries.
 * That position is what records store and what CountryCode turns back into a code. The assertion
 * keeps the table's length equal to kCountryCount, which sets the bound of CountryCode.
 */
#include "support/broadcaster/BroadcasterCodes.h"

#include <iterator>

namespace broadcaster {
namespace {

struct Country {
  std::string_view code;
  std::string_view name;
};

// Order defines the stored numbers, so inserting or moving a row renumbers every country after it.
// The name's suffix need not match the code, as the "GB" row shows.
constexpr Country kCountries[] = {
    {"AT", "kBroadcasterCountryAT"}, {"BE", "kBroadcasterCountryBE"}, {"CH", "kBroadcasterCountryCH"},
    {"CZ", "kBroadcasterCountryCZ"}, {"DE", "kBroadcasterCountryDE"}, {"DK", "kBroadcasterCountryDK"},
    {"ES", "kBroadcasterCountryES"}, {"FI", "kBroadcasterCountryFI"}, {"FR", "kBroadcasterCountryFR"},
    {"GR", "kBroadcasterCountryGR"}, {"HR", "kBroadcasterCountryHR"}, {"HU", "kBroadcasterCountryHU"},
    {"IS", "kBroadcasterCountryIS"}, {"IE", "kBroadcasterCountryIE"}, {"IT", "kBroadcasterCountryIT"},
    {"LU", "kBroadcasterCountryLU"}, {"NL", "kBroadcasterCountryNL"}, {"NO", "kBroadcasterCountryNO"},
    {"PL", "kBroadcasterCountryPL"}, {"PT", "kBroadcasterCountryPT"}, {"SE", "kBroadcasterCountrySE"},
    {"SI", "kBroadcasterCountrySI"}, {"SK", "kBroadcasterCountrySK"}, {"SM", "kBroadcasterCountrySM"},
    {"TR", "kBroadcasterCountryTR"}, {"GB", "kBroadcasterCountryUK"}, {"UA", "kBroadcasterCountryUR"},
    {"US", "kBroadcasterCountryUSA"}, {"IL", "kBroadcasterCountryIL"}, {"AU", "kBroadcasterCountryAU"},
    {"TH", "kBroadcasterCountryTH"},
};
// Fails to build when a row is added or removed without changing kCountryCount.
static_assert(std::size(kCountries) == kCountryCount);

constexpr std::string_view kTvSystems[] = {"kBroadcasterTVSystemPAL", "kBroadcasterTVSystemNTSC",
                                           "kBroadcasterTVSystemSECAM"};

} // namespace

// Matching is exact and case-sensitive, so "de" gives -1. A two-character input is compared only
// against the codes.
std::int32_t CountryIndex(std::string_view codeOrName) {
  // Codes and names differ in length, so only one column needs comparing; the
  // look-ups of a channel list ask for a code each time.
  if (codeOrName.size() == 2) {
    for (std::size_t i = 0; i < std::size(kCountries); ++i) {
      if (kCountries[i].code[0] == codeOrName[0] && kCountries[i].code[1] == codeOrName[1]) {
        return static_cast<std::int32_t>(i);
      }
    }
    return -1;
  }
  for (std::size_t i = 0; i < std::size(kCountries); ++i) {
    if (kCountries[i].name == codeOrName) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::string_view CountryCode(std::int32_t index) {
  // A negative index or one at or past kCountryCount gives an empty view, not a read outside the
  // table.
  return index >= 0 && index < kCountryCount ? kCountries[index].code : std::string_view();
}

std::int32_t TvSystem(std::string_view name) {
  // The number is the position in kTvSystems: PAL 0, NTSC 1, SECAM 2.
  for (std::size_t i = 0; i < std::size(kTvSystems); ++i) {
    if (kTvSystems[i] == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::string_view TvSystemName(std::int32_t system) {
  return system >= 0 && system < static_cast<std::int32_t>(std::size(kTvSystems)) ? kTvSystems[system]
                                                                                   : std::string_view();
}

} // namespace broadcaster
