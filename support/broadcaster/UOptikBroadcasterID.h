// Finds the broadcaster of a received service from its satellite service name,
// its provider and its DVB identifiers.
#pragma once

#include "support/broadcaster/BroadcasterTable.h"

#include <cstdint>
#include <string_view>

class UOptikBroadcasterID {
public:
  // name: service name as broadcast; provider, country (two-letter code) and
  // dvbId may be null. With providerRequired only records of that name and
  // provider count; with providerFirst those are tried before all records of that
  // name; otherwise all records of that name. Of the records found, the first
  // wins, unless one of them belongs to the given country, or (provider "BSKYB",
  // names "ITV", "ITV1", "ITVHD") a later one has the incoming DVB id.
  // *dvbId becomes the chosen record's DVB id (0 when none is found).
  // Returns the broadcaster id, 0 when none is found.
  static std::uint16_t GetBroadcasterIDAndDVBIDFromSatName(const char* name, const char* provider, bool providerFirst,
                                                           bool providerRequired, const char* country,
                                                           std::uint64_t* dvbId);
  // The same on a given table (for many look-ups on one snapshot).
  static std::uint16_t GetBroadcasterIDAndDVBIDFromSatName(const broadcaster::BroadcasterTable& table,
                                                           const char* name, const char* provider,
                                                           bool providerFirst, bool providerRequired,
                                                           const char* country, std::uint64_t* dvbId);
  // The same for texts the caller already holds (empty = not given).
  static std::uint16_t GetBroadcasterIDAndDVBIDFromSatName(const broadcaster::BroadcasterTable& table,
                                                           std::string_view name, std::string_view provider,
                                                           bool providerFirst, bool providerRequired,
                                                           std::string_view country, std::uint64_t* dvbId);
};
