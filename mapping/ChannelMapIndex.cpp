/*
 * Maps each key, made of an element name plus its storable text, to the containers that hold such
 * a child. Each container gets an ascending order number when it is registered, and each key's
 * list is kept sorted by that number, so Find returns the earliest holder. AddKey and RemoveKey
 * only act on registered containers, and containers must be registered in document order for
 * "earliest" to mean "first in the document". m_probe is reused for every key so lookups stop
 * allocating.
 */
#include "mapping/ChannelMapIndex.h"

#include "mapping/ChannelMapScan.h"

#include <algorithm>

namespace channelmap {

// The key is the name, a zero byte, then the storable value. "A" with "1" thus becomes "A\0"
// followed by "1".
void ChannelMapIndex::MakeKey(std::string& key, std::string_view name, std::string_view value) {
  // Element names hold no zero byte, so the pair cannot be confused.
  key.assign(name).push_back('\0');
  if (IsStorableAsIs(value)) {
    key.append(value);
  } else {
    key.append(StorableText(value));
  }
}

void ChannelMapIndex::Clear() {
  m_keys.clear();
  m_order.clear();
  // Numbering restarts, which is fine because every container is forgotten too.
  m_next = 0;
}

void ChannelMapIndex::AddContainer(pugi::xml_node container) {
  // A container already registered is ignored. Its number is assigned before its children are
  // walked, because AddKey needs it.
  if (!container || Contains(container)) return;
  m_order.emplace(container.internal_object(), m_next++);
  for (pugi::xml_node child = container.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) AddKey(container, child.name(), NodeText(child));
  }
}

void ChannelMapIndex::RemoveContainer(pugi::xml_node container) {
  // Keys are removed first, since RemoveKey looks up the container's order number, which is erased
  // last.
  if (!Contains(container)) return;
  for (pugi::xml_node child = container.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) RemoveKey(container, child.name(), NodeText(child));
  }
  m_order.erase(container.internal_object());
}

bool ChannelMapIndex::Contains(pugi::xml_node container) const {
  return container && m_order.count(container.internal_object()) != 0;
}

void ChannelMapIndex::AddKey(pugi::xml_node container, std::string_view name, std::string_view value) {
  const auto found = m_order.find(container.internal_object());
  if (found == m_order.end()) return;
  MakeKey(m_probe, name, value);
  std::vector<Entry>& entries = m_keys[m_probe];
  const Entry entry{found->second, container};
  // Usually the newest container: the end of the list.
  const auto at = std::upper_bound(entries.begin(), entries.end(), entry.order,
                                   [](std::uint64_t order, const Entry& e) { return order < e.order; });
  entries.insert(at, entry);
}

void ChannelMapIndex::RemoveKey(pugi::xml_node container, std::string_view name, std::string_view value) {
  MakeKey(m_probe, name, value);
  const auto found = m_keys.find(m_probe);
  if (found == m_keys.end()) return;
  const auto order = m_order.find(container.internal_object());
  if (order == m_order.end()) return;
  std::vector<Entry>& entries = found->second;
  // A container may hold the same key twice; one child leaves, one entry goes.
  const auto at = std::lower_bound(entries.begin(), entries.end(), order->second,
                                   [](const Entry& e, std::uint64_t o) { return e.order < o; });
  if (at != entries.end() && at->container == container) entries.erase(at);
  // An empty list is dropped, so every stored list has a front.
  if (entries.empty()) m_keys.erase(found);
}

pugi::xml_node ChannelMapIndex::Find(std::string_view name, std::string_view value) const {
  MakeKey(m_probe, name, value);
  const auto found = m_keys.find(m_probe);
  // The front entry has the lowest order number, which is the earliest registered container.
  return found == m_keys.end() || found->second.empty() ? pugi::xml_node() : found->second.front().container;
}

} // namespace channelmap
