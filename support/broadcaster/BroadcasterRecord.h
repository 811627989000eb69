// One row of the broadcaster table and the index entry beside it.
#pragma once

#include <cstdint>
#include <string>

struct BroadcasterRecord {
  std::uint16_t id = 0;        // 0 ends a table
  std::uint16_t idMaster = 0;  // 0 = no master
  std::int32_t country = -1;   // CMoxBroadcasterAndSortingTables::GetCountryIndex
  std::int32_t tvSystem = 0;
  std::string icon;
  std::uint32_t cni1 = 0;  // VPS CNI
  std::uint32_t cni2 = 0;  // teletext 8/30 format 1 network id
  std::uint32_t cni3 = 0;  // teletext 8/30 format 2 CNI
  std::uint32_t cni4 = 0;  // teletext X/26 CNI
  std::string cniText1;
  std::string cniText2;
  std::string nameShort;
  std::string name;
  std::int32_t lumoID = 0;  // station id of the TV-guide service; 0 or -1 = none
  std::string satName;
  std::string satProvider;
  std::uint16_t serviceID = 0;
  std::uint16_t transponderID = 0;
  std::uint16_t originalNetworkID = 0;

  bool operator==(const BroadcasterRecord&) const = default;
};

struct BroadcasterIndexEntry {
  std::uint32_t record = 0;  // position of the record in its table
  std::int32_t weight = 0;
};

// Texts of a record hold at most this many bytes (cut at a character boundary).
constexpr std::size_t kBroadcasterTextBytes = 129;

// originalNetworkID << 32 | transportStreamID << 16 | serviceID.
constexpr std::uint64_t MakeDvbId(std::uint16_t originalNetworkID, std::uint16_t transportStreamID,
                                  std::uint16_t serviceID) {
  return (static_cast<std::uint64_t>(originalNetworkID) << 32) |
         (static_cast<std::uint64_t>(transportStreamID) << 16) | serviceID;
}
inline std::uint64_t DvbIdOf(const BroadcasterRecord& record) {
  return MakeDvbId(record.originalNetworkID, record.transponderID, record.serviceID);
}
