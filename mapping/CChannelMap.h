// The channel map document (lumo_Channelmap.xml): one "channel" per station of
// the guide with the receiver channels matched to it, and the channels that
// found no station under info/unmatched. Kept in memory while open; every
// change of the channel list is saved to the file at its end.
#pragma once

#include "mapping/ChannelMapIndex.h"
#include "mapping/ChannelMapRecord.h"
#include "support/xml/CRVXml.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CChannelMap : public CRVXml {
public:
  CChannelMap() = default;
  ~CChannelMap() override;
  CChannelMap(const CChannelMap&) = delete;
  CChannelMap& operator=(const CChannelMap&) = delete;

  bool Open(const char* path);
  bool Close();
  bool IsOpen() const { return static_cast<bool>(m_pRoot); }
  // Writes the empty document (UTF-16LE with byte-order mark); does not open it.
  bool CreateEmptyMap(const char* path, const char* mapName, const char* mainKeyName, bool overwrite);

  // name: a path below info, such as "unmatched/records". Capacities count
  // characters with the terminating zero: the text must be shorter.
  bool GetInfo(const char* name, std::string& buffer, std::size_t capacity);
  bool SetInfo(const char* name, const char* text);
  bool GetMapName(std::string& buffer, std::size_t capacity);
  bool GetDefaultKey(std::string& buffer, std::size_t capacity);
  bool GetNbOfRecords(std::int32_t* count);
  bool IncNbOfRecords();
  bool DecNbOfRecords();
  bool GetNbOfUnmatchedRecords(std::int32_t* count);
  bool IncNbOfUnmatchedRecords();
  bool DecNbOfUnmatchedRecords();
  // The map's creation time (seconds since 1970 UTC, as written).
  bool GetTimestamp(std::uint32_t* time);

  // Exact text comparison through the key index; key names must be plain
  // element names.
  RVXmlNode GetChannelNodeByKey(const char* keyName, const char* keyValue);
  RVXmlNode GetUnmatchedChannelNodeByKey(const char* keyName, const char* keyValue);
  RVXmlNode GetChannelNode(std::uint64_t id);
  std::int64_t GetChannelKey(const char* mainKeyValue, const char* keyName);
  std::int64_t GetChannelKey(std::uint64_t id, const char* keyName);
  bool GetKey(std::uint64_t id, const char* keyName, std::string& buffer, std::size_t capacity);
  bool GetKey(std::uint64_t id, const char* keyName, std::int64_t* value);
  bool Get_ID(std::uint64_t* id, const char* keyName, const char* keyValue);
  bool FindChannelId(ChannelMapRecord* record);
  bool FindDvbTriplet(ChannelMapRecord* record);
  // count: in = capacity of ids, out = number stored.
  bool GetChannelKeys(std::int64_t* ids, std::int32_t* count);
  bool GetStringFromChannelNode(const RVXmlNode& channel, const char* name, std::string& buffer,
                                std::size_t capacity);

  // Changes of the channel list; on any failure the map is read back from its
  // file, so memory equals the last saved document.
  bool RemoveChannel(std::uint64_t id);
  bool AddChannels(const ChannelMapRecord* records, std::size_t count);
  bool SetChannelNodeData(const RVXmlNode& channel, const ChannelMapRecord* record);
  bool UpdateChannelNodeData(const RVXmlNode& channel, const ChannelMapRecord* record);

  const std::string& Path() const { return m_strPath; }
  RVXmlNode Root() const { return m_pRoot; }

private:
  RVXmlNode AppendKeyElement(const RVXmlNode& container, const char* name, const std::string& text);
  bool AppendText(const RVXmlNode& parent, const char* text);
  bool ChangeCounter(const char* name, int delta, const char* operation);
  void RebuildIndex();
  bool SaveOrReopen(const char* operation);

  RVXmlDocument m_pDocument;
  RVXmlNode m_pRoot;
  std::string m_strPath;
  channelmap::ChannelMapIndex m_channels;   // "channel" children of the root
  channelmap::ChannelMapIndex m_unmatched;  // "_channel" under info/unmatched
  pugi::xml_node m_lastUnmatchedList;       // the last info/unmatched in document order
};
