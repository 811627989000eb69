// The XML favourites file, one list per file: reader and writer.
#include "channels/database/CRVChannel.h"
#include "channels/database/CRVChannelParser_Xml.h"
#include "channels/database/XmlAttributes.h"
#include "platform/files/Files.h"
#include "support/trace/RVTrace.h"
#include "support/xml/CRVXml.h"

#include <cstring>
#include <string>

namespace {

// Upper bound, 1 << 28 = 268,435,456 bytes, that LoadChannellists passes to ReadFile when reading
// a list file.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 28;

// Skeleton that every SaveChannellists call starts from, so nothing from an earlier file is
// carried over; the four child element names must match the GetChildNode lookups there.
constexpr const char* kListTemplate =
    "<?xml version=\"1.0\"?>\n"
    "<Channellist>\n"
    "\t<ListName/>\n"
    "\t<CurrentChannel/>\n"
    "\t<Properties/>\n"
    "\t<Channels/>\n"
    "</Channellist>\n";

// Position is the contract with ReadChannel: the name at index i is handled by case i, 25 names
// for cases 0 to 24, so inserting a name shifts every later case. "LastSeen" carries the text form
// and "LastSeenDec" the number.
constexpr const char* kChannelNames[] = {
    "Key",          "MediaType",      "Name",     "OriginalName", "ProviderName",   "VideoFormat",
    "AudioFormat",  "VideoType",      "Frequency", "LogoName",    "LogoDir",        "Language",
    "LastSeen",     "SignalStrength", "Seconds",  "LastSeenDec",  "HasLogicalChannelInfo",
    "VisibleService", "LogicalChannelNumber", "SortChannelNumber", "BroadcasterId", "CombinedKey",
    "TuningspaceKey", "LocatorKey",   "TunerequestKey"};

using xmlattributes::AttributeNames;
using xmlattributes::Decimal;
using xmlattributes::Unsigned64;

// Attributes that are missing or empty keep the value of a new channel.
CRVChannel ReadChannel(pugi::xml_node e) {
  CRVChannel ch;
  // Find maps an attribute name to its position here; attributes outside the listed cases fall to
  // default and are ignored, so unknown attributes do not fail the load.
  AttributeNames names(kChannelNames);
  for (const pugi::xml_attribute a : e.attributes()) {
    const char* v = a.value();
    if (*v == '\0') continue;
    switch (names.Find(a.name())) {
      case 0: ch.Key = Unsigned64(v, RV_NO_KEY); break;
      // The second argument is passed as the fallback; for these fields it is the new channel's
      // own value, elsewhere 0, -2 or RV_NO_KEY.
      case 1: ch.MediaType = Decimal(v, ch.MediaType); break;
      case 2: ch.Name = v; break;
      case 3: ch.OriginalName = v; break;
      case 4: ch.ProviderName = v; break;
      case 5: ch.VideoFormat = Decimal(v, ch.VideoFormat); break;
      case 6: ch.AudioFormat = Decimal(v, ch.AudioFormat); break;
      case 7: ch.VideoType = Decimal(v, ch.VideoType); break;
      case 8: ch.Frequency = Decimal(v, ch.Frequency); break;
      case 9: ch.LogoName = v; break;
      case 10: ch.LogoDir = v; break;
      case 11: ch.Language = v; break;
      case 12: ch.LastSeenText = v; break;
      case 13: ch.SignalStrength = Decimal(v, ch.SignalStrength); break;
      case 14: ch.Seconds = Unsigned64(v, 0); break;
      case 15: ch.LastSeen = Decimal(v, -2); break;  // sign-extended: -2 stays "never seen"
      case 16: ch.HasLogicalChannelInfo = Decimal(v, 0); break;
      case 17: ch.VisibleService = Decimal(v, 0); break;
      // Narrowing is modular, so 70000 in the file becomes 4464 (70000 - 65536).
      case 18: ch.LogicalChannelNumber = static_cast<std::uint16_t>(Decimal(v, 0)); break;
      case 19: ch.SortChannelNumber = static_cast<std::uint16_t>(Decimal(v, 0)); break;
      case 20: ch.BroadcasterId = static_cast<std::uint32_t>(Decimal(v, 0)); break;
      // Only the first 48 characters are kept; the rest of a longer key is lost.
      case 21: ch.CombinedKey = std::string(v).substr(0, 48); break;
      case 22: ch.TuningspaceKey = Unsigned64(v, RV_NO_KEY); break;
      case 23: ch.LocatorKey = Unsigned64(v, RV_NO_KEY); break;
      case 24: ch.TunerequestKey = Unsigned64(v, RV_NO_KEY); break;
      default: break;
    }
  }
  return ch;
}

// Writes all 25 attributes in kChannelNames order. Once one append fails, ok stays false and the
// && skips every later append, so the result is false and the element may be half filled.
bool WriteChannel(const RVXmlNode& e, const CRVChannel& ch) {
  bool ok = true;
  auto text = [&e, &ok](const char* name, const std::string& value) {
    ok = ok && CRVXml::AppendPropString(e, name, value.c_str());
  };
  auto num = [&e, &ok](const char* name, std::int32_t value) { ok = ok && CRVXml::AppendPropInt(e, name, value); };
  auto u64 = [&e, &ok](const char* name, std::uint64_t value) { ok = ok && CRVXml::AppendPropUInt64(e, name, value); };
  u64("Key", ch.Key);
  num("MediaType", ch.MediaType);
  text("Name", ch.Name.str());
  text("OriginalName", ch.OriginalName.str());
  text("ProviderName", ch.ProviderName.str());
  num("VideoFormat", ch.VideoFormat);
  num("AudioFormat", ch.AudioFormat);
  num("VideoType", ch.VideoType);
  num("Frequency", ch.Frequency);
  text("LogoName", ch.LogoName.str());
  text("LogoDir", ch.LogoDir.str());
  text("Language", ch.Language.str());
  text("LastSeen", ch.LastSeenText.str());
  num("SignalStrength", ch.SignalStrength);
  u64("Seconds", ch.Seconds);
  // Keeps the low 32 bits and reinterprets them as signed: a LastSeen of -2 becomes 0xFFFFFFFE and
  // is written as -2, which case 15 of ReadChannel reads back.
  num("LastSeenDec", static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(ch.LastSeen))));
  num("HasLogicalChannelInfo", ch.HasLogicalChannelInfo);
  num("VisibleService", ch.VisibleService);
  num("LogicalChannelNumber", ch.LogicalChannelNumber);
  num("SortChannelNumber", ch.SortChannelNumber);
  // Values above 2,147,483,647 are written negative: 3,000,000,000 becomes -1,294,967,296.
  num("BroadcasterId", static_cast<std::int32_t>(ch.BroadcasterId));
  text("CombinedKey", ch.CombinedKey);
  u64("TuningspaceKey", ch.TuningspaceKey);
  u64("LocatorKey", ch.LocatorKey);
  u64("TunerequestKey", ch.TunerequestKey);
  return ok;
}

// The file name without folder and extension.
std::string Stem(const std::string& path) {
  // Only '/' is taken as a folder separator. "lists/Sport.fav.xml" gives "Sport.fav"; a leading
  // dot, as in ".hidden", is kept because dot must be above 0.
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

} // namespace

int CRVChannelParser_Xml::LoadChannellistFromData(std::string_view bytes, const char* sourceName,
                                                  CRVChannellist* list) {
  // Cleared first so LastError only reports this call.
  m_report = RVLoadReport{};
  if (list == nullptr) return RVCH_E_ARGUMENT;
  if (sourceName == nullptr) sourceName = "";
  std::string error;
  const RVXmlDocument doc = CRVXml::LoadXmlData(bytes, &error, false);
  const RVXmlNode root = doc ? doc.DocumentElement() : RVXmlNode();
  if (!root || root.Name() != "Channellist") {
    // The message names the source, then either the root mismatch or the parser's own error text.
    m_report.error = std::string(sourceName) + ": " + (doc ? "the root element is not Channellist" : error);
    return RVCH_E_FILE;
  }
  const pugi::xml_node r = root.Get();
  list->ListName = r.child("ListName").attribute("Name").value();
  // With an empty sourceName the stem is empty too, so in-memory data without a ListName yields an
  // empty name.
  if (list->ListName.empty()) list->ListName = Stem(sourceName);
  // A missing child or attribute gives pugixml's empty string, which Unsigned64 gets with
  // RV_NO_KEY as its fallback.
  list->CurrentChannelKey = Unsigned64(r.child("CurrentChannel").attribute("Key").value(), RV_NO_KEY);
  const pugi::xml_node properties = r.child("Properties");
  list->ListKey = Unsigned64(properties.attribute("Key").value(), RV_NO_KEY);
  list->Country = properties.attribute("Country").value();
  list->Language = properties.attribute("Language").value();
  list->Category = properties.attribute("Category").value();
  // Only Channel elements count; the indentation text SaveChannellists writes between them is
  // skipped. Channels are appended, so entries already in the list stay in front of them.
  for (pugi::xml_node e = r.child("Channels").first_child(); e; e = e.next_sibling()) {
    if (e.type() == pugi::node_element && std::strcmp(e.name(), "Channel") == 0) list->Channels.push_back(ReadChannel(e));
  }
  return RVCH_OK;
}

int CRVChannelParser_Xml::LoadChannellists(const char* fileName, CRVChannellist* list) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Xml::LoadChannellists", fileName);
  m_report = RVLoadReport{};
  // Argument errors return before any file is touched or set aside.
  if (fileName == nullptr || *fileName == '\0' || list == nullptr) return RVCH_E_ARGUMENT;
  std::string bytes;
  std::string error;
  if (!platform::files::ReadFile(fileName, bytes, kMaxFileBytes, &error)) {
    m_report.error = std::string(fileName) + ": cannot be read (" + error + ")";
    return RVCH_E_FILE;
  }
  // This call resets m_report again, so its message replaces nothing from the read step, which has
  // already returned on failure.
  const int hr = LoadChannellistFromData(bytes, fileName, list);
  if (hr == RVCH_OK) return hr;
  // The user's list is never deleted: it goes aside where it can still be rescued.
  const std::string kept = SetAsideDamaged(fileName, false);
  // An empty name from SetAsideDamaged means the file was not moved.
  if (!kept.empty()) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s couldn't be loaded. Damaged file moved to %s.\n", fileName, kept.c_str());
    m_report.error += " (moved to " + kept + ")";
  } else {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s couldn't be loaded. Damaged file left in place.\n", fileName);
  }
  // Distinct from the RVCH_E_FILE that the in-memory reader returned, so callers can tell a
  // damaged file from an unreadable one.
  return RVCH_E_PARSE;
}

int CRVChannelParser_Xml::SaveChannellists(const char* fileName, const CRVChannellist* list) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Xml::SaveChannellists", fileName);
  if (fileName == nullptr || *fileName == '\0' || list == nullptr) return RVCH_E_ARGUMENT;
  const RVXmlDocument doc = CRVXml::LoadXmlText(kListTemplate);
  const RVXmlNode root = doc ? doc.DocumentElement() : RVXmlNode();
  if (!root) return RVCH_E_FAIL;
  const RVXmlNode name = CRVXml::GetChildNode(root, "ListName");
  const RVXmlNode current = CRVXml::GetChildNode(root, "CurrentChannel");
  const RVXmlNode properties = CRVXml::GetChildNode(root, "Properties");
  const RVXmlNode channels = CRVXml::GetChildNode(root, "Channels");
  // The && chain stops at the first property that cannot be set.
  bool ok = CRVXml::SetPropString(name, "Name", list->ListName.c_str(), nullptr) &&
            CRVXml::SetPropUInt64(current, "Key", list->CurrentChannelKey) &&
            CRVXml::SetPropUInt64(properties, "Key", list->ListKey) &&
            CRVXml::SetPropString(properties, "Country", list->Country.c_str(), nullptr) &&
            CRVXml::SetPropString(properties, "Language", list->Language.c_str(), nullptr) &&
            CRVXml::SetPropString(properties, "Category", list->Category.c_str(), nullptr);
  for (const CRVChannel& ch : list->Channels) {
    if (!ok) break;
    // Each Channel gets a newline and two tabs before it, so every channel is on its own indented
    // line.
    ok = CRVXml::AddTextNode(channels, doc, "\n\t\t");
    const RVXmlNode e = ok ? CRVXml::AddChildNode(channels, doc, "Channel") : RVXmlNode();
    ok = e && WriteChannel(e, ch);
  }
  // The closing newline and tab are added only after at least one channel, so an empty list leaves
  // the Channels element as the template has it.
  if (ok && !list->Channels.empty()) ok = CRVXml::AddTextNode(channels, doc, "\n\t");
  if (!ok) return RVCH_E_FAIL;
  // A backup is taken before writing and dropped only after a successful save, so a failed write
  // leaves the backup beside the file.
  if (!KeepBackup(fileName)) return RVCH_E_FILE;
  if (!CRVXml::SaveXmlFile(doc, fileName)) {
    m_report.error = std::string(fileName) + ": cannot be written";
    return RVCH_E_FILE;
  }
  DropBackup(fileName);
  return RVCH_OK;
}
