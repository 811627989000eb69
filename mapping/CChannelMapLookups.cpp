// Reading station ids and keys out of the open map.
#include "mapping/CChannelMap.h"

#include "mapping/ChannelMapScan.h"
#include "mapping/ChannelMapText.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <charconv>
#include <cinttypes>

using channelmap::ParseDecimal;

namespace {

// Trace context for the lookups.
constexpr std::uint32_t kCtx = RVDEBUG_CTX_WIZARD;
// Capacity handed to GetDefaultKey for the main key name.
constexpr std::size_t kKeyChars = 64;

// The first child element of that name; names that are no plain element names
// select nothing.
pugi::xml_node ChildByName(const RVXmlNode& parent, const char* name) {
  // Returns the first child of that name. A null parent, a null name, or a name that is not a
  // plain element name selects nothing.
  if (!parent || name == nullptr || !channelmap::IsPlainElementName(name)) return {};
  return parent.Get().child(name);
}

// Base-10 text of the value; 24 characters fit any uint64.
std::string Decimal(std::uint64_t value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
std::string Decimal(std::uint16_t value) { return Decimal(std::uint64_t{value}); }

// The number KEYNAME holds in CHANNEL, -1 when it has none.
std::int64_t KeyValueOf(const RVXmlNode& channel, const char* keyName) {
  // -1 is also what a stored "-1" parses to, so callers cannot tell it apart from a missing key.
  const pugi::xml_node child = ChildByName(channel, keyName);
  if (!child) {
    TracePrint(3, kCtx, "CChannelMap::GetChannelKey() Could not find specified key\n");
    return -1;
  }
  std::int64_t value = 0;
  // ParseDecimal reads leading digits only, so " 42x" gives 42, while text without digits counts
  // as unreadable.
  if (!ParseDecimal(channelmap::NodeText(child), value)) {
    TracePrint(2, kCtx, "CChannelMap::GetChannelKey() Could not access specified key\n");
    return -1;
  }
  return value;
}

} // namespace

// Returns -1 when no channel has this main key value, when the channel lacks keyName, or when its
// text has no digits.
std::int64_t CChannelMap::GetChannelKey(std::uint64_t id, const char* keyName) {
  const RVXmlNode channel = GetChannelNode(id);
  if (!channel) {
    TracePrint(3, kCtx, "CChannelMap::GetChannelKey() key not found\n");
    return -1;
  }
  return KeyValueOf(channel, keyName);
}

// Finds the channel whose main key element has exactly this text, then reads keyName from it.
std::int64_t CChannelMap::GetChannelKey(const char* mainKeyValue, const char* keyName) {
  std::string mainKey;
  if (!GetDefaultKey(mainKey, kKeyChars)) {
    TracePrint(2, kCtx, "CChannelMap::GetChannelKey() No main key found\n");
    return -1;
  }
  const RVXmlNode channel = GetChannelNodeByKey(mainKey.c_str(), mainKeyValue);
  if (!channel) {
    TracePrint(2, kCtx, "CChannelMap::GetChannelKey() Channel not found\n");
    return -1;
  }
  return KeyValueOf(channel, keyName);
}

// Capacity is counted in UTF-16 units, and the text must be strictly shorter. With capacity 4,
// "123" fits but "1234" fails, and buffer is left unchanged.
bool CChannelMap::GetKey(std::uint64_t id, const char* keyName, std::string& buffer, std::size_t capacity) {
  const RVXmlNode channel = GetChannelNode(id);
  if (!channel) {
    TracePrint(2, kCtx, "CChannelMap::GetKey() Key not found\n");
    return false;
  }
  const pugi::xml_node child = ChildByName(channel, keyName);
  if (!child) {
    TracePrint(6, kCtx, "could not find specified key\n");
    return false;
  }
  std::string text = channelmap::NodeText(child);
  if (textutil::Utf16Length(text) >= capacity) {
    TracePrint(2, kCtx, "CChannelMap::GetKey() String buffer too smal\n");
    return false;
  }
  buffer = std::move(text);
  return true;
}

bool CChannelMap::GetKey(std::uint64_t id, const char* keyName, std::int64_t* value) {
  std::string text;
  // 260 units is far more than any decimal number needs.
  if (value == nullptr || !GetKey(id, keyName, text, 260)) return false;
  if (!ParseDecimal(text, *value)) {
    TracePrint(2, kCtx, "CChannelMap::GetKey() Could not access specified key\n");
    return false;
  }
  return true;
}

// Finds the channel holding keyName = keyValue and returns its main key as a number. *id is zeroed
// first, so every failure leaves 0.
bool CChannelMap::Get_ID(std::uint64_t* id, const char* keyName, const char* keyValue) {
  if (id == nullptr) return false;
  *id = 0;
  const RVXmlNode channel = GetChannelNodeByKey(keyName, keyValue);
  if (!channel) {
    TracePrint(2, kCtx, "CChannelMap::Get_ID() Key not found\n");
    return false;
  }
  std::string mainKey;
  if (!GetDefaultKey(mainKey, kKeyChars)) {
    TracePrint(2, kCtx, "CChannelMap::Get_ID() Main key not specified\n");
    return false;
  }
  const pugi::xml_node idNode = ChildByName(channel, mainKey.c_str());
  if (!idNode) {
    TracePrint(2, kCtx, "CChannelMap::Get_ID() Could not find RV_ID node\n");
    return false;
  }
  std::int64_t value = 0;
  if (!ParseDecimal(channelmap::NodeText(idNode), value)) {
    TracePrint(2, kCtx, "CChannelMap::Get_ID() Could not access RV_ID node\n");
    return false;
  }
  *id = static_cast<std::uint64_t>(value);
  return true;
}

namespace {

// The signal codes in the order they identify a station.
struct CodeKey {
  // Pointer to the record field holding this code, so one loop can read any of the four.
  const char* name;
  std::uint16_t ChannelMapRecord::*code;
};
// The table's order is the order in which codes are tried.
constexpr CodeKey kCodeKeys[] = {
    {"VPS_CNI", &ChannelMapRecord::VpsCni},
    {"WST_830_1", &ChannelMapRecord::Wst830Fmt1},
    {"WST_830_2", &ChannelMapRecord::Wst830Fmt2},
    {"WST_X26", &ChannelMapRecord::WstX26},
};

} // namespace

// Tries the DVB triple first, then VPS_CNI, WST_830_1, WST_830_2 and WST_X26; the first non-zero
// id found wins. For example, a record whose triple and VPS_CNI are 0 is looked up by WST_830_1
// first. On failure Id is set to 0.
bool CChannelMap::FindChannelId(ChannelMapRecord* record) {
  if (record == nullptr) return false;
  std::uint64_t id = 0;
  // A channel whose main key is 0 counts as no match.
  if (record->OnidSidTsid != 0 && Get_ID(&id, "ONID_SID_TSID", Decimal(record->OnidSidTsid).c_str()) && id != 0) {
    record->Id = id;
    return true;
  }
  for (const CodeKey& key : kCodeKeys) {
    const std::uint16_t code = record->*key.code;
    if (code != 0 && Get_ID(&id, key.name, Decimal(code).c_str()) && id != 0) {
      record->Id = id;
      return true;
    }
  }
  record->Id = 0;
  return false;
}

// Uses the known Id's triple when that channel has one. Otherwise it looks the station up by its
// codes and takes the triple from there. record->Id is overwritten with that lookup's result,
// which may be 0.
bool CChannelMap::FindDvbTriplet(ChannelMapRecord* record) {
  if (record == nullptr) return false;
  std::int64_t triple = 0;
  if (record->Id != 0 && GetKey(record->Id, "ONID_SID_TSID", &triple)) {
    record->OnidSidTsid = static_cast<std::uint64_t>(triple);
    // A stored triple of 0 fills the field but returns false.
    return record->OnidSidTsid != 0;
  }
  std::uint64_t id = 0;
  for (const CodeKey& key : kCodeKeys) {
    const std::uint16_t code = record->*key.code;
    if (code != 0 && Get_ID(&id, key.name, Decimal(code).c_str()) && id != 0) break;
    // Reset so the loop ends with 0 when no code matched.
    id = 0;
  }
  record->Id = id;
  if (id != 0 && GetKey(id, "ONID_SID_TSID", &triple)) {
    record->OnidSidTsid = static_cast<std::uint64_t>(triple);
    return record->OnidSidTsid != 0;
  }
  record->OnidSidTsid = 0;
  return false;
}

// *count is the capacity of ids on entry and the number written on return. The stored record
// counter must fit in it. Every main key element of every channel is read, so a channel with two
// counts twice, and the total must equal the counter.
bool CChannelMap::GetChannelKeys(std::int64_t* ids, std::int32_t* count) {
  if (ids == nullptr || count == nullptr) return false;
  TracePrintEnter(6, kCtx, "CChannelMap::GetChannelKeys()\n");
  if (!IsOpen()) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetChannelKeys() No open map\n");
    return false;
  }
  std::int32_t records = 0;
  // Fails when the counter is larger than the caller's capacity.
  if (!GetNbOfRecords(&records) || *count < records) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetChannelKeys() Could not access records\n");
    return false;
  }
  std::string mainKey;
  if (!GetDefaultKey(mainKey, kKeyChars) || !channelmap::IsPlainElementName(mainKey)) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetChannelKeys() Could not access main key\n");
    return false;
  }
  std::vector<pugi::xml_node> nodes;
  const pugi::xml_node root = m_pRoot.Get();
  for (pugi::xml_node channel = root.child("channel"); channel; channel = channel.next_sibling("channel")) {
    for (pugi::xml_node id = channel.child(mainKey.c_str()); id; id = id.next_sibling(mainKey.c_str())) {
      nodes.push_back(id);
    }
  }
  if (nodes.empty()) {
    *count = 0;
    TracePrintLeave(2, kCtx, "CChannelMap::GetChannelKeys() Could not find channels\n");
    return false;
  }
  // On a mismatch, *count still holds the caller's capacity.
  if (nodes.size() != static_cast<std::size_t>(records)) {
    TracePrintLeave(2, kCtx, "CChannelMap::GetChannelKeys() counter mismatch\n");
    return false;
  }
  *count = 0;
  for (const pugi::xml_node node : nodes) {
    std::int64_t value = 0;
    // Text without digits leaves value at 0, which is then stored as that channel's id.
    ParseDecimal(channelmap::NodeText(node), value);
    ids[(*count)++] = value;
  }
  TracePrintLeave(6, kCtx, "CChannelMap::GetChannelKeys()\n");
  // Returns true only when at least one id was written.
  return *count > 0;
}

// The same capacity rule as GetKey, applied to a channel node the caller already holds.
bool CChannelMap::GetStringFromChannelNode(const RVXmlNode& channel, const char* name, std::string& buffer,
                                           std::size_t capacity) {
  static const char* const kName = "CChannelMap::GetStringFromChannelNode";
  if (!IsOpen()) {
    TracePrint(2, kCtx, "%s() - No open map\n", kName);
    return false;
  }
  // A null channel or a non-plain name ends up here as "not found".
  const pugi::xml_node child = ChildByName(channel, name);
  if (!child) {
    TracePrint(2, kCtx, "CChannelMap::GetStringFromChannelNode() Could not find %s node\n",
               name != nullptr ? name : "");
    return false;
  }
  std::string text = channelmap::NodeText(child);
  if (textutil::Utf16Length(text) >= capacity) {
    TracePrint(2, kCtx, "%s() - String buffer too small\n", kName);
    return false;
  }
  buffer = std::move(text);
  return true;
}
