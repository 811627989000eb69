/*
 * Converts locator parameters between their numbers and the names the channel files use, through
 * small constant tables searched linearly. Lookups by value return the name of the first row with
 * that value. Lookups by name return the value of the first row whose name matches, with case
 * ignored. The FEC table maps a rate number to its fraction and back.
 */
#include "channels/database/LocatorEnums.h"

#include "support/text/Text.h"

#include <iterator>

namespace {

struct NamedValue {
  std::int32_t value;
  const char* name;
};

constexpr NamedValue kPolarisations[] = {
    {1, "Horizontal"}, {2, "Vertical"}, {3, "CircularLeft"}, {4, "CircularRight"}};

constexpr NamedValue kDeliverySystems[] = {{0, "Auto"}, {1, "DVBS"}, {2, "DVBS2"}};

// In value order, so that turning a name back finds its first value ("QAMAuto" 4,
// "QPSK" 20, "8PSK" 27). 21, 22, 25, 26 and 28 have no name.
constexpr NamedValue kModulations[] = {
    {1, "QAM16"},   {2, "QAM32"},   {3, "QAM64"},   {4, "QAMAuto"},  {5, "QAMAuto"},  {6, "QAMAuto"},
    {7, "QAM128"},  {8, "QAMAuto"}, {9, "QAMAuto"}, {10, "QAMAuto"}, {11, "QAM256"},  {12, "QAMAuto"},
    {13, "QAMAuto"}, {14, "QAMAuto"}, {15, "QAMAuto"}, {16, "QAMAuto"}, {17, "QAMAuto"}, {18, "QAMAuto"},
    {19, "QAMAuto"}, {20, "QPSK"},  {23, "8VSB"},   {24, "16VSB"},   {27, "8PSK"},    {29, "16APSK"},
    {30, "32APSK"},  {31, "QPSK"},  {32, "8PSK"},
};

struct FecPair {
  std::int32_t value;
  std::int32_t numerator;
  std::int32_t denominator;
};

// 9, 10 and 11 are 6/7, 8/9 and 9/10 here, as the stored files have them.
constexpr FecPair kFecPairs[] = {{1, 1, 2}, {2, 2, 3},  {3, 3, 4}, {4, 3, 5},  {5, 4, 5},  {6, 5, 6},
                                 {7, 5, 11}, {8, 7, 8}, {9, 6, 7}, {10, 8, 9}, {11, 9, 10}};

// Returns "" when no row has the value; names are string literals, so the pointer stays valid.
template <std::size_t N>
const char* NameOf(const NamedValue (&table)[N], std::int32_t value) {
  for (const NamedValue& row : table) {
    if (row.value == value) return row.name;
  }
  return "";
}

template <std::size_t N>
std::int32_t ValueOf(const NamedValue (&table)[N], const char* name) {
  // Null and empty names give 0 at once. For delivery systems 0 is also the value of "Auto", so a
  // 0 result alone does not tell "Auto" from an unknown name.
  if (name == nullptr || *name == 0) return 0;
  for (const NamedValue& row : table) {
    if (textutil::EqualsNoCase(row.name, name)) return row.value;
  }
  return 0;
}

} // namespace

const char* RV_PolarisationName(std::int32_t value) { return NameOf(kPolarisations, value); }
std::int32_t RV_PolarisationFromName(const char* name) { return ValueOf(kPolarisations, name); }
const char* RV_DeliverySystemName(std::int32_t value) { return NameOf(kDeliverySystems, value); }
std::int32_t RV_DeliverySystemFromName(const char* name) { return ValueOf(kDeliverySystems, name); }
const char* RV_ModulationName(std::int32_t value) { return NameOf(kModulations, value); }
std::int32_t RV_ModulationFromName(const char* name) { return ValueOf(kModulations, name); }

bool RV_FecRatePair(std::int32_t value, std::int32_t& numerator, std::int32_t& denominator) {
  for (const FecPair& row : kFecPairs) {
    if (row.value == value) {
      numerator = row.numerator;
      denominator = row.denominator;
      return true;
    }
  }
  // On a miss both outputs are zeroed, so the caller never keeps values from before the call.
  numerator = denominator = 0;
  return false;
}

// Only the exact pair matches, not an equal fraction: 3/5 gives 4, but 6/10 gives -1.
std::int32_t RV_FecRateFromPair(std::int32_t numerator, std::int32_t denominator) {
  for (const FecPair& row : kFecPairs) {
    if (row.numerator == numerator && row.denominator == denominator) return row.value;
  }
  return -1;
}
