/*
 * Wraps one file's content with look-up indexes built once in the constructor: positions by id, a
 * per-record mask of the countries its id occurs in, and an open-addressing table from satellite
 * name to a run of positions. All indexes hold positions into m_content.records, which is not
 * changed afterwards, so they and the spans WithSatName returns stay valid as long as the table
 * lives.
 */
#include "support/broadcaster/BroadcasterTable.h"

namespace broadcaster {

BroadcasterTable::BroadcasterTable(BroadcasterFileContent content) : m_content(std::move(content)) {
  // The index gets one entry per record, renumbered to its position; existing weights are kept and
  // added entries get weight 0.
  m_content.index.resize(m_content.records.size());
  for (std::uint32_t i = 0; i < m_content.records.size(); ++i) {
    const BroadcasterRecord& record = m_content.records[i];
    m_content.index[i].record = i;
    // Id 0 is never indexed; positions go in in table order, so front() is the first record with
    // that id.
    if (record.id != 0) m_byId[record.id].push_back(i);
  }
  BuildNameIndex();
  m_idCountries.resize(m_content.records.size());
  for (const auto& [id, positions] : m_byId) {
    std::uint32_t mask = 0;
    for (std::uint32_t position : positions) {
      const std::int32_t country = m_content.records[position].country;
      if (country >= 0 && country < 32) mask |= 1u << country;
    }
    for (std::uint32_t position : positions) m_idCountries[position] = mask;
  }
}

bool BroadcasterTable::IdOfRecordHasCountry(std::uint32_t position, std::int32_t country) const {
  if (position >= m_idCountries.size() || m_content.records[position].id == 0) return false;
  // Countries outside 0..31, such as -1, are not in the mask and fall back to scanning the id's
  // records.
  if (country >= 0 && country < 32) return (m_idCountries[position] >> country) & 1u;
  return HasIdInCountry(m_content.records[position].id, country);
}

const BroadcasterRecord* BroadcasterTable::FindById(std::uint16_t id) const {
  const auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : &m_content.records[it->second.front()];
}

bool BroadcasterTable::HasIdInCountry(std::uint16_t id, std::int32_t country) const {
  const auto it = m_byId.find(id);
  if (it == m_byId.end()) return false;
  for (std::uint32_t position : it->second) {
    if (m_content.records[position].country == country) return true;
  }
  return false;
}

std::int32_t BroadcasterTable::WeightOf(std::uint16_t id) const {
  const auto it = m_byId.find(id);
  return it == m_byId.end() ? 0 : m_content.index[it->second.front()].weight;
}

void BroadcasterTable::BuildNameIndex() {
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> byName;
  std::vector<std::string_view> order;  // names in the order of their first record
  for (std::uint32_t i = 0; i < m_content.records.size(); ++i) {
    const std::string_view name = m_content.records[i].satName;
    if (name.empty()) continue;
    std::vector<std::uint32_t>& positions = byName[name];
    if (positions.empty()) order.push_back(name);
    positions.push_back(i);
  }
  // Capacity is a power of two, at least 8 and at least twice the distinct names (5 names give
  // 16), so half the slots stay empty and every probe in WithSatName reaches an empty one.
  std::size_t capacity = 8;
  while (capacity < 2 * order.size()) capacity *= 2;
  m_nameSlots.assign(capacity, NameSlot());
  for (const std::string_view name : order) {
    const std::vector<std::uint32_t>& positions = byName[name];
    const std::size_t hash = std::hash<std::string_view>()(name);
    std::size_t slot = hash & (capacity - 1);
    while (m_nameSlots[slot].count != 0) slot = (slot + 1) & (capacity - 1);
    m_nameSlots[slot] = NameSlot{hash, static_cast<std::uint32_t>(m_namePositions.size()),
                                 static_cast<std::uint32_t>(positions.size())};
    m_namePositions.insert(m_namePositions.end(), positions.begin(), positions.end());
  }
}

std::span<const std::uint32_t> BroadcasterTable::WithSatName(std::string_view satName) const {
  if (satName.empty()) return {};
  const std::size_t hash = std::hash<std::string_view>()(satName);
  const std::size_t mask = m_nameSlots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const NameSlot& entry = m_nameSlots[slot];
    if (entry.count == 0) return {};
    // Equal hashes may belong to different names, so the run's first record is checked by its real
    // satName.
    if (entry.hash == hash && m_content.records[m_namePositions[entry.begin]].satName == satName) {
      return std::span<const std::uint32_t>(m_namePositions).subspan(entry.begin, entry.count);
    }
  }
}

} // namespace broadcaster
