// One broadcaster table as the look-ups use it: its records and index, and the
// indexes by id and by satellite name, built once. Immutable after construction.
#pragma once

#include "support/broadcaster/BroadcasterFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace broadcaster {

class BroadcasterTable {
public:
  explicit BroadcasterTable(BroadcasterFileContent content);

  std::span<const BroadcasterRecord> Records() const { return m_content.records; }
  std::span<const BroadcasterIndexEntry> Index() const { return m_content.index; }
  const BroadcasterFileContent& Content() const { return m_content; }

  // The first record with that id, nullptr when there is none (also for id 0).
  const BroadcasterRecord* FindById(std::uint16_t id) const;
  // Whether any record with that id has that country.
  bool HasIdInCountry(std::uint16_t id, std::int32_t country) const;
  // The same for the id of the record at that position.
  bool IdOfRecordHasCountry(std::uint32_t position, std::int32_t country) const;
  // The weight of the first record with that id (0 when there is none).
  std::int32_t WeightOf(std::uint16_t id) const;
  // Positions of the records with that satellite name, in table order.
  std::span<const std::uint32_t> WithSatName(std::string_view satName) const;

private:
  // Open addressing over the distinct satellite names: each slot keeps the
  // name's hash and its run in m_namePositions (positions in table order).
  struct NameSlot {
    std::size_t hash = 0;
    std::uint32_t begin = 0;
    std::uint32_t count = 0;  // 0 = empty slot
  };
  void BuildNameIndex();

  BroadcasterFileContent m_content;
  std::unordered_map<std::uint16_t, std::vector<std::uint32_t>> m_byId;
  // Per record: bit c set when a record of its id has country c.
  std::vector<std::uint32_t> m_idCountries;
  std::vector<NameSlot> m_nameSlots;
  std::vector<std::uint32_t> m_namePositions;
};

} // namespace broadcaster
