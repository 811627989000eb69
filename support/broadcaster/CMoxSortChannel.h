// Orders the channels of a channel list for one country.
//
// The caller (the channel database's sorted list) fills one MoxSortInput per
// channel; Sort returns the inputs in their new order with the sort number of
// each (1, 2, ...) and what the sorting found for it.
//
// How the order is made:
//  - Each channel's broadcaster is looked up by its name and provider (provider
//    first), the sorter's country and its DVB triple; when the look-up finds
//    none, the broadcaster id the channel already carries is kept.
//  - The sort key is GetSortPosition(broadcaster id, subKey): the position of the
//    broadcaster's master family in the sort-order list in the high 16 bits.
//    Channels whose high 16 bits are equal and below 0x7FFF form a group; a
//    broadcaster missing from the list puts its channel in no group.
//  - A marked channel gets the top bit of its key set, which takes it out of its
//    group: marked channels come last.
//  - Groups come first, in list order. Within a group: higher broadcaster weight
//    first, then stronger signal, then name, then the lower sub-key.
//  - Channels in no group follow, by name (digit runs compared as numbers, letters
//    without case), then stronger signal; marked channels after them, likewise.
//  - Channels that still compare equal keep their input order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MoxSortInput {
  std::string key;       // the caller's key of the channel, carried through
  std::string name;      // the channel's name as broadcast (UTF-8)
  std::string provider;  // provider name as broadcast; may be empty
  std::uint16_t originalNetworkID = 0;
  std::uint16_t transportStreamID = 0;
  std::uint16_t serviceID = 0;
  std::int32_t signalStrength = 0;
  std::uint16_t broadcasterId = 0;  // known before; kept when the look-up finds none
  std::uint16_t subKey = 0;         // the channel's own 16-bit sort sub-key
  bool marked = false;
};

struct MoxSortResult {
  MoxSortInput channel;
  std::uint16_t broadcasterId = 0;
  std::uint32_t sortKey = 0;
  std::int32_t weight = 0;
  int sortNumber = 0;  // 1-based position in the result
};

class CMoxSortChannel {
public:
  static constexpr std::uint32_t kMarkBit = 0x80000000;

  // country: two-letter code ("DE"), may be empty.
  explicit CMoxSortChannel(std::string country);

  std::vector<MoxSortResult> Sort(std::vector<MoxSortInput> channels) const;

  // Two sort keys of one group: the same high 16 bits, below 0x7FFF.
  static bool SameGroup(std::uint32_t keyA, std::uint32_t keyB);
  static bool InGroup(std::uint32_t key);
  // Names with their digit runs compared as numbers, letters without ASCII case.
  static int CompareNames(const std::string& a, const std::string& b);

private:
  std::string m_country;
};
