// (key element name, text) -> the containers ("channel" or "_channel") that
// hold such a child, in document order, so that finding a channel by one of
// its keys never walks the document.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace channelmap {

class ChannelMapIndex {
public:
  void Clear();
  // Appends a container that comes after every indexed one, with its children.
  void AddContainer(pugi::xml_node container);
  void RemoveContainer(pugi::xml_node container);
  bool Contains(pugi::xml_node container) const;
  // A key child added to (or about to leave) an indexed container.
  void AddKey(pugi::xml_node container, std::string_view name, std::string_view value);
  void RemoveKey(pugi::xml_node container, std::string_view name, std::string_view value);
  pugi::xml_node Find(std::string_view name, std::string_view value) const;
  std::size_t Containers() const { return m_order.size(); }

private:
  struct Entry {
    std::uint64_t order;
    pugi::xml_node container;
  };
  // Into m_probe for look-ups, so a look-up allocates nothing once warm.
  static void MakeKey(std::string& key, std::string_view name, std::string_view value);

  std::unordered_map<std::string, std::vector<Entry>> m_keys;
  std::unordered_map<pugi::xml_node_struct*, std::uint64_t> m_order;
  std::uint64_t m_next = 0;
  mutable std::string m_probe;
};

} // namespace channelmap
