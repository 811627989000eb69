/*
 * Holds the text rules every key comparison goes through: reading an element's text, turning text
 * into the form a save and reload keep, and checking element names. The scans walk the document
 * directly to find the first channel or unmatched entry holding a key, comparing storable forms on
 * both sides. ParseDecimal is the lenient number reader the lookups use.
 */
#include "mapping/ChannelMapScan.h"

#include "support/xml/XmlParse.h"

namespace channelmap {

namespace {

// Depth-first, so nested elements add their text in document order. Comments and processing
// instructions contribute nothing.
void AppendText(pugi::xml_node node, std::string& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += child.value();
    } else if (child.type() == pugi::node_element) {
      AppendText(child, out);
    }
  }
}

bool HasKey(pugi::xml_node container, std::string_view name, std::string_view value) {
  for (pugi::xml_node child = container.first_child(); child; child = child.next_sibling()) {
    // The stored child text is made storable here, while the value arrives already storable.
    if (child.type() == pugi::node_element && name == child.name() && StorableText(NodeText(child)) == value) {
      return true;
    }
  }
  return false;
}

// Accepts ASCII letters, underscore, and any byte of 0x80 or above. Colon is not accepted, so
// prefixed names fail.
bool IsNameStart(unsigned char c) { return c >= 0x80 || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

} // namespace

std::string NodeText(pugi::xml_node node) {
  // Almost every key element holds exactly one text node.
  pugi::xml_node first = node.first_child();
  // The single-text-node case returns that node's value without walking the tree.
  if (first && !first.next_sibling() && first.type() == pugi::node_pcdata) return first.value();
  std::string text;
  AppendText(node, text);
  return text;
}

bool IsStorableAsIs(std::string_view text) {
  bool ascii = true;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Tab, newline and every other control byte rule out the as-is form.
    if (c < 0x20) return false;
    ascii = ascii && c < 0x80;
  }
  // Key texts are mostly digits; only others need the full check.
  return ascii || StorableText(text) == text;
}

std::string StorableText(std::string_view text) {
  std::string out;
  rvxml::SanitizeXmlText(text, false, out);
  return out;
}

bool IsPlainElementName(std::string_view name) {
  // For example, "DVB-S_KEY" passes, while "1abc", "a:b" and "" fail. Digits, '-' and '.' are
  // accepted only after the first character.
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  for (const char ch : name.substr(1)) {
    const auto c = static_cast<unsigned char>(ch);
    if (!IsNameStart(c) && c != '-' && c != '.' && !(c >= '0' && c <= '9')) return false;
  }
  return true;
}

pugi::xml_node ScanChannelByKey(pugi::xml_node root, std::string_view name, std::string_view rawValue) {
  // The value is converted once, not once per channel.
  const std::string value = StorableText(rawValue);
  for (pugi::xml_node channel = root.child("channel"); channel; channel = channel.next_sibling("channel")) {
    if (HasKey(channel, name, value)) return channel;
  }
  return {};
}

pugi::xml_node ScanUnmatchedByKey(pugi::xml_node root, std::string_view name, std::string_view rawValue) {
  const std::string value = StorableText(rawValue);
  // Every info element and every unmatched list in it are searched, in document order.
  for (pugi::xml_node info = root.child("info"); info; info = info.next_sibling("info")) {
    for (pugi::xml_node list = info.child("unmatched"); list; list = list.next_sibling("unmatched")) {
      for (pugi::xml_node entry = list.child("_channel"); entry; entry = entry.next_sibling("_channel")) {
        if (HasKey(entry, name, value)) return entry;
      }
    }
  }
  return {};
}

} // namespace channelmap

#include "mapping/ChannelMapText.h"

namespace channelmap {

// Skips leading spaces and \t through \r, takes an optional sign, then reads digits up to the
// first non-digit. " -12ab" gives -12. Text without any digit returns false and leaves value
// untouched. Digits beyond the uint64 range wrap around, as unsigned arithmetic does.
bool ParseDecimal(std::string_view text, std::int64_t& value) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  const std::size_t first = i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
  }
  if (i == first) return false;
  // Negation is done in unsigned arithmetic before the conversion to a signed value.
  value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

} // namespace channelmap
