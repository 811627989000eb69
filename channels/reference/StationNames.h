// Station names by VPS CNI, and the rule that decides whether two broadcast names
// denote the same station.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct CniStationName {
  std::uint16_t cni;
  const char* name;      // short name
  const char* longName;  // "" when there is none
};

// Rows in ascending CNI order.
int GetCniStationNameCount();
const CniStationName* GetCniStationNameRow(int index);  // nullptr outside the table
// The row of that CNI, nullptr when the table has none.
const CniStationName* FindCniStationName(std::uint16_t cni);
// The short name of that CNI, empty when the table has none.
std::string LookupStationNameByCni(std::uint16_t cni);

struct StationNameAlias {
  const char* a;
  const char* b;
};
int GetStationNameAliasCount();
const StationNameAlias* GetStationNameAlias(int index);

// Names match when they are equal without blanks, underscores and full stops,
// ignoring ASCII case, or when they form one of the alias pairs (compared the same way).
bool SameStationName(std::string_view nameA, std::string_view nameB);
