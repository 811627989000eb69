// Changes of the channel list: adding records, filling and extending channel
// elements, removing a channel. Whitespace text nodes keep the file readable.
#include "mapping/CChannelMap.h"

#include "mapping/ChannelMapScan.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <charconv>
#include <cinttypes>
#include <exception>

namespace {

// Trace context passed to every TracePrint call in this file.
constexpr std::uint32_t kCtx = RVDEBUG_CTX_WIZARD;
// Capacity handed to GetDefaultKey when the main key name is read.
constexpr std::size_t kKeyChars = 64;

// Writes the base-10 digits into a stack buffer and builds the string from the buffer start up to
// the end pointer that to_chars returns. 24 characters hold the 20 digits of the largest uint64,
// so the conversion cannot run out of room. For example, 4660 becomes "4660".
std::string Decimal(std::uint64_t value) {
  char digits[24];
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}
// Widens the 16-bit signal codes so they print exactly as ids do.
std::string Decimal(std::uint16_t value) { return Decimal(std::uint64_t{value}); }

} // namespace

// Returns false for a null parent, or when pugixml cannot create or set the text. If the parent
// already ends in a text node, the new text is concatenated onto it. For example, "\n\t" followed
// by "\t" leaves one node holding "\n\t\t".
bool CChannelMap::AppendText(const RVXmlNode& parent, const char* text) {
  if (!parent) return false;
  // Text after text joins it, as a reload of the file would: fewer nodes to save.
  pugi::xml_node last = parent.Get().last_child();
  if (last.type() == pugi::node_pcdata) return last.set_value((std::string(last.value()) + text).c_str());
  pugi::xml_node node = parent.Get().append_child(pugi::node_pcdata);
  return node && node.set_value(text);
}

// Appends <name> holding the storable form of the text and tells both key indexes about it.
// Returns an empty node when the container is null, the name is not a plain element name, or an
// append or set fails.
RVXmlNode CChannelMap::AppendKeyElement(const RVXmlNode& container, const char* name, const std::string& fullText) {
  if (!container || !channelmap::IsPlainElementName(name)) return {};
  // Kept in storable form so the stored text, the index key built by MakeKey and the text a reload
  // gives back are all the same string.
  const std::string text = channelmap::StorableText(fullText);
  pugi::xml_node element = container.Get().append_child(name);
  if (!element) return {};
  // No empty text node: the file read back would not have it either.
  if (!text.empty() && !element.append_child(pugi::node_pcdata).set_value(text.c_str())) return {};
  // AddKey ignores containers it has not registered, so a key lands only in the index that holds
  // this container. Containers not yet registered are indexed later, in full, by AddContainer.
  m_channels.AddKey(container.Get(), name, text);
  m_unmatched.AddKey(container.Get(), name, text);
  return container.Wrap(element);
}

// On a failed save the map is reloaded from its file, which drops every unsaved change in memory.
// The path is copied first so that Open reads from a separate string rather than from the member
// it may reset.
bool CChannelMap::SaveOrReopen(const char* operation) {
  if (CRVXml::SaveXmlFile(m_pDocument, m_strPath.c_str())) return true;
  TracePrint(2, kCtx, "CChannelMap::%s() Could not save the map to %s\n", operation, m_strPath.c_str());
  const std::string path = m_strPath;
  Open(path.c_str());
  return false;
}

// Fills a freshly created channel element in a fixed order: Name, the main key holding Id, the
// four signal codes, the triple if it is non-zero, then the media key. Each element goes on its
// own "\n\t\t" indented line. It stops at the first failure and leaves the children written so
// far; AddChannels then reloads the file.
bool CChannelMap::SetChannelNodeData(const RVXmlNode& channel, const ChannelMapRecord* record) {
  if (!m_pDocument || !IsOpen()) {
    TracePrintLeave(3, kCtx, "CChannelMap::SetChannelNodeData() invalid Channelmap document\n");
    return false;
  }
  if (!channel || record == nullptr) {
    TracePrint(2, kCtx, "CCChannelMap::SetChannelNodeData() invalid ChannelNode\n");
    return false;
  }
  // Indentation and element must both succeed, or the call counts as failed.
  const auto add = [&](const char* name, const std::string& text) {
    return AppendText(channel, "\n\t\t") && AppendKeyElement(channel, name, text);
  };
  if (!add("Name", record->Name.str())) {
    TracePrintLeave(2, kCtx, "CChannelMap::SetChannelNodeData() Could not create new 'Name'  child node\n");
    return false;
  }
  std::string mainKey;
  // The main key's element name comes from the map itself, read on every call.
  if (!GetDefaultKey(mainKey, kKeyChars)) {
    TracePrint(2, kCtx, "CChannelMap::SetChannelNodeData() Main key not specified\n");
    return false;
  }
  // For example, Id 1234 becomes a child element named after the main key, holding the text
  // "1234".
  if (!add(mainKey.c_str(), Decimal(record->Id))) {
    TracePrintLeave(2, kCtx, "CChannelMap::AddChannels() Could not create new main key node\n");
    return false;
  }
  // The four codes are written even when they are 0, unlike the triple below.
  if (!add("VPS_CNI", Decimal(record->VpsCni))) {
    TracePrintLeave(2, kCtx, "CChannelMap::SetChannelNodeData() Could not create new VPS node\n");
    return false;
  }
  if (!add("WST_830_1", Decimal(record->Wst830Fmt1))) {
    TracePrintLeave(2, kCtx, "CChannelMap::SetChannelNodeData() Could not create new WST_830_1 node\n");
    return false;
  }
  if (!add("WST_830_2", Decimal(record->Wst830Fmt2))) {
    TracePrintLeave(2, kCtx, "CChannelMap::SetChannelNodeData() Could not create new WST_830_2 node\n");
    return false;
  }
  if (!add("WST_X26", Decimal(record->WstX26))) {
    TracePrintLeave(2, kCtx, "CChannelMap::SetChannelNodeData() Could not create new WST_X26 node\n");
    return false;
  }
  // A record without a DVB triple gets no ONID_SID_TSID element at all.
  if (record->OnidSidTsid != 0 && !add("ONID_SID_TSID", Decimal(record->OnidSidTsid))) {
    TracePrintLeave(2, kCtx, "CChannelMap::SetChannelNodeData() Could not create new ONID_SID_TSID node\n");
    return false;
  }
  // The element name comes from the record. AppendKeyElement refuses names that are not plain
  // element names, which makes this call fail.
  if (!add(record->MediaKeyName.c_str(), record->MediaKeyValue.str())) {
    TracePrint(2, kCtx, "CChannelMap::SetChannelNodeData() Could not create new %s node\n",
               record->MediaKeyName.c_str());
    return false;
  }
  return true;
}

// Merges a record into an existing channel. Each non-zero code that differs from the stored one is
// replaced, keeping m_channels in step. The triple is added only when no indexed channel holds it
// yet. A further media key element is then always appended, so one channel can collect several
// media keys.
bool CChannelMap::UpdateChannelNodeData(const RVXmlNode& channel, const ChannelMapRecord* record) {
  if (!channel || record == nullptr || !IsOpen()) {
    TracePrint(2, kCtx, "CChannelMap::UpdateChannelNodeData() invalid ChannelNode\n");
    return false;
  }
  // Pairs each code's element name with the record's value so the loop treats all four alike.
  const struct {
    const char* name;
    std::uint16_t value;
  } codes[] = {{"VPS_CNI", record->VpsCni},
               {"WST_830_1", record->Wst830Fmt1},
               {"WST_830_2", record->Wst830Fmt2},
               {"WST_X26", record->WstX26}};
  for (const auto& code : codes) {
    if (code.value == 0) continue;  // a missing code never hides a stored one
    // Only the first child of that name is read and changed. A missing element fails the whole
    // update, though channels written by SetChannelNodeData always have all four.
    pugi::xml_node child = channel.Get().child(code.name);
    if (!child) {
      TracePrint(2, kCtx, "CChannelMap::UpdateChannelNodeData() Could not find %s node\n", code.name);
      return false;
    }
    const std::string text = Decimal(code.value);
    // Unchanged codes are skipped, which avoids touching the index at all.
    const std::string old = channelmap::NodeText(child);
    if (old == text) continue;  // most channels of a station carry the same codes
    // The old key must leave the index before the text changes, because RemoveKey rebuilds the
    // index key from the old text.
    m_channels.RemoveKey(channel.Get(), code.name, old);
    while (child.first_child()) child.remove_child(child.first_child());
    if (!child.append_child(pugi::node_pcdata).set_value(text.c_str())) {
      TracePrint(2, kCtx, "CChannelMap::UpdateChannelNodeData() Could not access %s node\n", code.name);
      return false;
    }
    // Re-indexed under the new text; the entry's position follows the container's order number,
    // not the time of the update.
    m_channels.AddKey(channel.Get(), code.name, text);
  }
  if (record->OnidSidTsid != 0) {
    const std::string triple = Decimal(record->OnidSidTsid);
    // Looks across all channels: if some other channel already holds this triple, this channel
    // does not get the element.
    if (!m_channels.Find("ONID_SID_TSID", triple)) {
      // Indentation before and after, so the element sits on its own line inside the channel.
      if (!AppendText(channel, "\t") || !AppendKeyElement(channel, "ONID_SID_TSID", triple) ||
          !AppendText(channel, "\n\t")) {
        TracePrint(2, kCtx, "CChannelMap::UpdateChannelNodeData() Could not create new ONID_SID_TSID node\n");
        return false;
      }
    }
  }
  // Appended without a duplicate check here; AddChannels skips records whose media key is already
  // indexed before it calls this.
  if (!AppendText(channel, "\t") ||
      !AppendKeyElement(channel, record->MediaKeyName.c_str(), record->MediaKeyValue.str())) {
    TracePrint(2, kCtx, "CChannelMap::UpdateChannelNodeData() Could not create new %s node\n",
               record->MediaKeyName.c_str());
    return false;
  }
  return true;
}

// Removes the channel whose main key equals id, decrements the record counter and saves. If the
// counter or the save fails, the map is reloaded from its file so memory matches the file again.
bool CChannelMap::RemoveChannel(std::uint64_t id) {
  TracePrintEnter(6, kCtx, "CChannelMap::RemoveChannel()\n");
  if (!IsOpen()) {
    TracePrintLeave(2, kCtx, "CChannelMap::RemoveChannel() No open map\n");
    return false;
  }
  const RVXmlNode channel = GetChannelNode(id);
  if (!channel) {
    TracePrintLeave(2, kCtx, "CChannelMap::RemoveChannel() Key not found\n");
    return false;
  }
  // Unindexing walks the channel's children, so it has to happen while the node is still in the
  // document.
  m_channels.RemoveContainer(channel.Get());
  // The whitespace text nodes around the removed channel stay in the document.
  m_pRoot.Get().remove_child(channel.Get());
  if (!DecNbOfRecords()) {
    TracePrintLeave(2, kCtx, "CChannelMap::RemoveChannel() Could not decrement Recordcounter\n");
    const std::string path = m_strPath;
    Open(path.c_str());
    return false;
  }
  if (!SaveOrReopen("RemoveChannel")) {
    TracePrintLeave(2, kCtx, "CChannelMap::RemoveChannel() Could not save the map\n");
    return false;
  }
  TracePrintLeave(6, kCtx, "CChannelMap::RemoveChannel()\n");
  return true;
}

// Adds or merges records, then saves once. A record with an Id merges into the channel whose main
// key matches, or else becomes a new channel. A record with Id 0 goes to the first info/unmatched
// list, grouped with unmatched entries of the same Name. Records whose media key is already known
// are skipped. Counters change once at the end, and every failure after validation reloads the
// file.
bool CChannelMap::AddChannels(const ChannelMapRecord* records, std::size_t count) {
  TracePrintEnter(6, kCtx, "CChannelMap::AddChannels()\n");
  if (!IsOpen()) {
    TracePrintLeave(2, kCtx, "CChannelMap::AddChannels() No open map\n");
    return false;
  }
  std::string mainKey;
  // The main key is used as an element name in the lookups below, so it must be a plain element
  // name.
  if (!GetDefaultKey(mainKey, kKeyChars) || !channelmap::IsPlainElementName(mainKey)) {
    TracePrintLeave(2, kCtx, "CChannelMap::AddChannels() Main key not specified\n");
    return false;
  }
  if (!CRVXml::SelectSingleNode(m_pRoot, "info")) {
    TracePrintLeave(2, kCtx, "CChannelMap::AddChannels() Could not find info node\n");
    return false;
  }
  const RVXmlNode unmatched = CRVXml::SelectSingleNode(m_pRoot, "info/unmatched");
  if (!unmatched) {
    TracePrintLeave(2, kCtx, "CChannelMap::AddChannels() Could not find unmatched node\n");
    return false;
  }
  // A null pointer with a count of 0 is accepted: nothing is added, but the map is still saved.
  if (records == nullptr && count != 0) {
    TracePrintLeave(2, kCtx, "CChannelMap::AddChannels() invalid records\n");
    return false;
  }
  const std::string path = m_strPath;
  // Whatever goes wrong from here on, memory goes back to the file.
  const auto fail = [&](const char* message) {
    TracePrintLeave(2, kCtx, "%s", message);
    Open(path.c_str());
    return false;
  };
  // The counters change once per call, by what it added.
  int addedChannels = 0, addedUnmatched = 0;
  try {
    for (std::size_t i = 0; i < count; ++i) {
      // Checked before anything in the document changes for this record.
      if (!channelmap::IsPlainElementName(records[i].MediaKeyName.str())) {
        return fail("CChannelMap::AddChannels() Could not create new child node\n");
      }
      // Compared and stored as the file will give them back.
      ChannelMapRecord record = records[i];
      // The check avoids building a new string in the common case where the text is already
      // storable.
      if (!channelmap::IsStorableAsIs(record.Name.str())) record.Name = channelmap::StorableText(record.Name.str());
      if (!channelmap::IsStorableAsIs(record.MediaKeyValue.str())) {
        record.MediaKeyValue = channelmap::StorableText(record.MediaKeyValue.str());
      }
      // These pointers point into the copy and stay valid for this iteration only.
      const char* keyName = record.MediaKeyName.c_str();
      const char* keyValue = record.MediaKeyValue.c_str();
      bool allWell = true;
      if (record.Id != 0) {
        // The media key is already in a channel, so the whole record is skipped.
        if (GetChannelNodeByKey(keyName, keyValue)) continue;
        // The main key was read above: no query of info per record.
        if (const RVXmlNode channel = GetChannelNodeByKey(mainKey.c_str(), Decimal(record.Id).c_str())) {
          if (!UpdateChannelNodeData(channel, &record)) {
            return fail("CChannelMap::AddChannels() Could not write data into new channel node\n");
          }
          // Closing indentation after the elements the update appended.
          allWell = AppendText(channel, "\n\t");
        } else {
          allWell = AppendText(m_pRoot, "\n\t");
          const RVXmlNode added = m_pRoot.Wrap(m_pRoot.Get().append_child("channel"));
          if (!added) return fail("CChannelMap::AddChannels() Could not create new channel node\n");
          if (!SetChannelNodeData(added, &record)) {
            return fail("CChannelMap::AddChannels() Could not write data into new channel node\n");
          }
          // Failed whitespace appends only mark allWell and are acted on after the record.
          // Structural failures return at once.
          allWell = AppendText(added, "\n\t") && allWell;
          allWell = AppendText(m_pRoot, "\n") && allWell;
          // Until now, AddKey ignored this unregistered container. AddContainer now indexes all of
          // its children in one pass, after every existing channel.
          m_channels.AddContainer(added.Get());
          ++addedChannels;
        }
      } else {
        // The media key is already listed as unmatched, so the record is skipped.
        if (GetUnmatchedChannelNodeByKey(keyName, keyValue)) continue;
        // Unmatched records that share a Name collect their media keys in one "_channel" entry.
        // For example, two receivers both named "X" give one entry with two key children.
        RVXmlNode entry = GetUnmatchedChannelNodeByKey("Name", record.Name.c_str());
        const bool isNew = !entry;
        if (isNew) {
          allWell = AppendText(unmatched, "\n\t\t\t");
          entry = unmatched.Wrap(unmatched.Get().append_child("_channel"));
          if (!entry) return fail("CChannelMap::AddChannels() Could not create new channel node\n");
          if (!AppendText(entry, "\n\t\t\t\t") || !AppendKeyElement(entry, "Name", record.Name.str())) {
            return fail("CChannelMap::AddChannels() Could not create new child node\n");
          }
        }
        // For an existing entry, the text joins the entry's trailing whitespace node, as
        // AppendText concatenates.
        allWell = AppendText(entry, isNew ? "\n\t\t\t\t" : "\t\t\t") && allWell;
        // Stored under the record's own media key name, next to the entry's Name.
        if (!AppendKeyElement(entry, keyName, record.MediaKeyValue.str())) {
          return fail("CChannelMap::AddChannels() Could not create new child node\n");
        }
        allWell = AppendText(entry, "\n\t\t\t") && allWell;
        if (isNew) {
          allWell = AppendText(unmatched, "\n\t\t") && allWell;
          // An entry added to the last unmatched list comes after every indexed entry, which is
          // the condition AddContainer requires. Otherwise the entry sits before entries of later
          // lists, and only a full rebuild keeps the order right.
          if (unmatched.Get() == m_lastUnmatchedList) {
            m_unmatched.AddContainer(entry.Get());
          } else {
            RebuildIndex();  // an earlier list of a map with several: order changes
          }
          ++addedUnmatched;
        }
      }
      // Whitespace failures collected above abort here, reloading the file.
      if (!allWell) return fail("ERROR in CChannelMap::AddChannels()\n");
    }
    // Each counter is changed by the call's total, only when that total is non-zero.
    if ((addedChannels != 0 && !ChangeCounter("records", addedChannels, "IncNbOfRecords")) ||
        (addedUnmatched != 0 && !ChangeCounter("unmatched/records", addedUnmatched, "IncNbOfUnmatchedRecords"))) {
      return fail("ERROR in CChannelMap::AddChannels()\n");
    }
  } catch (const std::exception&) {
    return fail("ERROR in CChannelMap::AddChannels()\n");
  }
  if (!SaveOrReopen("AddChannels")) {
    TracePrintLeave(2, kCtx, "CChannelMap::AddChannels() Could not save the map\n");
    return false;
  }
  TracePrintLeave(6, kCtx, "CChannelMap::AddChannels()\n");
  return true;
}
