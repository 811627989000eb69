/*
 * Parses the sort-order XML with pugixml and collects the broadcaster ids of qualifying "sorting"
 * elements in document order. ReadSortOrderFile walks the tree without recursion. It goes down to
 * the first child when there is one, otherwise to the next sibling, climbing parents until one has
 * a sibling. Attributes go through DecimalAttribute, which gives 0 for anything that is not a
 * whole decimal, so malformed values fail the same "> 0" tests as zero.
 */
#include "support/broadcaster/SortOrderFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>

namespace broadcaster {
namespace {

// The whole text must parse. "12x", an empty or missing attribute, and a value out of range for
// long long all give 0.
long long DecimalAttribute(const pugi::xml_node& node, const char* name) {
  const std::string_view text = node.attribute(name).value();
  long long value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() ? value : 0;
}

} // namespace

bool ReadSortOrderFile(std::string_view xml, std::vector<std::int32_t>& list, std::string& error) {
  list.clear();
  error.clear();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    const std::size_t end = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0)), xml.size());
    const auto line = 1 + std::count(xml.begin(), xml.begin() + static_cast<std::ptrdiff_t>(end), '\n');
    error = "line " + std::to_string(line) + ": not an XML document: " + parsed.description();
    return false;
  }
  // Document order, without recursion.
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (node.type() == pugi::node_element && std::string_view(node.name()) == "sorting" &&
        DecimalAttribute(node, "follow") > 0) {
      // 0 would end the list early and other values name no broadcaster.
      const long long id = DecimalAttribute(node, "broadCasterID");
      if (id > 0 && id <= UINT16_MAX) list.push_back(static_cast<std::int32_t>(id));
    }
    // This is a pre-order step. After the last node the climb reaches the document node, which has
    // no sibling, so node becomes null and the loop ends.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  return true;
}

} // namespace broadcaster
