/*
 * Looks up station names by VPS CNI in a table kept in ascending CNI order, and decides whether
 * two name strings mean the same station. The CNI look-up is a binary search, so the row order is
 * part of its correctness. Name matching normalises both names, then tries the alias pairs in
 * either direction.
 */
#include "channels/reference/StationNames.h"

#include "support/text/Text.h"

#include <algorithm>
#include <iterator>

namespace {

// VPS CNIs as registered for broadcast identification. Only codes known
// reliably are listed; an unknown CNI simply has no name.
constexpr CniStationName kCniNames[] = {
    {0x0AC1, "ORF 1", ""},
    {0x0AC2, "ORF 2", ""},
    {0x0AC9, "MTV", "MTV Austria"},
    {0x0ACB, "ORF 2", "ORF 2 Burgenland"},
    {0x0DC1, "ARD", "Das Erste"},
    {0x0DC2, "ZDF", ""},
    {0x0DC7, "3sat", ""},
    {0x0DFB, "MDR", "MDR (Thüringen)"},
    {0x0DFE, "MDR", "MDR"},
};

// Entries are only lowercased, not stripped like the names, so each must be written without
// blanks, underscores or full stops to match.
constexpr StationNameAlias kAliases[] = {
    {"ARD", "DasErste"}, {"Kabel1", "KabelEins"}, {"Pro7", "ProSieben"}, {"RTL2", "RTLII"}, {"SRTL", "SuperRTL"},
};

// Names are copied into buffers of 256 characters before they are compared.
constexpr std::size_t kNameCapacity = 256;

// E.g. "Das Erste" and "das_erste." both become "daserste".
std::string Normalise(std::string_view name) {
  std::string out;
  for (char c : textutil::TruncateToCapacity(name, kNameCapacity)) {
    if (c != ' ' && c != '_' && c != '.') out += c;
  }
  return textutil::ToLowerAscii(out);
}

} // namespace

int GetCniStationNameCount() { return static_cast<int>(std::size(kCniNames)); }

const CniStationName* GetCniStationNameRow(int index) {
  if (index < 0 || index >= GetCniStationNameCount()) return nullptr;
  return &kCniNames[index];
}

const CniStationName* FindCniStationName(std::uint16_t cni) {
  // lower_bound gives the first row whose CNI is not below the key; the equality test turns a CNI
  // falling between rows into nullptr.
  const auto it = std::lower_bound(std::begin(kCniNames), std::end(kCniNames), cni,
                                   [](const CniStationName& row, std::uint16_t value) { return row.cni < value; });
  return it != std::end(kCniNames) && it->cni == cni ? &*it : nullptr;
}

std::string LookupStationNameByCni(std::uint16_t cni) {
  const CniStationName* row = FindCniStationName(cni);
  return row ? row->name : "";
}

int GetStationNameAliasCount() { return static_cast<int>(std::size(kAliases)); }

const StationNameAlias* GetStationNameAlias(int index) {
  if (index < 0 || index >= GetStationNameAliasCount()) return nullptr;
  return &kAliases[index];
}

bool SameStationName(std::string_view nameA, std::string_view nameB) {
  const std::string a = Normalise(nameA);
  const std::string b = Normalise(nameB);
  if (a == b) return true;
  for (const StationNameAlias& alias : kAliases) {
    const std::string x = textutil::ToLowerAscii(alias.a);
    const std::string y = textutil::ToLowerAscii(alias.b);
    // E.g. "ARD" and "Das Erste" normalise to "ard" and "daserste", which equal the lowercased
    // pair.
    if ((a == x && b == y) || (a == y && b == x)) return true;
  }
  return false;
}
