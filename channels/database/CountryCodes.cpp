/*
 * Maps a country code to its two-letter form through a fixed table of three-letter codes, falling
 * back to the code's first two characters.
 */
#include "channels/database/CountryCodes.h"

#include "support/text/Text.h"

namespace {

struct CountryPair {
  const char* three;
  const char* two;
};

constexpr CountryPair kThreeToTwo[] = {
    {"AUT", "AT"}, {"DEU", "DE"}, {"FRA", "FR"}, {"GBR", "GB"}, {"ITA", "IT"}, {"BEL", "BE"}, {"NLD", "NL"},
    {"SWE", "SE"}, {"DNK", "DK"}, {"FIN", "FI"}, {"NOR", "NO"}, {"CHE", "CH"}, {"ESP", "ES"}, {"ISR", "IL"},
};

} // namespace

std::string RV_TwoLetterCountry(std::string_view code) {
  if (code.size() == 3) {
    for (const CountryPair& pair : kThreeToTwo) {
      if (textutil::EqualsNoCase(code, pair.three)) return pair.two;
    }
  }
  // Unknown three-letter codes are cut too, so "USA" gives "US". A code of one character or none
  // comes back unchanged.
  return std::string(code.substr(0, 2));
}
