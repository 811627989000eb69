/*
 * Reads and edits the channel map as an XML document held in memory. Open loads the file and
 * builds two key indexes: one over the root's channel elements, one over the _channel entries of
 * every info/unmatched list. Values under info go through GetInfo and SetInfo; GetInfo also checks
 * the caller's capacity in UTF-16 units. The record counters are read, changed by one and written
 * back through those two. Lookups by key go through the indexes, so any edit that can alter a key
 * element must be followed by RebuildIndex.
 */
#include "mapping/CChannelMap.h"

#include "mapping/ChannelMapScan.h"
#include "mapping/ChannelMapText.h"
#include "platform/files/Files.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <charconv>
#include <cinttypes>
#include <ctime>
#include <new>

using channelmap::ParseDecimal;

namespace {

constexpr std::uint32_t kCtx = RVDEBUG_CTX_WIZARD;
// Used as the read capacity for counters and the timestamp, and as the least capacity the map-name
// and default-key readers accept. At most 63 UTF-16 units fit.
constexpr std::size_t kKeyChars = 64;

// Text that does not parse counts as 0. So ChangeCounter on such a counter increments it to 1 and
// refuses to decrement it.
std::int32_t ToCounter(const std::string& text) {
  std::int64_t value = 0;
  return ParseDecimal(text, value) ? static_cast<std::int32_t>(value) : 0;
}

// Leaves room for a terminating zero: with capacity 64, a 63-unit text fits and a 64-unit one
// fails.
bool Fits(const std::string& text, std::size_t capacity) { return textutil::Utf16Length(text) < capacity; }

// Only element content needs these three escapes, since the names go between tags. For example,
// "a<b & c" becomes "a&lt;b &amp; c".
std::string EscapeXmlText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// Removes every child, elements included, before adding the one text node. An empty text leaves
// the element with no children at all.
void SetElementText(pugi::xml_node node, const char* text) {
  while (node.first_child()) node.remove_child(node.first_child());
  if (*text != '\0') node.append_child(pugi::node_pcdata).set_value(text);
}

// 24 characters hold the 20 digits of the largest uint64. to_chars writes no terminator, so the
// string is built from the range up to the returned end.
std::string Decimal(std::uint64_t value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

} // namespace

CChannelMap::~CChannelMap() { Close(); }

// A failed open always leaves the map closed, even when another map was open before.
bool CChannelMap::Open(const char* path) {
  if (path == nullptr || !platform::files::Exists(path)) {
    Close();
    return false;
  }
  TracePrintEnter(6, kCtx, "CChannelMap::Open()\n");
  // Close clears m_strPath, so a caller passing Path().c_str() would otherwise see its path
  // emptied before it is used.
  const std::string keptPath = path;  // path may be our own m_strPath
  RVXmlDocument document = CRVXml::OpenXmlFile(keptPath.c_str(), "channelmap", false, nullptr, nullptr);
  RVXmlNode root = document ? CRVXml::SelectSingleNode(document, "channelmap") : RVXmlNode();
  if (!root) {
    Close();
    TracePrintLeave(3, kCtx, "could not open channelmap document\n");
    return false;
  }
  // The old map is dropped only after the new document parsed and has a channelmap root.
  Close();
  m_pDocument = document;
  m_pRoot = root;
  m_strPath = keptPath;
  // Lookups by key find nothing until the indexes are built from the new root.
  RebuildIndex();
  TracePrintLeave(6, kCtx, "CChannelMap::Open()\n");
  return true;
}

bool CChannelMap::Close() {
  // Reports whether a map was open, so a second Close returns false.
  const bool wasOpen = static_cast<bool>(m_pRoot) && static_cast<bool>(m_pDocument);
  m_pRoot = RVXmlNode();
  m_pDocument = RVXmlDocument();
  m_strPath.clear();
  m_channels.Clear();
  m_unmatched.Clear();
  // Reset together with the indexes, so it never refers to a released document.
  m_lastUnmatchedList = pugi::xml_node();
  return wasOpen;
}

// Indexes every channel child of the root, then every _channel in every unmatched list under every
// info element. m_lastUnmatchedList ends as the last such list, or stays null when there is none.
void CChannelMap::RebuildIndex() {
  m_channels.Clear();
  m_unmatched.Clear();
  m_lastUnmatchedList = pugi::xml_node();
  if (!m_pRoot) return;
  const pugi::xml_node root = m_pRoot.Get();
  for (pugi::xml_node channel = root.child("channel"); channel; channel = channel.next_sibling("channel")) {
    m_channels.AddContainer(channel);
  }
  for (pugi::xml_node info = root.child("info"); info; info = info.next_sibling("info")) {
    for (pugi::xml_node list = info.child("unmatched"); list; list = list.next_sibling("unmatched")) {
      m_lastUnmatchedList = list;
      for (pugi::xml_node entry = list.child("_channel"); entry; entry = entry.next_sibling("_channel")) {
        m_unmatched.AddContainer(entry);
      }
    }
  }
}

bool CChannelMap::CreateEmptyMap(const char* path, const char* mapName, const char* mainKeyName, bool overwrite) {
  TracePrintEnter(6, kCtx, "CChannelMap::CreateEmptyMap()\n");
  if (path == nullptr) {
    TracePrintLeave(2, kCtx, "CChannelMap::CreateEmptyMap() missing filename\n");
    return false;
  }
  if (platform::files::Exists(path) && !overwrite) {
    TracePrintLeave(2, kCtx, "CChannelMap::CreateEmptyMap() File already exists\n");
    return false;
  }
  const std::string map = EscapeXmlText(mapName != nullptr ? mapName : "");
  const std::string key = EscapeXmlText(mainKeyName != nullptr ? mainKeyName : "");
  // Only the low 32 bits are kept, matching the 0 to 0xFFFFFFFF range that GetTimestamp accepts
  // back.
  const auto now = static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr)) & 0xFFFFFFFFu);
  const std::string lines[] = {
      "<?xml version=\"1.0\"?>\n",
      "<channelmap>\n",
      "\t<info>\n",
      textutil::Format("\t\t<map>%s</map>\n", map.c_str()),
      textutil::Format("\t\t<main_key>%s</main_key>\n", key.c_str()),
      "\t\t<records>0</records>\n",
      textutil::Format("\t\t<timestamp>%u</timestamp>\n", now),
      "\t\t<unmatched>\n",
      "\t\t\t<records>0</records>\n",
      "\t\t</unmatched>\n",
      "\t</info>\n",
      "</channelmap>\n",
  };
  std::string text;
  for (const std::string& line : lines) text += line;
  const std::string bytes = textutil::Utf8ToUtf16LeFile(text);
  // Replaced in one step: an old map stays whole until the new one is complete.
  if (!platform::files::WriteFileAtomic(path, bytes)) {
    TracePrintLeave(2, kCtx, "CChannelMap::CreateEmptyMap() Could not create empty Channelmap\n");
    return false;
  }
  TracePrintLeave(6, kCtx, "CChannelMap::CreateEmptyMap()\n");
  return true;
}

// buffer changes only on success. Every failure is traced and leaves the caller's text untouched.
bool CChannelMap::GetInfo(const char* name, std::string& buffer, std::size_t capacity) {
  if (!IsOpen()) {
    TracePrint(2, kCtx, "CChannelMap::GetInfo() No open map\n");
    return false;
  }
  const RVXmlNode info = CRVXml::SelectSingleNode(m_pRoot, "info");
  if (!info) {
    TracePrint(2, kCtx, "CChannelMap::GetInfo() Could not find info node\n");
    return false;
  }
  const RVXmlNode node = name != nullptr ? CRVXml::SelectSingleNode(info, name) : RVXmlNode();
  if (!node) {
    TracePrint(2, kCtx, "CChannelMap::GetInfo() Could not find %s node\n", name != nullptr ? name : "");
    return false;
  }
  std::string text = channelmap::NodeText(node.Get());
  if (!Fits(text, capacity)) {
    TracePrint(2, kCtx, "CChannelMap::GetInfo() String buffer too smal\n");
    return false;
  }
  buffer = std::move(text);
  return true;
}

bool CChannelMap::SetInfo(const char* name, const char* text) {
  if (!IsOpen()) {
    TracePrint(2, kCtx, "CChannelMap::SetInfo() No open map\n");
    return false;
  }
  const RVXmlNode info = CRVXml::SelectSingleNode(m_pRoot, "info");
  if (!info) {
    TracePrint(2, kCtx, "CChannelMap::SetInfo() Could not find info node\n");
    return false;
  }
  const RVXmlNode node = name != nullptr ? CRVXml::SelectSingleNode(info, name) : RVXmlNode();
  if (!node) {
    TracePrint(2, kCtx, "CChannelMap::SetInfo() Could not find %s node\n", name != nullptr ? name : "");
    return false;
  }
  const pugi::xml_node element = node.Get();
  // Only element results have their content replaced; attributes or text found by the path are
  // rejected.
  if (text == nullptr || element.type() != pugi::node_element) {
    TracePrint(2, kCtx, "CChannelMap::SetInfo() Could not access %s node\n", name);
    return false;
  }
  // A path may reach into the channel lists; their index must follow.
  bool touchesKeys = static_cast<bool>(element.find_child([](pugi::xml_node c) { return c.type() == pugi::node_element; }));
  for (pugi::xml_node up = element; up && !touchesKeys; up = up.parent()) {
    touchesKeys = m_channels.Contains(up) || m_unmatched.Contains(up);
  }
  SetElementText(element, channelmap::StorableText(text).c_str());
  // The rebuild follows the write, so the index sees the new text.
  if (touchesKeys) RebuildIndex();
  return true;
}

bool CChannelMap::GetMapName(std::string& buffer, std::size_t capacity) {
  TracePrintEnter(6, kCtx, "CChannelMap::GetMapName()\n");
  // Buffers under 64 are rejected before reading, even when the name would fit.
  if (capacity < kKeyChars || !GetInfo("map", buffer, capacity)) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetMapName() Could not read map name\n");
    return false;
  }
  TracePrintLeave(6, kCtx, "CChannelMap::GetMapName()\n");
  return true;
}

bool CChannelMap::GetDefaultKey(std::string& buffer, std::size_t capacity) {
  if (capacity < kKeyChars || !GetInfo("main_key", buffer, capacity)) {
    TracePrint(2, kCtx, "CChannelMap::GetDefaultKey() Could not read default key\n");
    return false;
  }
  return true;
}

bool CChannelMap::GetNbOfRecords(std::int32_t* count) {
  TracePrintEnter(6, kCtx, "CChannelMap::GetNbOfRecords()\n");
  std::string text;
  if (count == nullptr || !GetInfo("records", text, kKeyChars)) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetNbOfRecords() Could not read number of records\n");
    return false;
  }
  *count = ToCounter(text);
  TracePrintLeave(6, kCtx, "CChannelMap::GetNbOfRecords()\n");
  return true;
}

bool CChannelMap::GetNbOfUnmatchedRecords(std::int32_t* count) {
  std::string text;
  if (count == nullptr || !GetInfo("unmatched/records", text, kKeyChars)) {
    TracePrint(2, kCtx, "CChannelMap::GetNbOfUnmatchedRecords() Could not read number of records\n");
    return false;
  }
  *count = ToCounter(text);
  return true;
}

// The cycle is read, adjust, write. For example, records at 5 with delta -1 writes "4". A counter
// at 0 refuses to go down, so Dec never writes a negative value.
bool CChannelMap::ChangeCounter(const char* name, int delta, const char* operation) {
  std::string text;
  if (!GetInfo(name, text, kKeyChars)) {
    TracePrint(2, kCtx, "CChannelMap::%s() Could not read number of records\n", operation);
    return false;
  }
  const std::int32_t value = ToCounter(text);
  if (delta < 0 && value == 0) {
    TracePrint(2, kCtx, "CChannelMap::%s() Record counter was already zero!!\n", operation);
    return false;
  }
  if (!SetInfo(name, textutil::Format("%d", value + delta).c_str())) {
    TracePrint(2, kCtx, "CChannelMap::%s() Could not write number of records\n", operation);
    return false;
  }
  return true;
}

bool CChannelMap::IncNbOfRecords() { return ChangeCounter("records", 1, "IncNbOfRecords"); }
bool CChannelMap::DecNbOfRecords() { return ChangeCounter("records", -1, "DecNbOfRecords"); }
bool CChannelMap::IncNbOfUnmatchedRecords() {
  return ChangeCounter("unmatched/records", 1, "IncNbOfUnmatchedRecords");
}
bool CChannelMap::DecNbOfUnmatchedRecords() {
  return ChangeCounter("unmatched/records", -1, "DecNbOfUnmatchedRecords");
}

bool CChannelMap::GetTimestamp(std::uint32_t* time) {
  TracePrintEnter(6, kCtx, "CChannelMap::GetTimestamp()\n");
  if (!IsOpen()) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetTimestamp() No open map\n");
    return false;
  }
  std::string text;
  std::int64_t value = 0;
  // Unlike the counters, text that does not parse, a negative value or one above 0xFFFFFFFF fails
  // here instead of reading as 0.
  if (time == nullptr || !GetInfo("timestamp", text, kKeyChars) || !ParseDecimal(text, value) || value < 0 ||
      value > 0xFFFFFFFFll) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetTimestamp() Could not read timestamp\n");
    return false;
  }
  *time = static_cast<std::uint32_t>(value);
  TracePrintLeave(6, kCtx, "CChannelMap::GetTimestamp()\n");
  return true;
}

RVXmlNode CChannelMap::GetChannelNodeByKey(const char* keyName, const char* keyValue) {
  if (keyName == nullptr || keyValue == nullptr) {
    TracePrint(2, kCtx, "CChannelMap::GetChannelNodeByKey() invalid strings\n");
    return {};
  }
  if (!IsOpen()) {
    TracePrint(2, kCtx, "CChannelMap::GetChannelNodeByKey() No open map\n");
    return {};
  }
  // The key name is checked before it reaches the index.
  if (!channelmap::IsPlainElementName(keyName)) {
    TracePrint(2, kCtx, "CChannelMap::GetChannelNodeByKey() invalid key name %s\n", keyName);
    return {};
  }
  return m_pRoot.Wrap(m_channels.Find(keyName, keyValue));
}

RVXmlNode CChannelMap::GetUnmatchedChannelNodeByKey(const char* keyName, const char* keyValue) {
  if (keyName == nullptr || keyValue == nullptr) {
    TracePrint(2, kCtx, "CChannelMap::GetUnmatchedChannelNodeByKey() invalid strings\n");
    return {};
  }
  if (!IsOpen()) {
    TracePrint(2, kCtx, "CChannelMap::GetUnmatchedChannelNodeByKey() No open map\n");
    return {};
  }
  if (!channelmap::IsPlainElementName(keyName)) {
    TracePrint(2, kCtx, "CChannelMap::GetUnmatchedChannelNodeByKey() invalid key name %s\n", keyName);
    return {};
  }
  return m_pRoot.Wrap(m_unmatched.Find(keyName, keyValue));
}

// Looks up by the element that main_key names, with the id written in decimal. For example, id 42
// with main key "sid" finds the channel whose sid text is exactly "42"; "042" would not match.
RVXmlNode CChannelMap::GetChannelNode(std::uint64_t id) {
  std::string mainKey;
  if (!GetDefaultKey(mainKey, kKeyChars)) {
    TracePrint(2, kCtx, "CChannelMap::GetChannelNode() Main key not specified\n");
    return {};
  }
  return GetChannelNodeByKey(mainKey.c_str(), Decimal(id).c_str());
}
