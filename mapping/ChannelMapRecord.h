// One row handed to CChannelMap::AddChannels: a receiver channel with the
// station id it was matched to (0 = none) and its signal identifiers.
#pragma once

#include "channels/database/RVText.h"

#include <cstdint>

struct ChannelMapRecord {
  std::uint64_t Id = 0;
  RVText<64> Name;
  std::uint16_t VpsCni = 0;
  std::uint16_t Wst830Fmt1 = 0;
  std::uint16_t Wst830Fmt2 = 0;
  std::uint16_t WstX26 = 0;
  std::uint64_t OnidSidTsid = 0;  // ONID << 32 | SID << 16 | TSID
  RVText<64> MediaKeyName;        // "DVB-S_KEY", ...
  RVText<64> MediaKeyValue;       // the tune request's key, decimal
};

inline std::uint64_t RV_PackDvbTriple(std::uint16_t onid, std::uint16_t sid, std::uint16_t tsid) {
  return (static_cast<std::uint64_t>(onid) << 32) | (static_cast<std::uint64_t>(sid) << 16) | tsid;
}
