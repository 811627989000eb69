// The JSON favourites file: reader and writer.
#include "channels/database/CRVChannel.h"
#include "channels/database/CRVChannelParser_Json.h"
#include "channels/database/CRVJsonWriter.h"
#include "channels/database/ChannelKeys.h"
#include "channels/database/JsonValues.h"
#include "support/trace/RVTrace.h"

#include <ctime>

using namespace jsonvalues;

namespace {

// Splits the combined key text into 16-character hex parts: part 0 is characters 0 to 15 and part
// 2 is characters 32 to 47. A text too short for the part, or one that ParseHexKey rejects, gives
// 0. A 40-character text, for example, yields parts 0 and 1 but 0 for part 2.
std::uint64_t KeyPart(std::string_view combined, std::size_t part) {
  std::uint64_t key = 0;
  if (combined.size() < (part + 1) * 16 || !ParseHexKey(combined.substr(part * 16, 16), key)) return 0;
  return key;
}

// The system comes from the key's top 16 bits: 0x0004000000000000 shifts to 4 and gives DVB-S.
// Every other value than 4, 8 and 16 falls to DVB-T, and so does 0 from an unreadable key.
std::int32_t MediaTypeOfTuningspaceKey(std::uint64_t key) {
  switch (key >> 48) {
    case 4: return RVDVR_MEDIATYPE_DVBS;
    case 8: return RVDVR_MEDIATYPE_DVBC;
    case 16: return RVDVR_MEDIATYPE_ATSC;
    default: return RVDVR_MEDIATYPE_DVBT;
  }
}

// Bits 24 to 31 pick the kind, and bits 8 to 15 equal to 2 mark it scrambled. Key
// 0x0000000001000200 gives kind 1, scrambled, so a scrambled TV service. Unscrambled kind 0 yields
// -1 and unscrambled unknown kinds yield -2. Kinds 4 and 5 are data whether scrambled or not.
std::int32_t ServiceTypeOfTunerequestKey(std::uint64_t key) {
  const unsigned kind = static_cast<unsigned>((key >> 24) & 0xFF);
  const bool scrambled = ((key >> 8) & 0xFF) == 2;
  switch (kind) {
    case 0: return scrambled ? RV_SERVICE_OTHER_SCRAMBLED : -1;
    case 1:
    case 2: return scrambled ? RV_SERVICE_TV_SCRAMBLED : RV_SERVICE_TV_FTA;
    case 3: return scrambled ? RV_SERVICE_RADIO_SCRAMBLED : RV_SERVICE_RADIO_FTA;
    case 4:
    case 5: return RV_SERVICE_DATA;
    default: return scrambled ? RV_SERVICE_OTHER_SCRAMBLED : -2;
  }
}

CRVChannel ReadItem(json_object* item) {
  CRVChannel ch;
  const std::string_view combined = Text(item, "TunerequestKey");
  // At most the first 48 characters are kept, which are the three 16-character parts; a shorter
  // text is kept whole.
  ch.CombinedKey = std::string(combined.substr(0, 48));
  ch.TuningspaceKey = KeyPart(combined, 0);
  ch.LocatorKey = KeyPart(combined, 1);
  ch.TunerequestKey = KeyPart(combined, 2);
  ch.Name = Text(item, "Name");
  ch.OriginalName = Text(item, "Name");
  ch.ProviderName = Text(item, "ProviderName");
  // An LCN of 0, or a missing one, leaves the channel without logical channel info.
  // WriteChannellist writes 0 for such channels, so reading and writing agree. The number is cut
  // to 16 bits, so 65537 becomes 1.
  if (const std::int64_t lcn = Int(item, "LCN"); lcn != 0) {
    ch.HasLogicalChannelInfo = 1;
    ch.VisibleService = 1;
    ch.LogicalChannelNumber = static_cast<std::uint16_t>(lcn);
  }
  ch.MediaType = MediaTypeOfTuningspaceKey(ch.TuningspaceKey);
  // The frequency is the upper 32 bits of the locator key.
  ch.Frequency = static_cast<std::int32_t>(ch.LocatorKey >> 32);
  ch.ServiceType = ServiceTypeOfTunerequestKey(ch.TunerequestKey);
  // For DVB-T, a tune request key 0x10 on locator key 0x03 gives channel key 0x13; other systems
  // keep the tune request key unchanged.
  ch.Key = ch.MediaType == RVDVR_MEDIATYPE_DVBT ? ch.TunerequestKey ^ ch.LocatorKey : ch.TunerequestKey;
  return ch;
}

} // namespace

// The single-list forms read or write only lists[0], through the Internal methods with a count of
// 1.
int CRVChannelParser_Json::LoadChannellists(const char* fileName, CRVChannellist* list) {
  return LoadChannellistsInternal(fileName, list, 1);
}

int CRVChannelParser_Json::SaveChannellists(const char* fileName, const CRVChannellist* list) {
  return SaveChannellistsInternal(fileName, list, 1);
}

int CRVChannelParser_Json::LoadChannellistsInternal(const char* fileName, CRVChannellist* lists, int maxLists) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Json::LoadChannellistsInternal", fileName);
  // Cleared first so that LastError describes this load only; the text form clears it again.
  m_report = RVLoadReport{};
  if (fileName == nullptr || lists == nullptr) return RVCH_E_ARGUMENT;
  std::string text;
  if (!GetJsonStringFromFile(fileName, text)) {
    m_report.error = std::string(fileName) + ": cannot be read";
    return RVCH_E_FAIL;
  }
  return LoadChannellistsFromText(text, fileName, lists, maxLists);
}

int CRVChannelParser_Json::LoadChannellistsFromText(const std::string& text, const char* sourceName,
                                                    CRVChannellist* lists, int maxLists) {
  m_report = RVLoadReport{};
  if (lists == nullptr) return RVCH_E_ARGUMENT;
  JsonDocument root;
  int failure = RVCH_OK;
  // When the text does not parse or lacks the array, RootArray returns null after setting the
  // error text and the code to return in failure.
  json_object* favourites = RootArray(text, sourceName, "Favourites", root, m_report.error, failure);
  if (favourites == nullptr) return failure;
  int hr = RVCH_OK;
  int filled = 0, items = 0;
  const std::size_t n = json_object_array_length(favourites);
  // Lists in the file beyond maxLists are not read; lists are filled from lists[0] on.
  for (std::size_t i = 0; i < n && filled < maxLists; ++i) {
    json_object* o = json_object_array_get_idx(favourites, i);
    // A list without FavouriteItems still takes a slot and still gets its name, key and other
    // fields.
    CRVChannellist& list = lists[filled++];
    list.ListName = Text(o, "Name");
    std::uint64_t key = RV_NO_KEY;
    // A missing or unparsable key gives RV_NO_KEY.
    list.ListKey = ParseHexKey(Text(o, "Key"), key) ? key : RV_NO_KEY;
    list.Country = Text(o, "Country");
    list.Language = Text(o, "Language");
    list.Category = Text(o, "Category");
    json_object* entries = Array(o, "FavouriteItems");
    if (entries == nullptr) {
      hr = RVCH_E_FAIL;  // the last list read decides
      continue;
    }
    hr = RVCH_OK;
    const std::size_t count = json_object_array_length(entries);
    for (std::size_t k = 0; k < count; ++k) {
      // Channels are appended, so anything the list already held is kept.
      list.Channels.push_back(ReadItem(json_object_array_get_idx(entries, k)));
      ++items;
    }
  }
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "%s() - Added %d favourites in %d lists \n",
             "CRVChannelParser_Json::LoadChannellistsInternal", items, filled);
  // A file with an empty Favourites array returns RVCH_OK and touches no list.
  return hr;
}

// Writes one object per channel into an array that the caller has already begun and will end; the
// list's own fields are written by SaveChannellistsInternal.
int CRVChannelParser_Json::WriteChannellist(CRVJsonWriter* writer, const CRVChannellist* list) {
  if (writer == nullptr || list == nullptr) return RVCH_E_ARGUMENT;
  for (const CRVChannel& ch : list->Channels) {
    writer->BeginObject();
    writer->WriteText("Name", ch.Name, false);
    writer->WriteText("TunerequestKey", ch.CombinedKey, false);
    writer->WriteInt("LCN", ch.HasLogicalChannelInfo == 1 ? ch.LogicalChannelNumber : 0, false);
    writer->WriteText("ProviderName", ch.ProviderName, false);
    writer->EndObject();
  }
  return RVCH_OK;
}

// KeepBackup must succeed before the file is created. DropBackup runs only once Close has
// succeeded, so a failed write returns before the backup is dropped.
int CRVChannelParser_Json::SaveChannellistsInternal(const char* fileName, const CRVChannellist* lists, int count) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Json::SaveChannellistsInternal", fileName);
  if (fileName == nullptr || *fileName == 0 || lists == nullptr) return RVCH_E_ARGUMENT;
  if (!KeepBackup(fileName)) return RVCH_E_FILE;
  CRVJsonWriter w;
  if (w.CreateJsonFile(fileName, 1) == 0) return RVCH_E_JSON_FILE;
  w.BeginObject();
  w.WriteInt("Version", 1, true);
  // UTC is the current time in seconds, from time(nullptr).
  w.WriteInt("UTC", static_cast<std::int64_t>(std::time(nullptr)), true);
  w.BeginArray("Favourites");
  for (int i = 0; i < count; ++i) {
    const CRVChannellist& list = lists[i];
    w.BeginObject();
    w.WriteText("Name", list.ListName, false);
    w.WriteHexKey("Key", list.ListKey, true);
    w.WriteText("Country", list.Country, false);
    w.WriteText("Language", list.Language, false);
    w.WriteText("Category", list.Category, false);
    w.BeginArray("FavouriteItems");
    WriteChannellist(&w, &list);
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  if (!w.Close()) {
    m_report.error = std::string(fileName) + ": " + w.Error();
    return RVCH_E_JSON_FILE;
  }
  DropBackup(fileName);
  return RVCH_OK;
}
