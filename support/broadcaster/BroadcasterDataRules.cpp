/*
 * Checks a parsed broadcaster file row by row and collects a readable message for each rule that
 * is broken, without stopping at the first. A second function extracts the rows that carry a
 * station id into a new file content and renumbers their index entries.
 */
#include "support/broadcaster/BroadcasterDataRules.h"

#include <map>
#include <set>

namespace broadcaster {
namespace {

std::string Row(const BroadcasterRecord& r) { return "id " + std::to_string(r.id) + " (" + r.name + ")"; }

} // namespace

std::vector<std::string> CheckBroadcasterData(const BroadcasterFileContent& content) {
  std::vector<std::string> problems;
  std::set<std::uint16_t> ids;
  // Ids are gathered first, so a master may refer to a row that comes later in the file.
  for (const BroadcasterRecord& r : content.records) ids.insert(r.id);
  std::uint16_t previous = 0;
  // Code -> (station id, row) of the first row that has it; station id 0 = none.
  std::map<std::pair<int, std::uint64_t>, std::pair<std::int32_t, std::string>> owners;
  for (const BroadcasterRecord& r : content.records) {
    // Starting from previous = 0 makes id 0 fail. Because of "<=", a repeated id fails too.
    if (r.id == 0 || r.id <= previous) problems.push_back(Row(r) + ": ids must start at 1 and ascend");
    previous = r.id;
    if (r.idMaster != 0 && (r.idMaster == r.id || !ids.count(r.idMaster))) {
      problems.push_back(Row(r) + ": master " + std::to_string(r.idMaster) + " does not exist");
    }
    if (r.country < 0) problems.push_back(Row(r) + ": no country of the table");
    if (r.name.empty()) problems.push_back(Row(r) + ": no name");
    // A lumoID of zero or below counts as no station (0).
    const std::int32_t station = r.lumoID > 0 ? r.lumoID : 0;
    const std::uint32_t cnis[] = {r.cni1, r.cni2, r.cni3, r.cni4};
    for (int k = 0; k < 4; ++k) {
      if (cnis[k] > 0xFFFF) problems.push_back(Row(r) + ": cni" + std::to_string(k + 1) + " above 0xFFFF");
      if (cnis[k] == 0) continue;
      // The key pairs the column (0 to 3 for cni1 to cni4, 4 for DVB) with the value, so equal
      // numbers in different columns do not clash. A shared key is reported when the two rows name
      // different stations or have no station. Two rows with lumoID 7 sharing cni1 are allowed;
      // two rows without a station sharing it are not.
      const auto [it, added] = owners.try_emplace({k, cnis[k]}, station, Row(r));
      if (!added && (it->second.first != station || station == 0)) {
        problems.push_back(Row(r) + ": cni" + std::to_string(k + 1) + " also names " + it->second.second);
      }
    }
    const bool anyDvb = r.originalNetworkID || r.transponderID || r.serviceID;
    // Original network id and service id must both be non-zero once any of the three ids is set. A
    // transponder id alone is reported as incomplete.
    if (anyDvb && !(r.originalNetworkID && r.serviceID)) {
      problems.push_back(Row(r) + ": incomplete DVB identifiers");
    } else if (anyDvb) {
      const auto [it, added] = owners.try_emplace({4, DvbIdOf(r)}, station, Row(r));
      if (!added && (it->second.first != station || station == 0)) {
        problems.push_back(Row(r) + ": DVB identifiers also name " + it->second.second);
      }
    }
  }
  return problems;
}

// Keeps rows with lumoID > 0 and gives each a new index entry that points at its position in the
// result. The weight is taken from the original index entry at the same position, or 0 when the
// index is shorter than the records.
BroadcasterFileContent StationDatabaseOf(const BroadcasterFileContent& content) {
  BroadcasterFileContent stations;
  for (std::size_t i = 0; i < content.records.size(); ++i) {
    if (content.records[i].lumoID <= 0) continue;
    stations.index.push_back(BroadcasterIndexEntry{static_cast<std::uint32_t>(stations.records.size()),
                                                   i < content.index.size() ? content.index[i].weight : 0});
    stations.records.push_back(content.records[i]);
  }
  return stations;
}

} // namespace broadcaster
