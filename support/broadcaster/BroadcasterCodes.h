// Country and TV-system names of the broadcaster files.
#pragma once

#include <cstdint>
#include <string_view>

namespace broadcaster {

constexpr int kCountryCount = 31;
// A two-letter code ("DE") or a name ("kBroadcasterCountryDE"), compared exactly;
// -1 for anything else.
std::int32_t CountryIndex(std::string_view codeOrName);
// The two-letter code of a country number, "" outside the table.
std::string_view CountryCode(std::int32_t index);
// "kBroadcasterTVSystemPAL" 0, "...NTSC" 1, "...SECAM" 2, else -1.
std::int32_t TvSystem(std::string_view name);
std::string_view TvSystemName(std::int32_t system);

} // namespace broadcaster
