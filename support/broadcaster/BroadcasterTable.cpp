#include "support/broadcaster/BroadcasterTable.h"

namespace broadcaster {

BroadcasterTable::BroadcasterTable(BroadcasterFileContent content) : m_content(std::move(content)) {
  m_content.index.resize(m_content.records.size());
  for (std::uint32_t i = 0; i < m_content.records.size(); ++i) {
    const BroadcasterRecord& record = m_content.records[i];
    m_content.index[i].record = i;
    if (record.id != 0) m_byId[record.id].push_back(i);
    if (!record.satName.empty()) m_bySatName[record.satName].push_back(i);
  }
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

std::span<const std::uint32_t> BroadcasterTable::WithSatName(std::string_view satName) const {
  const auto it = m_bySatName.find(satName);
  if (it == m_bySatName.end()) return {};
  return it->second;
}

} // namespace broadcaster
