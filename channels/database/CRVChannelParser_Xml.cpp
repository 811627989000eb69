// The XML channel database: reader and writer.
#include "channels/database/CRVChannelParser_Xml.h"

#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/XmlAttributes.h"
#include "platform/files/Files.h"
#include "support/trace/RVTrace.h"
#include "support/xml/CRVXml.h"
#include "support/xml/CRVXmlStreamWriter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// This is the upper bound, 1 GiB, on the bytes read from a database file. It applies both to the
// parse and to the second read that Places does for line numbers.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// The six systems in the order they are read and written.
struct SystemNames {
  std::int32_t type;
  const char* label;  // for reports
  const char* tuningspaces;
  const char* tuningspace;
  const char* locators;
  const char* locator;
  const char* tunerequests;
  const char* tunerequest;
};
// Builds the six element names from one suffix: "dvbt" gives Tuningspaces_dvbt, Tuningspace_dvbt,
// Locators_dvbt and so on.
#define RV_SYSTEM(type, label, s)                                                                                     \
  {type, label, "Tuningspaces_" s, "Tuningspace_" s, "Locators_" s, "Locator_" s, "Tunerequests_" s, "Tunerequest_" s}
// WriteSection puts a record of type t in bucket t - RVDVR_MEDIATYPE_TV_ANALOG and writes bucket i
// under kSystems[i]'s names. This order must therefore follow the media-type values one by one,
// from TV_ANALOG to DVBT. ReadDatabase reads the systems in the same order.
constexpr SystemNames kSystems[] = {RV_SYSTEM(RVDVR_MEDIATYPE_TV_ANALOG, "TV-ANALOG", "tv_analog"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DAB_TDMB, "DAB", "dab"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_ATSC, "ATSC", "atsc"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DVBC, "DVB-C", "dvbc"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DVBS, "DVB-S", "dvbs"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DVBT, "DVB-T", "dvbt")};
#undef RV_SYSTEM

using xmlattributes::AttributeNames;
using xmlattributes::Decimal;
using xmlattributes::IntOrHex;
using xmlattributes::SameName;
using xmlattributes::Unsigned64;

bool NameIs(pugi::xml_node node, const char* name) { return SameName(node.name(), name); }

// The attribute loops below step with next_attribute rather than the range: each
// step of pugixml's iterator is three calls into the library, this one two.

// Written as the low 32 bits, read back sign-extended: -2 (never seen) survives.
std::int64_t LastSeenValue(const char* v) { return static_cast<std::int64_t>(Decimal(v)); }
// Keeps the low 32 bits as a signed value: -2 comes out as -2, while 0x100000005 comes out as 5.
std::int32_t LastSeenLow(std::int64_t lastSeen) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(lastSeen)));
}
// An empty attribute value gives the fallback; any other value is kept as it is.
const char* TextOr(const char* v, const char* otherwise) { return *v != '\0' ? v : otherwise; }

// --- reading -----------------------------------------------------------------

constexpr const char* kTuningspaceNames[] = {"Key",
                                             "Name",
                                             "OrbitalPosition",
                                             "LowBandFreqKHz",
                                             "HighBandFreqKHz",
                                             "SwitchFreqKHz",
                                             "DiseqcOption",
                                             "DiseqcPosition",
                                             "MaxMinorChannel",
                                             "MaxPhysicalChannel",
                                             "MinMinorChannel",
                                             "MinPhysicalChannel"};

// Numbers a tuning space or locator does not carry keep the value Init gave them
// (the record then fails validation where the value is required).
void ReadTuningspace(pugi::xml_node e, CRVTuningspace& ts) {
  // Find gives the attribute name's index in kTuningspaceNames, and the case labels below are
  // those indices. The array and the switch must therefore change together.
  AttributeNames names(kTuningspaceNames);
  const bool dvbs = ts.SystemType == RVDVR_MEDIATYPE_DVBS;
  const bool atsc = ts.SystemType == RVDVR_MEDIATYPE_ATSC;
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const char* v = a.value();
    // Empty values are skipped, so the field keeps the value Init gave it.
    if (*v == '\0') continue;
    const int field = names.Find(a.name());
    std::int32_t* number = nullptr;
    switch (field) {
      case 0: ts.Key = Unsigned64(v, RV_NO_KEY); break;
      case 1: ts.Name = v; break;
      // Parameters of another system are read but dropped: an OrbitalPosition on a DVB-T tuning
      // space sets nothing.
      case 2: number = dvbs ? &ts.DvbS.OrbitalPosition : nullptr; break;
      case 3: number = dvbs ? &ts.DvbS.LowBandFreqKHz : nullptr; break;
      case 4: number = dvbs ? &ts.DvbS.HighBandFreqKHz : nullptr; break;
      case 5: number = dvbs ? &ts.DvbS.SwitchFreqKHz : nullptr; break;
      case 6: number = dvbs ? &ts.DvbS.DiseqcOption : nullptr; break;
      case 7: number = dvbs ? &ts.DvbS.DiseqcPosition : nullptr; break;
      case 8: number = atsc ? &ts.Atsc.MaxMinorChannel : nullptr; break;
      case 9: number = atsc ? &ts.Atsc.MaxPhysicalChannel : nullptr; break;
      case 10: number = atsc ? &ts.Atsc.MinMinorChannel : nullptr; break;
      case 11: number = atsc ? &ts.Atsc.MinPhysicalChannel : nullptr; break;
      default: break;
    }
    if (number != nullptr) *number = IntOrHex(v);
  }
}

// Locator parameters by name, as slots of the system's parameter block.
constexpr const char* kLocatorNames[] = {"Key",        "TuningspaceKey", "Name",         "CarrierFrequency",
                                         "CountryCode", "Channel",        "TSID",         "PhysicalChannel",
                                         "SymbolRate",  "InnerFECRate",   "Polarisation", "Modulation",
                                         "DeliverySystem", "Bandwidth"};
// These values continue the indices of kLocatorNames from CarrierFrequency at 3, so both must keep
// the same order. Key, TuningspaceKey and Name are indices 0 to 2 and are handled directly in
// ReadLocator.
enum LocatorField {
  kLocCarrier = 3,
  kLocCountry,
  kLocChannel,
  kLocTsid,
  kLocPhysical,
  kLocSymbolRate,
  kLocFec,
  kLocPolarisation,
  kLocModulation,
  kLocDelivery,
  kLocBandwidth
};

// Returns where a locator parameter is stored for the locator's system. It returns null when that
// system has no such parameter, and the attribute is then ignored.
std::int32_t* LocatorParam(CRVLocator& loc, int field) {
  RV_LOCATOR_PARAMS& p = loc.Params;
  // The carrier frequency of every system from 1 to 6 goes into the first slot. WriteLocator reads
  // it back as that system's CarrierFrequency field, so each system's block must keep that field
  // first.
  if (field == kLocCarrier) return loc.SystemType >= 1 && loc.SystemType <= 6 ? &p.Slots[0] : nullptr;
  switch (loc.SystemType) {
    case RVDVR_MEDIATYPE_TV_ANALOG: return field == kLocCountry ? &p.Analog.CountryCode : nullptr;
    case RVDVR_MEDIATYPE_ATSC:
      switch (field) {
        case kLocTsid: return &p.Atsc.TSID;
        case kLocPhysical: return &p.Atsc.PhysicalChannel;
        case kLocSymbolRate: return &p.Atsc.SymbolRate;
        case kLocFec: return &p.Atsc.InnerFECRate;
        default: return nullptr;
      }
    case RVDVR_MEDIATYPE_DVBC:
      switch (field) {
        case kLocTsid: return &p.DvbC.TSID;
        case kLocSymbolRate: return &p.DvbC.SymbolRate;
        case kLocModulation: return &p.DvbC.Modulation;
        default: return nullptr;
      }
    case RVDVR_MEDIATYPE_DVBS:
      switch (field) {
        case kLocTsid: return &p.DvbS.TSID;
        case kLocSymbolRate: return &p.DvbS.SymbolRate;
        case kLocFec: return &p.DvbS.InnerFECRate;
        case kLocPolarisation: return &p.DvbS.Polarisation;
        case kLocModulation: return &p.DvbS.Modulation;
        case kLocDelivery: return &p.DvbS.DeliverySystem;
        default: return nullptr;
      }
    case RVDVR_MEDIATYPE_DVBT:
      switch (field) {
        case kLocTsid: return &p.DvbT.TSID;
        case kLocBandwidth: return &p.DvbT.Bandwidth;
        default: return nullptr;
      }
    default: return nullptr;
  }
}

void ReadLocator(pugi::xml_node e, CRVLocator& loc) {
  AttributeNames names(kLocatorNames);
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const char* v = a.value();
    if (*v == '\0') continue;
    const int field = names.Find(a.name());
    switch (field) {
      case 0: loc.Key = Unsigned64(v, RV_NO_KEY); break;
      case 1: loc.TuningspaceKey = Unsigned64(v, RV_NO_KEY); break;
      case 2: loc.Name = v; break;
      case kLocChannel:
        // The DAB channel is 16 bits wide, so it is stored here rather than through LocatorParam,
        // which hands out 32-bit slots. Other systems ignore Channel.
        if (loc.SystemType == RVDVR_MEDIATYPE_DAB_TDMB) loc.Params.Dab.Channel = static_cast<std::uint16_t>(IntOrHex(v));
        break;
      default:
        // Only indices above 2 are parameters; any other index reaches no slot, and the attribute
        // is ignored.
        if (std::int32_t* number = field > 2 ? LocatorParam(loc, field) : nullptr; number != nullptr) {
          *number = IntOrHex(v);
        }
        break;
    }
  }
}

// The entries are indexed by the case labels in ReadTunerequest, so a name added here needs a case
// at the same position there.
constexpr const char* kTunerequestNames[] = {
    "Key",          "LocatorKey",     "Name",          "OriginalName",          "ProviderName",   "LogoName",
    "LogoDir",      "Language",       "IsoLanguage",   "Active",                "ServiceType",    "VideoFormat",
    "AudioFormat",  "VideoType",      "LastSeen",      "SignalStrength",        "Seconds",        "HasLogicalChannelInfo",
    "VisibleService", "LogicalChannelNumber", "SortChannelNumber", "BroadcasterId", "LumoID",     "IdWst830Fmt1",
    "IdWst830Fmt2", "IdWstX26",       "IdVpsCni",      "IdDabEid",              "IdDabSid",       "IdDabScid",
    "ONID",         "SID",            "TSID",          "CarrierFrequency",      "Channel",        "MinorChannel"};

constexpr const char* kSubstreamNames[] = {"Category", "SubCategory", "StreamId",      "VideoId",
                                           "Language", "Selection",   "HasSpecialInfo"};

// The category child is read only after all the attributes, because the child that applies depends
// on Category, wherever Category stands among the attributes.
void ReadSubstream(pugi::xml_node e, RV_SUBSTREAM& s) {
  AttributeNames names(kSubstreamNames);
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const char* v = a.value();
    switch (names.Find(a.name())) {
      case 0: s.Category = Decimal(v); break;
      case 1: s.SubCategory = Decimal(v); break;
      case 2: s.StreamId = Decimal(v); break;
      case 3: s.VideoId = Decimal(v); break;
      // Language is cut to 16 bits, as WriteSubstream widens it from 16 bits when writing.
      case 4: s.Language = static_cast<std::uint16_t>(Decimal(v)); break;
      case 5: s.Selection = Decimal(v); break;
      case 6: s.HasSpecialInfo = static_cast<std::uint8_t>(Decimal(v)); break;
      default: break;
    }
  }
  // The category parts share their storage: only the one the category uses is read.
  const char* part = s.Category == RV_STREAM_AUDIO      ? "Audio"
                     : s.Category == RV_STREAM_SUBTITLE ? "Subtitle"
                     : s.Category == RV_STREAM_TELETEXT ? "Teletext"
                                                        : nullptr;
  if (part == nullptr) return;
  // A missing child is a null node whose attribute loop runs zero times, so the part's fields stay
  // as they were.
  const pugi::xml_node p = e.child(part);
  for (pugi::xml_attribute a = p.first_attribute(); a; a = a.next_attribute()) {
    const char* n = a.name();
    const std::int32_t v = Decimal(a.value());
    switch (s.Category) {
      case RV_STREAM_AUDIO:
        if (SameName(n, "IsDual")) s.Audio.IsDual = static_cast<std::uint8_t>(v);
        else if (SameName(n, "IsStereo")) s.Audio.IsStereo = static_cast<std::uint8_t>(v);
        else if (SameName(n, "Type")) s.Audio.Type = v;
        break;
      case RV_STREAM_SUBTITLE:
        if (SameName(n, "Type")) s.Subtitle.Type = v;
        else if (SameName(n, "AncillaryPageId")) s.Subtitle.AncillaryPageId = static_cast<std::uint16_t>(v);
        else if (SameName(n, "CompositionPageId")) s.Subtitle.CompositionPageId = static_cast<std::uint16_t>(v);
        break;
      // Only the teletext category reaches here, because part is null for every category other
      // than audio, subtitle and teletext.
      default:
        if (SameName(n, "HearingImpairedPage")) s.Teletext.HearingImpairedPage = static_cast<std::uint16_t>(v);
        else if (SameName(n, "IndexPage")) s.Teletext.IndexPage = static_cast<std::uint16_t>(v);
        else if (SameName(n, "SchedulePage")) s.Teletext.SchedulePage = static_cast<std::uint16_t>(v);
        else if (SameName(n, "SubtitlePage")) s.Teletext.SubtitlePage = static_cast<std::uint16_t>(v);
        break;
    }
  }
}

void ReadTunerequest(pugi::xml_node e, CRVTunerequest& t) {
  // Every field is assigned, present or not: these are the values of a missing attribute.
  t.Key = RV_NO_KEY;
  t.LocatorKey = RV_NO_KEY;
  t.Active = -1;
  t.ServiceType = -1;
  t.SignalStrength = -1;
  t.VideoFormat = 0;
  t.AudioFormat = 0;
  t.VideoType = 0;
  t.LastSeen = 0;
  // Only the request's own system gets values for missing attributes, since only that system's
  // attributes are read below.
  if (t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) t.Params.Analog.CarrierFrequency = -1;
  if (t.MediaType == RVDVR_MEDIATYPE_ATSC) t.Params.Atsc = {-1, -1};

  AttributeNames names(kTunerequestNames);
  for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
    const char* v = a.value();
    // Unlike tuning spaces and locators, empty values are not skipped here. An empty LogoName
    // becomes "default" and an empty Language becomes "---" through TextOr, while an empty number
    // goes through its parser.
    switch (names.Find(a.name())) {
      case 0: t.Key = Unsigned64(v, RV_NO_KEY); break;
      case 1: t.LocatorKey = Unsigned64(v, RV_NO_KEY); break;
      case 2: t.Name = v; break;
      case 3: t.OriginalName = v; break;
      case 4: t.ProviderName = v; break;
      case 5: t.LogoName = TextOr(v, "default"); break;
      case 6: t.LogoDir = TextOr(v, "default"); break;
      case 7: t.Language = TextOr(v, "---"); break;
      case 8: t.IsoLanguage = TextOr(v, "---"); break;
      case 9: t.Active = IntOrHex(v); break;
      case 10: t.ServiceType = IntOrHex(v); break;
      case 11: t.VideoFormat = Decimal(v); break;
      case 12: t.AudioFormat = Decimal(v); break;
      case 13: t.VideoType = Decimal(v); break;
      case 14: t.LastSeen = LastSeenValue(v); break;
      case 15: t.SignalStrength = IntOrHex(v); break;
      case 16: t.Seconds = Unsigned64(v, 0); break;
      case 17: t.HasLogicalChannelInfo = Decimal(v); break;
      case 18: t.VisibleService = Decimal(v); break;
      case 19: t.LogicalChannelNumber = static_cast<std::uint16_t>(Decimal(v)); break;
      case 20: t.SortChannelNumber = static_cast<std::uint16_t>(Decimal(v)); break;
      case 21: t.BroadcasterId = static_cast<std::uint32_t>(Decimal(v)); break;
      case 22: t.LumoID = Unsigned64(v, 0); break;
      case 23: t.IdWst830Fmt1 = static_cast<std::uint16_t>(Decimal(v)); break;
      case 24: t.IdWst830Fmt2 = static_cast<std::uint16_t>(Decimal(v)); break;
      case 25: t.IdWstX26 = static_cast<std::uint16_t>(Decimal(v)); break;
      case 26: t.IdVpsCni = static_cast<std::uint16_t>(Decimal(v)); break;
      case 27: t.IdDabEid = static_cast<std::uint32_t>(Decimal(v)); break;
      case 28: t.IdDabSid = static_cast<std::uint32_t>(Decimal(v)); break;
      case 29: t.IdDabScid = static_cast<std::uint32_t>(Decimal(v)); break;
      case 30: t.ONID = static_cast<std::uint16_t>(Decimal(v)); break;
      case 31: t.SID = static_cast<std::uint16_t>(Decimal(v)); break;
      case 32: t.TSID = static_cast<std::uint16_t>(Decimal(v)); break;
      case 33:
        if (t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) t.Params.Analog.CarrierFrequency = IntOrHex(v);
        break;
      case 34:
        if (t.MediaType == RVDVR_MEDIATYPE_ATSC) t.Params.Atsc.Channel = IntOrHex(v);
        break;
      case 35:
        if (t.MediaType == RVDVR_MEDIATYPE_ATSC) t.Params.Atsc.MinorChannel = IntOrHex(v);
        break;
      default: break;
    }
  }
  const pugi::xml_node streams = e.child("Substreams");
  std::size_t count = 0;
  // Every child is counted, including non-element nodes and elements with other names, so the
  // reserve can be larger than the number of slots filled.
  for (pugi::xml_node s = streams.first_child(); s; s = s.next_sibling()) ++count;
  t.Substreams.Reserve(std::min(count, RVSubstreamSlots::kSlots));  // one allocation, not one per doubling
  std::size_t slot = 0;
  // At most kSlots substreams are read, and later ones are dropped. Children that are not
  // Substream elements use no slot, so the slots fill from 0 without gaps.
  for (pugi::xml_node s = streams.first_child(); s && slot < RVSubstreamSlots::kSlots; s = s.next_sibling()) {
    if (s.type() == pugi::node_element && NameIs(s, "Substream")) ReadSubstream(s, *t.Substreams.At(slot++));
  }
}

// Where a record sits in the file, for the load report: its path and, when the
// file's bytes were parsed as they are, its line. The line starts are found once,
// on the first report, however many records are reported. A file is parsed in
// the memory it was read into, which the parse changes: its bytes are read
// again for that.
class Places {
public:
  // Bytes given directly are ready at once. Places only views them, so they must outlive the
  // Places.
  explicit Places(std::string_view bytes) : m_bytes(bytes), m_ready(true) {}
  // With a path, the file is read on the first call of Of rather than here.
  explicit Places(const char* path) : m_path(path) {}
  std::string Of(pugi::xml_node section, pugi::xml_node system, pugi::xml_node record, std::size_t index) const {
    std::string text = std::string(section.name()) + "/" + system.name() + "/" + record.name() + "[" +
                       std::to_string(index) + "]";
    if (!m_ready) {
      // A failed read leaves m_bytes empty. The offset check below then fails for any record past
      // the first byte, and only the path is reported.
      if (platform::files::ReadFile(m_path, m_read, kMaxFileBytes)) m_bytes = m_read;
      m_ready = true;
    }
    // UTF-16 is parsed from a converted copy: its offsets are not the file's.
    const bool sameBytes = !m_bytes.starts_with("\xFF\xFE") && !m_bytes.starts_with("\xFE\xFF");
    // offset_debug gives -1 when pugixml cannot tell the offset; such a record also gets no line.
    const std::ptrdiff_t offset = record.offset_debug();
    if (sameBytes && offset >= 0 && static_cast<std::size_t>(offset) <= m_bytes.size()) {
      if (m_lineEnds.empty()) {
        for (std::size_t i = 0; i < m_bytes.size(); ++i) {
          if (m_bytes[i] == '\n') m_lineEnds.push_back(i);
        }
        m_lineEnds.push_back(m_bytes.size());
      }
      const auto line = std::lower_bound(m_lineEnds.begin(), m_lineEnds.end(), static_cast<std::size_t>(offset)) -
                        m_lineEnds.begin() + 1;
      text += " (line " + std::to_string(line) + ")";
    }
    return text;
  }

private:
  std::string m_path;
  // These members are mutable because Of is const and fills them on its first call. m_bytes views
  // either the caller's bytes or m_read.
  mutable std::string m_read;
  mutable std::string_view m_bytes;
  mutable bool m_ready = false;
  mutable std::vector<std::size_t> m_lineEnds;
};

// These give the system of each record kind under one name for the templates below; a tune request
// keeps its system as MediaType.
std::int32_t TypeOf(const CRVTuningspace& r) { return r.SystemType; }
std::int32_t TypeOf(const CRVLocator& r) { return r.SystemType; }
std::int32_t TypeOf(const CRVTunerequest& r) { return r.MediaType; }

// Records of one system stay among themselves: a key another system's record
// has, or a parent of another system, would tie the systems together, and
// leaving one of them out would tear the other apart.
template <typename Map, typename Record>
const char* OtherSystem(const Map& map, const Record& record) {
  // A key already in the map for the same system passes this check. The add then replaces the
  // earlier record, and ReadSection reports that.
  const auto same = map.find(record.Key);
  return same != map.end() && TypeOf(same->second) != TypeOf(record) ? "its key is a record's of another system"
                                                                        : nullptr;
}
template <typename ParentMap>
const char* ParentOfOtherSystem(const ParentMap& parents, std::uint64_t parentKey, std::int32_t type) {
  // A parent key that is not in the map passes here; only a parent found under another system is
  // refused.
  const auto parent = parents.find(parentKey);
  return parent != parents.end() && TypeOf(parent->second) != type ? "its parent is of another system" : nullptr;
}

// Reads one system's records of one level; false at the first record that could
// not be added (the report says which).
template <typename Record, typename Map, typename Read, typename Admit, typename Add>
bool ReadSection(pugi::xml_node section, const char* systemName, const char* recordName, std::int32_t type,
                 int level, const Map& map, Read read, Admit admit, Add add, RVLoadReport& report,
                 const Places& places) {
  // A missing system element is a null node, so no records are read and the section counts as
  // read.
  const pugi::xml_node system = section.child(systemName);
  std::size_t index = 0;
  for (pugi::xml_node e = system.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element || !NameIs(e, recordName)) continue;
    Record record(type);
    read(e, record);
    // seen and added are indexed by level: 0 for tuning spaces, 1 for locators and 2 for tune
    // requests.
    ++report.seen[level];
    // A record without a key is still passed on to the add; the report only notes it.
    if (record.Key == RV_NO_KEY) {
      report.problems.push_back(places.Of(section, system, e, index) + " \"" + record.Name.str() +
                                "\": no key, one is made for it");
    }
    std::uint64_t key = 0;
    const char* refused = admit(record);
    // The map's size before the add tells a new key from a replaced one.
    const std::size_t before = map.size();
    const int hr = refused == nullptr ? add(record, key) : RVCH_E_FAIL;
    if (hr != RVCH_OK) {
      if (level == 2) TracePrint(2, RVDEBUG_CTX_CHANNELDB, "AddTuneReqeuest(%s) FAILED\n", record.Name.c_str());
      // The reason is the check's refusal if there was one, then "not valid" for RVCH_E_INVALID,
      // and otherwise the result's text.
      report.problems.push_back(places.Of(section, system, e, index) + " \"" + record.Name.str() + "\": " +
                                (refused != nullptr      ? refused
                                 : hr == RVCH_E_INVALID ? "not valid"
                                                        : RV_ChannelResultText(hr)));
      // The remaining records of this system at this level are not read, and ReadDatabase then
      // drops the whole system.
      return false;
    }
    ++report.added[level];
    if (map.size() == before) {  // the record was moved into the map
      // record was moved from, so the name comes from the map entry under the key that add
      // returned. An unchanged size means that key was already present and its record was
      // replaced.
      report.problems.push_back(places.Of(section, system, e, index) + " \"" + map.at(key).Name.str() +
                                "\": replaces an earlier record with the same key");
    }
    // index counts only the matching record elements, giving their position in the reported path.
    ++index;
  }
  return true;
}

// A system whose records could not all be read leaves the database completely.
void DropSystem(CRVChannelDatabase* db, std::int32_t type) {
  // Records of the type that were added before the failure are removed too, at every level, so no
  // parent or child of the system remains.
  std::erase_if(db->Tunerequests, [type](const auto& kv) { return kv.second.MediaType == type; });
  std::erase_if(db->Locators, [type](const auto& kv) { return kv.second.SystemType == type; });
  std::erase_if(db->Tuningspaces, [type](const auto& kv) { return kv.second.SystemType == type; });
}

// --- writing -----------------------------------------------------------------

// The layout the document has: each record on a line of its own, its substreams
// on lines below it, so that the file stays readable.
void WriteTuningspace(CRVXmlStreamWriter& w, const CRVTuningspace& ts) {
  // Only the attributes of the tuning space's own system are written, which matches what
  // ReadTuningspace reads.
  w.AttributeUInt64("Key", ts.Key);
  w.Attribute("Name", ts.Name.str());
  if (ts.SystemType == RVDVR_MEDIATYPE_ATSC) {
    w.Attribute("MaxMinorChannel", ts.Atsc.MaxMinorChannel);
    w.Attribute("MaxPhysicalChannel", ts.Atsc.MaxPhysicalChannel);
    w.Attribute("MinMinorChannel", ts.Atsc.MinMinorChannel);
    w.Attribute("MinPhysicalChannel", ts.Atsc.MinPhysicalChannel);
  } else if (ts.SystemType == RVDVR_MEDIATYPE_DVBS) {
    w.Attribute("OrbitalPosition", ts.DvbS.OrbitalPosition);
    w.Attribute("LowBandFreqKHz", ts.DvbS.LowBandFreqKHz);
    w.Attribute("HighBandFreqKHz", ts.DvbS.HighBandFreqKHz);
    w.Attribute("SwitchFreqKHz", ts.DvbS.SwitchFreqKHz);
    w.Attribute("DiseqcOption", ts.DvbS.DiseqcOption);
    w.Attribute("DiseqcPosition", ts.DvbS.DiseqcPosition);
  }
  w.CloseEmpty();
}

void WriteLocator(CRVXmlStreamWriter& w, const CRVLocator& loc) {
  w.AttributeUInt64("Key", loc.Key);
  // The parent key is written so that a later load can check the parent's system.
  w.AttributeUInt64("TuningspaceKey", loc.TuningspaceKey);
  w.Attribute("Name", loc.Name.str());
  const RV_LOCATOR_PARAMS& p = loc.Params;
  switch (loc.SystemType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
      w.Attribute("CarrierFrequency", p.Analog.CarrierFrequency);
      w.Attribute("CountryCode", p.Analog.CountryCode);
      break;
    case RVDVR_MEDIATYPE_DAB_TDMB:
      w.Attribute("CarrierFrequency", p.Dab.CarrierFrequency);
      // The channel is widened to the 32-bit Attribute overload used for the other numbers, and
      // ReadLocator narrows it back.
      w.Attribute("Channel", static_cast<std::int32_t>(p.Dab.Channel));
      break;
    case RVDVR_MEDIATYPE_ATSC:
      w.Attribute("CarrierFrequency", p.Atsc.CarrierFrequency);
      w.Attribute("TSID", p.Atsc.TSID);
      w.Attribute("PhysicalChannel", p.Atsc.PhysicalChannel);
      w.Attribute("SymbolRate", p.Atsc.SymbolRate);
      w.Attribute("InnerFECRate", p.Atsc.InnerFECRate);
      break;
    case RVDVR_MEDIATYPE_DVBC:
      w.Attribute("CarrierFrequency", p.DvbC.CarrierFrequency);
      w.Attribute("TSID", p.DvbC.TSID);
      w.Attribute("SymbolRate", p.DvbC.SymbolRate);
      w.Attribute("Modulation", p.DvbC.Modulation);
      break;
    case RVDVR_MEDIATYPE_DVBS:
      w.Attribute("CarrierFrequency", p.DvbS.CarrierFrequency);
      w.Attribute("TSID", p.DvbS.TSID);
      w.Attribute("SymbolRate", p.DvbS.SymbolRate);
      w.Attribute("InnerFECRate", p.DvbS.InnerFECRate);
      w.Attribute("Polarisation", p.DvbS.Polarisation);
      w.Attribute("Modulation", p.DvbS.Modulation);
      w.Attribute("DeliverySystem", p.DvbS.DeliverySystem);
      break;
    case RVDVR_MEDIATYPE_DVBT:
      w.Attribute("CarrierFrequency", p.DvbT.CarrierFrequency);
      w.Attribute("TSID", p.DvbT.TSID);
      w.Attribute("Bandwidth", p.DvbT.Bandwidth);
      break;
    default:
      break;
  }
  w.CloseEmpty();
}

void WriteSubstream(CRVXmlStreamWriter& w, const RV_SUBSTREAM& s) {
  // Each substream goes on its own line, five tabs in, one level deeper than Substreams.
  w.Raw("\n\t\t\t\t\t");
  w.Start("Substream");
  w.Attribute("Category", s.Category);
  w.Attribute("SubCategory", s.SubCategory);
  w.Attribute("StreamId", s.StreamId);
  w.Attribute("VideoId", s.VideoId);
  w.Attribute("Language", static_cast<std::int32_t>(s.Language));
  w.Attribute("Selection", s.Selection);
  w.Attribute("HasSpecialInfo", static_cast<std::int32_t>(s.HasSpecialInfo));
  // Audio, subtitle and teletext each get one child element. Any other category closes Substream
  // as empty and returns, so End is not written for it.
  switch (s.Category) {
    case RV_STREAM_AUDIO:
      w.CloseStart();
      w.Start("Audio");
      w.Attribute("IsDual", static_cast<std::int32_t>(s.Audio.IsDual));
      w.Attribute("IsStereo", static_cast<std::int32_t>(s.Audio.IsStereo));
      w.Attribute("Type", s.Audio.Type);
      break;
    case RV_STREAM_SUBTITLE:
      w.CloseStart();
      w.Start("Subtitle");
      w.Attribute("Type", s.Subtitle.Type);
      w.Attribute("AncillaryPageId", static_cast<std::int32_t>(s.Subtitle.AncillaryPageId));
      w.Attribute("CompositionPageId", static_cast<std::int32_t>(s.Subtitle.CompositionPageId));
      break;
    case RV_STREAM_TELETEXT:
      w.CloseStart();
      w.Start("Teletext");
      w.Attribute("HearingImpairedPage", static_cast<std::int32_t>(s.Teletext.HearingImpairedPage));
      w.Attribute("IndexPage", static_cast<std::int32_t>(s.Teletext.IndexPage));
      w.Attribute("SchedulePage", static_cast<std::int32_t>(s.Teletext.SchedulePage));
      w.Attribute("SubtitlePage", static_cast<std::int32_t>(s.Teletext.SubtitlePage));
      break;
    default:
      w.CloseEmpty();
      return;
  }
  // Closes the child element first, then the Substream element itself.
  w.CloseEmpty();
  w.End("Substream");
}

void WriteTunerequest(CRVXmlStreamWriter& w, const CRVTunerequest& t, const char* recordName) {
  // Keys are written as unsigned 64-bit values, which Unsigned64 reads back.
  w.AttributeUInt64("Key", t.Key);
  w.AttributeUInt64("LocatorKey", t.LocatorKey);
  w.Attribute("Name", t.Name.str());
  w.Attribute("OriginalName", t.OriginalName.str());
  w.Attribute("ProviderName", t.ProviderName.str());
  w.Attribute("LogoName", t.LogoName.str());
  w.Attribute("LogoDir", t.LogoDir.str());
  w.Attribute("Language", t.Language.str());
  w.Attribute("IsoLanguage", t.IsoLanguage.str());
  w.Attribute("Active", t.Active);
  w.Attribute("ServiceType", t.ServiceType);
  w.Attribute("VideoFormat", t.VideoFormat);
  w.Attribute("AudioFormat", t.AudioFormat);
  w.Attribute("VideoType", t.VideoType);
  // Only the low 32 bits are written, and LastSeenValue reads them back sign-extended.
  w.Attribute("LastSeen", LastSeenLow(t.LastSeen));
  w.Attribute("SignalStrength", t.SignalStrength);
  w.AttributeUInt64("Seconds", t.Seconds);
  w.Attribute("HasLogicalChannelInfo", t.HasLogicalChannelInfo);
  w.Attribute("VisibleService", t.VisibleService);
  w.Attribute("LogicalChannelNumber", static_cast<std::int32_t>(t.LogicalChannelNumber));
  w.Attribute("SortChannelNumber", static_cast<std::int32_t>(t.SortChannelNumber));
  w.Attribute("BroadcasterId", static_cast<std::int32_t>(t.BroadcasterId));
  w.AttributeUInt64("LumoID", t.LumoID);
  w.Attribute("IdWst830Fmt1", static_cast<std::int32_t>(t.IdWst830Fmt1));
  w.Attribute("IdWst830Fmt2", static_cast<std::int32_t>(t.IdWst830Fmt2));
  w.Attribute("IdWstX26", static_cast<std::int32_t>(t.IdWstX26));
  w.Attribute("IdVpsCni", static_cast<std::int32_t>(t.IdVpsCni));
  w.Attribute("IdDabEid", static_cast<std::int32_t>(t.IdDabEid));
  w.Attribute("IdDabSid", static_cast<std::int32_t>(t.IdDabSid));
  w.Attribute("IdDabScid", static_cast<std::int32_t>(t.IdDabScid));
  w.Attribute("ONID", static_cast<std::int32_t>(t.ONID));
  w.Attribute("SID", static_cast<std::int32_t>(t.SID));
  w.Attribute("TSID", static_cast<std::int32_t>(t.TSID));
  if (t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) w.Attribute("CarrierFrequency", t.Params.Analog.CarrierFrequency);
  if (t.MediaType == RVDVR_MEDIATYPE_ATSC) {
    w.Attribute("Channel", t.Params.Atsc.Channel);
    w.Attribute("MinorChannel", t.Params.Atsc.MinorChannel);
  }
  w.CloseStart();
  w.Raw("\n\t\t\t\t");
  w.Start("Substreams");
  // Only used slots are written, so unused slots between them vanish, and the reader fills the
  // slots from 0 on reload.
  if (t.Substreams.UsedCount() == 0) {
    w.CloseEmpty();
  } else {
    w.CloseStart();
    for (std::size_t i = 0; i < t.Substreams.StoredCount(); ++i) {
      if (t.Substreams[i].Used()) WriteSubstream(w, t.Substreams[i]);
    }
    w.Raw("\n\t\t\t\t");
    w.End("Substreams");
  }
  w.Raw("\n\t\t\t");
  // WriteSection opened the start tag under this name, which is why the name is passed in.
  w.End(recordName);
}

// One section: per system its element, holding that system's records in key
// order (one pass over the map sorts them by system).
template <typename Map, typename Write>
void WriteSection(CRVXmlStreamWriter& w, const char* sectionName, const char* SystemNames::*systemName,
                  const char* SystemNames::*recordName, const Map& map, Write write) {
  using Record = typename Map::mapped_type;
  // There is one bucket per kSystems entry. A record whose type lies outside TV_ANALOG to DVBT
  // lands in no bucket and is not written.
  std::vector<const Record*> bySystem[std::size(kSystems)];
  for (const auto& [key, record] : map) {
    const std::int32_t type = TypeOf(record);
    if (type >= RVDVR_MEDIATYPE_TV_ANALOG && type <= RVDVR_MEDIATYPE_DVBT) {
      bySystem[static_cast<std::size_t>(type - RVDVR_MEDIATYPE_TV_ANALOG)].push_back(&record);
    }
  }
  w.Raw("\t");
  w.Start(sectionName);
  w.CloseStart();
  w.Raw("\n");
  // Every system element is written, empty ones too, so the file always has all six elements under
  // each section.
  for (std::size_t i = 0; i < std::size(kSystems); ++i) {
    w.Raw("\t\t");
    w.Start(kSystems[i].*systemName);
    if (bySystem[i].empty()) {
      w.CloseEmpty();
    } else {
      w.CloseStart();
      for (const Record* record : bySystem[i]) {
        w.Raw("\n\t\t\t");
        w.Start(kSystems[i].*recordName);
        write(w, *record, kSystems[i].*recordName);
      }
      w.Raw("\n\t\t");
      w.End(kSystems[i].*systemName);
    }
    w.Raw("\n");
  }
  w.Raw("\t");
  w.End(sectionName);
  w.Raw("\n");
}

void WriteDatabase(CRVXmlStreamWriter& w, const CRVChannelDatabase& db) {
  // The declaration and the root element are written raw, each on its own line.
  w.Raw("<?xml version=\"1.0\"?>\n<ChannelDatabase>\n");
  WriteSection(w, "Tuningspaces", &SystemNames::tuningspaces, &SystemNames::tuningspace, db.Tuningspaces,
               [](CRVXmlStreamWriter& out, const CRVTuningspace& r, const char*) { WriteTuningspace(out, r); });
  WriteSection(w, "Locators", &SystemNames::locators, &SystemNames::locator, db.Locators,
               [](CRVXmlStreamWriter& out, const CRVLocator& r, const char*) { WriteLocator(out, r); });
  WriteSection(w, "Tunerequests", &SystemNames::tunerequests, &SystemNames::tunerequest, db.Tunerequests,
               WriteTunerequest);
  w.Raw("</ChannelDatabase>\n");
}

// The database from a parsed document (none when parsing failed, for the reason
// in parseError) into database; what it met goes into report.
int ReadDatabase(const RVXmlDocument& doc, const std::string& parseError, const Places& places,
                 const char* sourceName, CRVChannelDatabase* database, RVLoadReport& report) {
  if (sourceName == nullptr) sourceName = "";
  // doc is false when parsing failed, and parseError then gives the reason.
  const RVXmlNode root = doc ? doc.DocumentElement() : RVXmlNode();
  if (!root || root.Name() != "ChannelDatabase") {
    report.error = std::string(sourceName) + ": " + (doc ? "the root element is not ChannelDatabase" : parseError);
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - %s\n", "CRVChannelParser_Xml::LoadDatabaseInternal",
               report.error.c_str());
    return RVCH_E_FILE;
  }
  // All three sections must exist; if one is missing, the load fails before any record is added.
  const pugi::xml_node sections[3] = {root.Get().child("Tuningspaces"), root.Get().child("Locators"),
                                      root.Get().child("Tunerequests")};
  for (const pugi::xml_node& s : sections) {
    if (!s) {
      report.error = std::string(sourceName) + ": no Tuningspaces, Locators or Tunerequests element";
      return RVCH_E_FILE;
    }
  }
  CRVChannelDatabase* db = database;
  std::string dropped, failures;
  for (const SystemNames& sys : kSystems) {
    const std::int32_t type = sys.type;
    // The && chain stops at the first failed level, so a system whose tuning spaces fail has no
    // locators or tune requests read. Tuning spaces come before locators, and locators before tune
    // requests, so that each parent check finds the parents already added.
    const bool ok =
        ReadSection<CRVTuningspace>(
            sections[0], sys.tuningspaces, sys.tuningspace, type, 0, db->Tuningspaces,
            [type](pugi::xml_node e, CRVTuningspace& r) {
              // Init sets the defaults that absent or empty attributes leave in place.
              r.Init(type, 1);
              ReadTuningspace(e, r);
            },
            [db](const CRVTuningspace& r) { return OtherSystem(db->Tuningspaces, r); },
            [db](CRVTuningspace& r, std::uint64_t& k) { return db->AddTuningspace(std::move(r), &k); }, report, places) &&
        ReadSection<CRVLocator>(
            sections[1], sys.locators, sys.locator, type, 1, db->Locators,
            [](pugi::xml_node e, CRVLocator& r) { ReadLocator(e, r); },
            [db, type](const CRVLocator& r) {
              const char* other = OtherSystem(db->Locators, r);
              return other != nullptr ? other : ParentOfOtherSystem(db->Tuningspaces, r.TuningspaceKey, type);
            },
            [db](CRVLocator& r, std::uint64_t& k) { return db->AddLocator(std::move(r), &k); }, report, places) &&
        ReadSection<CRVTunerequest>(
            sections[2], sys.tunerequests, sys.tunerequest, type, 2, db->Tunerequests,
            [](pugi::xml_node e, CRVTunerequest& r) { ReadTunerequest(e, r); },
            [db, type](const CRVTunerequest& r) {
              const char* other = OtherSystem(db->Tunerequests, r);
              return other != nullptr ? other : ParentOfOtherSystem(db->Locators, r.LocatorKey, type);
            },
            [db](CRVTunerequest& r, std::uint64_t& k) { return db->AddTunerequest(std::move(r), &k); }, report, places);
    if (ok) continue;
    // Systems read earlier stay in the database. failures keeps the problem that stopped this
    // system, which is the last one ReadSection recorded.
    DropSystem(database, type);
    dropped += dropped.empty() ? sys.label : std::string(", ") + sys.label;
    failures += "\n  " + report.problems.back();
  }
  const RVLoadReport& r = report;
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "%s() - Added %d/%d tuningspaces, %d/%d locators, %d/%d tunerequests \n",
             "CRVChannelParser_Xml::LoadDatabaseInternal", r.added[0], r.seen[0], r.added[1], r.seen[1], r.added[2],
             r.seen[2]);
  // Problems such as missing keys or replaced records do not fail the load; they stay in
  // report.problems. When a system was dropped, the database keeps the other systems and the
  // result is RVCH_E_PARSE.
  if (dropped.empty()) return RVCH_OK;
  report.error =
      std::string(sourceName) + ": left out every " + dropped + " record because one could not be read" + failures;
  TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - %s\n", "CRVChannelParser_Xml::LoadDatabaseInternal",
             report.error.c_str());
  return RVCH_E_PARSE;
}

} // namespace

// readFailed tells an unreadable file from an unparsable one. An unparsable file still goes on to
// ReadDatabase with an empty document, so that its parse error is reported.
int CRVChannelParser_Xml::LoadDatabaseInternal(const char* fileName, CRVChannelDatabase* database) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Xml::LoadDatabaseInternal", fileName);
  m_report = RVLoadReport{};
  if (fileName == nullptr || database == nullptr) return RVCH_E_ARGUMENT;
  std::string error;
  bool readFailed = false;
  const RVXmlDocument doc = CRVXml::LoadXmlFile(fileName, kMaxFileBytes, &error, &readFailed, false);
  if (readFailed) {
    m_report.error = std::string(fileName) + ": cannot be read (" + error + ")";
    return RVCH_E_FILE;
  }
  return ReadDatabase(doc, error, Places(fileName), fileName, database, m_report);
}

// Parses the bytes in memory. Places views the same bytes, which stay valid for the whole call.
int CRVChannelParser_Xml::LoadDatabaseFromData(std::string_view bytes, const char* sourceName,
                                               CRVChannelDatabase* database) {
  m_report = RVLoadReport{};
  if (database == nullptr) return RVCH_E_ARGUMENT;
  std::string error;
  const RVXmlDocument doc = CRVXml::LoadXmlData(bytes, &error, false);
  return ReadDatabase(doc, error, Places(bytes), sourceName, database, m_report);
}

// Writes into text the same document that a file save writes. The result is RVCH_OK whenever a
// database is given.
int CRVChannelParser_Xml::SaveDatabaseToText(const CRVChannelDatabase* database, std::string& text) {
  if (database == nullptr) return RVCH_E_ARGUMENT;
  CRVXmlStreamWriter w;
  w.OpenText();
  WriteDatabase(w, *database);
  w.Commit();
  text = w.Text();
  return RVCH_OK;
}

// The document is written only when OpenFile succeeded, and Commit tells whether it was stored.
// Either error goes into the report with the file name in front.
int CRVChannelParser_Xml::SaveDatabaseInternal(const char* fileName, const CRVChannelDatabase* database) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Xml::SaveDatabaseInternal", fileName);
  if (fileName == nullptr || database == nullptr) return RVCH_E_ARGUMENT;
  std::string error;
  platform::files::FileAttributeGuard guard(fileName);
  CRVXmlStreamWriter w;
  bool ok = w.OpenFile(fileName, &error);
  if (ok) {
    WriteDatabase(w, *database);
    ok = w.Commit(&error);
  }
  if (!ok) {
    m_report.error = std::string(fileName) + ": " + error;
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - %s\n", "CRVChannelParser_Xml::SaveDatabaseInternal",
               m_report.error.c_str());
    return RVCH_E_FILE;
  }
  return RVCH_OK;
}

// The XML format holds no channel lists, so both list methods return RVCH_E_NOT_SUPPORTED for any
// input.
int CRVChannelParser_Xml::LoadChannellistsInternal(const char*, CRVChannellist*, int) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser_Xml::SaveChannellistsInternal(const char*, const CRVChannellist*, int) {
  return RVCH_E_NOT_SUPPORTED;
}
