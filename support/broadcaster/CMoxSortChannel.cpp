/*
 * Sort resolves each channel's broadcaster through the satellite-name look-up against one shared
 * table, takes its sort key from the singleton's sort positions plus the mark bit and its weight
 * from the table, then orders the results with a stable sort and numbers them from 1. CompareNames
 * supplies the name order used inside and outside groups.
 */
#include "support/broadcaster/CMoxSortChannel.h"

#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"
#include "support/broadcaster/UOptikBroadcasterID.h"

#include <algorithm>
#include <cctype>

CMoxSortChannel::CMoxSortChannel(std::string country) : m_country(std::move(country)) {}

// kNoSortPosition has 0x7FFF in its high bits and a marked key 0x8000 or more, so both are outside
// any group; 0x00030005 is in group 3.
bool CMoxSortChannel::InGroup(std::uint32_t key) { return (key >> 16) < 0x7FFF; }

bool CMoxSortChannel::SameGroup(std::uint32_t keyA, std::uint32_t keyB) {
  // Equal high bits put keyB in a group whenever keyA is, so only keyA is checked.
  return InGroup(keyA) && (keyA >> 16) == (keyB >> 16);
}

int CMoxSortChannel::CompareNames(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      // Compare the digit runs as numbers of any length: skip leading zeros,
      // then the longer run is larger, then the first differing digit decides.
      std::size_t ei = i;
      std::size_t ej = j;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // The last digit is always kept, so "000" reduces to "0", and "007" and "7" compare equal
      // here.
      std::size_t si = i;
      std::size_t sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      // Fewer significant digits is smaller: "9" sorts before "10".
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      const int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c != 0) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const int la = std::tolower(ca);
    const int lb = std::tolower(cb);
    if (la != lb) return la < lb ? -1 : 1;
    ++i;
    ++j;
  }
  // When one name is a prefix of the other, the shorter sorts first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::vector<MoxSortResult> CMoxSortChannel::Sort(std::vector<MoxSortInput> channels) const {
  CMoxBroadcasterAndSortingTables& tables = CMoxBroadcasterAndSortingTables::Instance();
  // Held for the whole call, so the table cannot go away while channels are looked up.
  const auto table = tables.GetBroadcasterTable();
  std::vector<MoxSortResult> results;
  results.reserve(channels.size());
  for (MoxSortInput& channel : channels) {
    MoxSortResult result;
    std::uint64_t dvbId = (static_cast<std::uint64_t>(channel.originalNetworkID) << 32) |
                          (static_cast<std::uint64_t>(channel.transportStreamID) << 16) | channel.serviceID;
    const std::uint16_t found = UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(
        *table, std::string_view(channel.name), std::string_view(channel.provider), true, false,
        std::string_view(m_country), &dvbId);
    result.broadcasterId = found != 0 ? found : channel.broadcasterId;
    // Broadcaster id 0 gets no position and so lands outside every group.
    result.sortKey = result.broadcasterId != 0 ? tables.GetSortPosition(result.broadcasterId, channel.subKey)
                                               : CMoxBroadcasterAndSortingTables::kNoSortPosition;
    // OR keeps the position bits but lifts the high half to 0x8000 or more, which InGroup rejects.
    if (channel.marked) result.sortKey |= kMarkBit;
    result.weight = table->WeightOf(result.broadcasterId);
    result.channel = std::move(channel);
    results.push_back(std::move(result));
  }
  std::stable_sort(results.begin(), results.end(), [](const MoxSortResult& a, const MoxSortResult& b) {
    const bool groupA = InGroup(a.sortKey);
    const bool groupB = InGroup(b.sortKey);
    if (groupA != groupB) return groupA;
    if (groupA) {
      if ((a.sortKey >> 16) != (b.sortKey >> 16)) return (a.sortKey >> 16) < (b.sortKey >> 16);
      // Weights come from the first record with the broadcaster's id; the higher weight sorts
      // first.
      if (a.weight != b.weight) return a.weight > b.weight;
      if (a.channel.signalStrength != b.channel.signalStrength) return a.channel.signalStrength > b.channel.signalStrength;
      const int byName = CompareNames(a.channel.name, b.channel.name);
      if (byName != 0) return byName < 0;
      return (a.sortKey & 0xFFFF) < (b.sortKey & 0xFFFF);
    }
    const bool markedA = (a.sortKey & kMarkBit) != 0;
    const bool markedB = (b.sortKey & kMarkBit) != 0;
    // Outside groups, unmarked channels precede marked ones; within each part, by name, then
    // stronger signal.
    if (markedA != markedB) return markedB;
    const int byName = CompareNames(a.channel.name, b.channel.name);
    if (byName != 0) return byName < 0;
    return a.channel.signalStrength > b.channel.signalStrength;
  });
  for (std::size_t i = 0; i < results.size(); ++i) results[i].sortNumber = static_cast<int>(i + 1);
  return results;
}
