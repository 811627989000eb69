// The XML channel database: reader and writer.
#include "channels/database/CRVChannelParser_Xml.h"

#include "channels/database/CRVChannelDatabase.h"
#include "platform/files/Files.h"
#include "support/trace/RVTrace.h"
#include "support/xml/CRVXml.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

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
#define RV_SYSTEM(type, label, s)                                                                                     \
  {type, label, "Tuningspaces_" s, "Tuningspace_" s, "Locators_" s, "Locator_" s, "Tunerequests_" s, "Tunerequest_" s}
constexpr SystemNames kSystems[] = {RV_SYSTEM(RVDVR_MEDIATYPE_TV_ANALOG, "TV-ANALOG", "tv_analog"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DAB_TDMB, "DAB", "dab"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_ATSC, "ATSC", "atsc"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DVBC, "DVB-C", "dvbc"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DVBS, "DVB-S", "dvbs"),
                                    RV_SYSTEM(RVDVR_MEDIATYPE_DVBT, "DVB-T", "dvbt")};
#undef RV_SYSTEM

constexpr const char* kTemplate =
    "<?xml version=\"1.0\"?>\n"
    "<ChannelDatabase>\n"
    "\t<Tuningspaces>\n"
    "\t\t<Tuningspaces_tv_analog/>\n\t\t<Tuningspaces_dab/>\n\t\t<Tuningspaces_atsc/>\n"
    "\t\t<Tuningspaces_dvbc/>\n\t\t<Tuningspaces_dvbs/>\n\t\t<Tuningspaces_dvbt/>\n"
    "\t</Tuningspaces>\n"
    "\t<Locators>\n"
    "\t\t<Locators_tv_analog/>\n\t\t<Locators_dab/>\n\t\t<Locators_atsc/>\n"
    "\t\t<Locators_dvbc/>\n\t\t<Locators_dvbs/>\n\t\t<Locators_dvbt/>\n"
    "\t</Locators>\n"
    "\t<Tunerequests>\n"
    "\t\t<Tunerequests_tv_analog/>\n\t\t<Tunerequests_dab/>\n\t\t<Tunerequests_atsc/>\n"
    "\t\t<Tunerequests_dvbc/>\n\t\t<Tunerequests_dvbs/>\n\t\t<Tunerequests_dvbt/>\n"
    "\t</Tunerequests>\n"
    "</ChannelDatabase>\n";

bool NameIs(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Finds attribute names in a table written in file order: a file written by us
// meets them in that order, so the next expected name is tried first.
class AttributeNames {
public:
  template <std::size_t N>
  explicit AttributeNames(const char* const (&names)[N]) : m_names(names), m_count(N) {}

  int Find(const char* name) {
    if (m_next < m_count && std::strcmp(m_names[m_next], name) == 0) return static_cast<int>(m_next++);
    for (std::size_t i = 0; i < m_count; ++i) {
      if (std::strcmp(m_names[i], name) == 0) {
        m_next = i + 1;
        return static_cast<int>(i);
      }
    }
    return -1;
  }

private:
  const char* const* m_names;
  std::size_t m_count;
  std::size_t m_next = 0;
};

// Values as the wrapper's getters read them. An empty attribute counts as missing.
std::int32_t IntOrHex(const char* v) { return CRVXml::TextToInt(v); }
std::int32_t Decimal(const char* v, std::int32_t otherwise = 0) {
  std::int32_t value = otherwise;
  return CRVXml::TextToIntDecimal(v, &value) ? value : otherwise;
}
std::uint64_t Unsigned64(const char* v, std::uint64_t otherwise) {
  std::uint64_t value = otherwise;
  return CRVXml::TextToUInt64(v, &value) ? value : otherwise;
}
// Written as the low 32 bits, read back sign-extended: -2 (never seen) survives.
std::int64_t LastSeenValue(const char* v) { return static_cast<std::int64_t>(Decimal(v)); }
std::int32_t LastSeenLow(std::int64_t lastSeen) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(lastSeen)));
}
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
  AttributeNames names(kTuningspaceNames);
  const bool dvbs = ts.SystemType == RVDVR_MEDIATYPE_DVBS;
  const bool atsc = ts.SystemType == RVDVR_MEDIATYPE_ATSC;
  for (const pugi::xml_attribute a : e.attributes()) {
    const char* v = a.value();
    if (*v == '\0') continue;
    const int field = names.Find(a.name());
    std::int32_t* number = nullptr;
    switch (field) {
      case 0: ts.Key = Unsigned64(v, RV_NO_KEY); break;
      case 1: ts.Name = v; break;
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

std::int32_t* LocatorParam(CRVLocator& loc, int field) {
  RV_LOCATOR_PARAMS& p = loc.Params;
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
  for (const pugi::xml_attribute a : e.attributes()) {
    const char* v = a.value();
    if (*v == '\0') continue;
    const int field = names.Find(a.name());
    switch (field) {
      case 0: loc.Key = Unsigned64(v, RV_NO_KEY); break;
      case 1: loc.TuningspaceKey = Unsigned64(v, RV_NO_KEY); break;
      case 2: loc.Name = v; break;
      case kLocChannel:
        if (loc.SystemType == RVDVR_MEDIATYPE_DAB_TDMB) loc.Params.Dab.Channel = static_cast<std::uint16_t>(IntOrHex(v));
        break;
      default:
        if (std::int32_t* number = field > 2 ? LocatorParam(loc, field) : nullptr; number != nullptr) {
          *number = IntOrHex(v);
        }
        break;
    }
  }
}

constexpr const char* kTunerequestNames[] = {
    "Key",          "LocatorKey",     "Name",          "OriginalName",          "ProviderName",   "LogoName",
    "LogoDir",      "Language",       "IsoLanguage",   "Active",                "ServiceType",    "VideoFormat",
    "AudioFormat",  "VideoType",      "LastSeen",      "SignalStrength",        "Seconds",        "HasLogicalChannelInfo",
    "VisibleService", "LogicalChannelNumber", "SortChannelNumber", "BroadcasterId", "LumoID",     "IdWst830Fmt1",
    "IdWst830Fmt2", "IdWstX26",       "IdVpsCni",      "IdDabEid",              "IdDabSid",       "IdDabScid",
    "ONID",         "SID",            "TSID",          "CarrierFrequency",      "Channel",        "MinorChannel"};

constexpr const char* kSubstreamNames[] = {"Category", "SubCategory", "StreamId",      "VideoId",
                                           "Language", "Selection",   "HasSpecialInfo"};

void ReadSubstream(pugi::xml_node e, RV_SUBSTREAM& s) {
  AttributeNames names(kSubstreamNames);
  for (const pugi::xml_attribute a : e.attributes()) {
    const char* v = a.value();
    switch (names.Find(a.name())) {
      case 0: s.Category = Decimal(v); break;
      case 1: s.SubCategory = Decimal(v); break;
      case 2: s.StreamId = Decimal(v); break;
      case 3: s.VideoId = Decimal(v); break;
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
  const pugi::xml_node p = e.child(part);
  if (!p) return;
  auto value = [&p](const char* name) { return Decimal(p.attribute(name).value()); };
  switch (s.Category) {
    case RV_STREAM_AUDIO:
      s.Audio.IsDual = static_cast<std::uint8_t>(value("IsDual"));
      s.Audio.IsStereo = static_cast<std::uint8_t>(value("IsStereo"));
      s.Audio.Type = value("Type");
      break;
    case RV_STREAM_SUBTITLE:
      s.Subtitle.Type = value("Type");
      s.Subtitle.AncillaryPageId = static_cast<std::uint16_t>(value("AncillaryPageId"));
      s.Subtitle.CompositionPageId = static_cast<std::uint16_t>(value("CompositionPageId"));
      break;
    default:
      s.Teletext.HearingImpairedPage = static_cast<std::uint16_t>(value("HearingImpairedPage"));
      s.Teletext.IndexPage = static_cast<std::uint16_t>(value("IndexPage"));
      s.Teletext.SchedulePage = static_cast<std::uint16_t>(value("SchedulePage"));
      s.Teletext.SubtitlePage = static_cast<std::uint16_t>(value("SubtitlePage"));
      break;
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
  if (t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) t.Params.Analog.CarrierFrequency = -1;
  if (t.MediaType == RVDVR_MEDIATYPE_ATSC) t.Params.Atsc = {-1, -1};

  AttributeNames names(kTunerequestNames);
  for (const pugi::xml_attribute a : e.attributes()) {
    const char* v = a.value();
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
  std::size_t slot = 0;
  for (pugi::xml_node s = streams.first_child(); s && slot < RVSubstreamSlots::kSlots; s = s.next_sibling()) {
    if (s.type() == pugi::node_element && NameIs(s, "Substream")) ReadSubstream(s, *t.Substreams.At(slot++));
  }
}

// Where a record sits in the file, for the load report: its path and, when the
// file's bytes were parsed as they are, its line.
class Places {
public:
  Places(std::string_view bytes, bool sameBytes) : m_bytes(bytes), m_sameBytes(sameBytes) {}
  std::string Of(pugi::xml_node section, pugi::xml_node system, pugi::xml_node record, std::size_t index) const {
    std::string text = std::string(section.name()) + "/" + system.name() + "/" + record.name() + "[" +
                       std::to_string(index) + "]";
    const std::ptrdiff_t offset = record.offset_debug();
    if (m_sameBytes && offset >= 0 && static_cast<std::size_t>(offset) <= m_bytes.size()) {
      const auto line = std::count(m_bytes.begin(), m_bytes.begin() + offset, '\n') + 1;
      text += " (line " + std::to_string(line) + ")";
    }
    return text;
  }

private:
  std::string_view m_bytes;
  bool m_sameBytes;
};

// Reads one system's records of one level; false at the first record that could
// not be added (the report says which).
template <typename Record, typename Read, typename Add>
bool ReadSection(pugi::xml_node section, const char* systemName, const char* recordName, std::int32_t type,
                 int level, Read read, Add add, RVLoadReport& report, const Places& places) {
  const pugi::xml_node system = section.child(systemName);
  std::size_t index = 0;
  for (pugi::xml_node e = system.first_child(); e; e = e.next_sibling()) {
    if (e.type() != pugi::node_element || !NameIs(e, recordName)) continue;
    Record record(type);
    read(e, record);
    ++report.seen[level];
    if (record.Key == RV_NO_KEY) {
      report.problems.push_back(places.Of(section, system, e, index) + " \"" + record.Name.str() +
                                "\": no key, one is made for it");
    }
    std::uint64_t key = 0;
    const int hr = add(record, key);
    if (hr != RVCH_OK) {
      if (level == 2) TracePrint(2, RVDEBUG_CTX_CHANNELDB, "AddTuneReqeuest(%s) FAILED\n", record.Name.c_str());
      report.problems.push_back(places.Of(section, system, e, index) + " \"" + record.Name.str() + "\": " +
                                (hr == RVCH_E_INVALID ? "not valid" : RV_ChannelResultText(hr)));
      return false;
    }
    ++report.added[level];
    ++index;
  }
  return true;
}

// A system whose records could not all be read leaves the database completely.
void DropSystem(CRVChannelDatabase* db, std::int32_t type) {
  std::erase_if(db->Tunerequests, [type](const auto& kv) { return kv.second.MediaType == type; });
  std::erase_if(db->Locators, [type](const auto& kv) { return kv.second.SystemType == type; });
  std::erase_if(db->Tuningspaces, [type](const auto& kv) { return kv.second.SystemType == type; });
}

// --- writing -----------------------------------------------------------------

// Each record on a line of its own, so that the file stays readable.
constexpr const char* kRecordIndent = "\n\t\t\t";
constexpr const char* kSystemEndIndent = "\n\t\t";

class RecordWriter {
public:
  RecordWriter(const RVXmlDocument& doc, const RVXmlNode& system, const char* recordName)
      : m_doc(doc), m_system(system), m_recordName(recordName) {}
  ~RecordWriter() {
    if (m_any) CRVXml::AddTextNode(m_system, m_doc, kSystemEndIndent);
  }
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  // The new record element; none when the document could not take it.
  RVXmlNode Add() {
    m_any = true;
    if (!CRVXml::AddTextNode(m_system, m_doc, kRecordIndent)) return {};
    return CRVXml::AddChildNode(m_system, m_doc, m_recordName);
  }

private:
  const RVXmlDocument& m_doc;
  RVXmlNode m_system;
  const char* m_recordName;
  bool m_any = false;
};

bool WriteTuningspace(const RVXmlNode& e, const CRVTuningspace& ts) {
  bool ok = CRVXml::AppendPropUInt64(e, "Key", ts.Key) && CRVXml::AppendPropString(e, "Name", ts.Name.c_str());
  if (ts.SystemType == RVDVR_MEDIATYPE_ATSC) {
    ok = ok && CRVXml::AppendPropInt(e, "MaxMinorChannel", ts.Atsc.MaxMinorChannel) &&
         CRVXml::AppendPropInt(e, "MaxPhysicalChannel", ts.Atsc.MaxPhysicalChannel) &&
         CRVXml::AppendPropInt(e, "MinMinorChannel", ts.Atsc.MinMinorChannel) &&
         CRVXml::AppendPropInt(e, "MinPhysicalChannel", ts.Atsc.MinPhysicalChannel);
  } else if (ts.SystemType == RVDVR_MEDIATYPE_DVBS) {
    ok = ok && CRVXml::AppendPropInt(e, "OrbitalPosition", ts.DvbS.OrbitalPosition) &&
         CRVXml::AppendPropInt(e, "LowBandFreqKHz", ts.DvbS.LowBandFreqKHz) &&
         CRVXml::AppendPropInt(e, "HighBandFreqKHz", ts.DvbS.HighBandFreqKHz) &&
         CRVXml::AppendPropInt(e, "SwitchFreqKHz", ts.DvbS.SwitchFreqKHz) &&
         CRVXml::AppendPropInt(e, "DiseqcOption", ts.DvbS.DiseqcOption) &&
         CRVXml::AppendPropInt(e, "DiseqcPosition", ts.DvbS.DiseqcPosition);
  }
  return ok;
}

bool WriteLocator(const RVXmlNode& e, const CRVLocator& loc) {
  bool ok = CRVXml::AppendPropUInt64(e, "Key", loc.Key) &&
            CRVXml::AppendPropUInt64(e, "TuningspaceKey", loc.TuningspaceKey) &&
            CRVXml::AppendPropString(e, "Name", loc.Name.c_str());
  const RV_LOCATOR_PARAMS& p = loc.Params;
  auto put = [&e, &ok](const char* name, std::int32_t value) { ok = ok && CRVXml::AppendPropInt(e, name, value); };
  switch (loc.SystemType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
      put("CarrierFrequency", p.Analog.CarrierFrequency);
      put("CountryCode", p.Analog.CountryCode);
      break;
    case RVDVR_MEDIATYPE_DAB_TDMB:
      put("CarrierFrequency", p.Dab.CarrierFrequency);
      put("Channel", p.Dab.Channel);
      break;
    case RVDVR_MEDIATYPE_ATSC:
      put("CarrierFrequency", p.Atsc.CarrierFrequency);
      put("TSID", p.Atsc.TSID);
      put("PhysicalChannel", p.Atsc.PhysicalChannel);
      put("SymbolRate", p.Atsc.SymbolRate);
      put("InnerFECRate", p.Atsc.InnerFECRate);
      break;
    case RVDVR_MEDIATYPE_DVBC:
      put("CarrierFrequency", p.DvbC.CarrierFrequency);
      put("TSID", p.DvbC.TSID);
      put("SymbolRate", p.DvbC.SymbolRate);
      put("Modulation", p.DvbC.Modulation);
      break;
    case RVDVR_MEDIATYPE_DVBS:
      put("CarrierFrequency", p.DvbS.CarrierFrequency);
      put("TSID", p.DvbS.TSID);
      put("SymbolRate", p.DvbS.SymbolRate);
      put("InnerFECRate", p.DvbS.InnerFECRate);
      put("Polarisation", p.DvbS.Polarisation);
      put("Modulation", p.DvbS.Modulation);
      put("DeliverySystem", p.DvbS.DeliverySystem);
      break;
    case RVDVR_MEDIATYPE_DVBT:
      put("CarrierFrequency", p.DvbT.CarrierFrequency);
      put("TSID", p.DvbT.TSID);
      put("Bandwidth", p.DvbT.Bandwidth);
      break;
    default:
      break;
  }
  return ok;
}

bool WriteSubstreams(const RVXmlDocument& doc, const RVXmlNode& record, const RVSubstreamSlots& slots) {
  if (!CRVXml::AddTextNode(record, doc, "\n\t\t\t\t")) return false;
  const RVXmlNode streams = CRVXml::AddChildNode(record, doc, "Substreams");
  if (!streams) return false;
  bool ok = true;
  bool any = false;
  for (std::size_t i = 0; i < slots.StoredCount() && ok; ++i) {
    const RV_SUBSTREAM& s = slots[i];
    if (!s.Used()) continue;
    any = true;
    ok = CRVXml::AddTextNode(streams, doc, "\n\t\t\t\t\t");
    const RVXmlNode e = ok ? CRVXml::AddChildNode(streams, doc, "Substream") : RVXmlNode();
    auto put = [&ok](const RVXmlNode& n, const char* name, std::int32_t value) {
      ok = ok && CRVXml::AppendPropInt(n, name, value);
    };
    ok = ok && static_cast<bool>(e);
    put(e, "Category", s.Category);
    put(e, "SubCategory", s.SubCategory);
    put(e, "StreamId", s.StreamId);
    put(e, "VideoId", s.VideoId);
    put(e, "Language", s.Language);
    put(e, "Selection", s.Selection);
    put(e, "HasSpecialInfo", s.HasSpecialInfo);
    const char* part = s.Category == RV_STREAM_AUDIO      ? "Audio"
                       : s.Category == RV_STREAM_SUBTITLE ? "Subtitle"
                       : s.Category == RV_STREAM_TELETEXT ? "Teletext"
                                                          : nullptr;
    if (part == nullptr || !ok) continue;
    const RVXmlNode p = CRVXml::AddChildNode(e, doc, part);
    ok = static_cast<bool>(p);
    if (s.Category == RV_STREAM_AUDIO) {
      put(p, "IsDual", s.Audio.IsDual);
      put(p, "IsStereo", s.Audio.IsStereo);
      put(p, "Type", s.Audio.Type);
    } else if (s.Category == RV_STREAM_SUBTITLE) {
      put(p, "Type", s.Subtitle.Type);
      put(p, "AncillaryPageId", s.Subtitle.AncillaryPageId);
      put(p, "CompositionPageId", s.Subtitle.CompositionPageId);
    } else {
      put(p, "HearingImpairedPage", s.Teletext.HearingImpairedPage);
      put(p, "IndexPage", s.Teletext.IndexPage);
      put(p, "SchedulePage", s.Teletext.SchedulePage);
      put(p, "SubtitlePage", s.Teletext.SubtitlePage);
    }
  }
  if (ok && any) ok = CRVXml::AddTextNode(streams, doc, "\n\t\t\t\t");
  return ok && CRVXml::AddTextNode(record, doc, kRecordIndent);
}

bool WriteTunerequest(const RVXmlDocument& doc, const RVXmlNode& e, const CRVTunerequest& t) {
  bool ok = true;
  auto text = [&e, &ok](const char* name, const char* value) { ok = ok && CRVXml::AppendPropString(e, name, value); };
  auto num = [&e, &ok](const char* name, std::int32_t value) { ok = ok && CRVXml::AppendPropInt(e, name, value); };
  auto u64 = [&e, &ok](const char* name, std::uint64_t value) { ok = ok && CRVXml::AppendPropUInt64(e, name, value); };
  u64("Key", t.Key);
  u64("LocatorKey", t.LocatorKey);
  text("Name", t.Name.c_str());
  text("OriginalName", t.OriginalName.c_str());
  text("ProviderName", t.ProviderName.c_str());
  text("LogoName", t.LogoName.c_str());
  text("LogoDir", t.LogoDir.c_str());
  text("Language", t.Language.c_str());
  text("IsoLanguage", t.IsoLanguage.c_str());
  num("Active", t.Active);
  num("ServiceType", t.ServiceType);
  num("VideoFormat", t.VideoFormat);
  num("AudioFormat", t.AudioFormat);
  num("VideoType", t.VideoType);
  num("LastSeen", LastSeenLow(t.LastSeen));
  num("SignalStrength", t.SignalStrength);
  u64("Seconds", t.Seconds);
  num("HasLogicalChannelInfo", t.HasLogicalChannelInfo);
  num("VisibleService", t.VisibleService);
  num("LogicalChannelNumber", t.LogicalChannelNumber);
  num("SortChannelNumber", t.SortChannelNumber);
  num("BroadcasterId", static_cast<std::int32_t>(t.BroadcasterId));
  u64("LumoID", t.LumoID);
  num("IdWst830Fmt1", t.IdWst830Fmt1);
  num("IdWst830Fmt2", t.IdWst830Fmt2);
  num("IdWstX26", t.IdWstX26);
  num("IdVpsCni", t.IdVpsCni);
  num("IdDabEid", static_cast<std::int32_t>(t.IdDabEid));
  num("IdDabSid", static_cast<std::int32_t>(t.IdDabSid));
  num("IdDabScid", static_cast<std::int32_t>(t.IdDabScid));
  num("ONID", t.ONID);
  num("SID", t.SID);
  num("TSID", t.TSID);
  if (t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) num("CarrierFrequency", t.Params.Analog.CarrierFrequency);
  if (t.MediaType == RVDVR_MEDIATYPE_ATSC) {
    num("Channel", t.Params.Atsc.Channel);
    num("MinorChannel", t.Params.Atsc.MinorChannel);
  }
  return ok && WriteSubstreams(doc, e, t.Substreams);
}

// Appends every record of TYPE under its system element, in key order.
template <typename Map, typename TypeOf, typename Write>
bool WriteSystem(const RVXmlDocument& doc, const RVXmlNode& section, const char* systemName, const char* recordName,
                 std::int32_t type, const Map& map, TypeOf typeOf, Write write) {
  const RVXmlNode system = CRVXml::GetChildNode(section, systemName);
  if (!system) return false;
  RecordWriter records(doc, system, recordName);
  for (const auto& [key, record] : map) {
    if (typeOf(record) != type) continue;
    const RVXmlNode e = records.Add();
    if (!e || !write(e, record)) return false;
  }
  return true;
}

} // namespace

int CRVChannelParser_Xml::LoadDatabaseInternal(const char* fileName, CRVChannelDatabase* database) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Xml::LoadDatabaseInternal", fileName);
  m_report = RVLoadReport{};
  if (fileName == nullptr || database == nullptr) return RVCH_E_ARGUMENT;
  std::string bytes;
  std::string error;
  if (!platform::files::ReadFile(fileName, bytes, kMaxFileBytes, &error)) {
    m_report.error = std::string(fileName) + ": cannot be read (" + error + ")";
    return RVCH_E_FILE;
  }
  return LoadDatabaseFromData(bytes, fileName, database);
}

int CRVChannelParser_Xml::LoadDatabaseFromData(std::string_view bytes, const char* sourceName,
                                               CRVChannelDatabase* database) {
  m_report = RVLoadReport{};
  if (database == nullptr) return RVCH_E_ARGUMENT;
  if (sourceName == nullptr) sourceName = "";
  std::string error;
  const RVXmlDocument doc = CRVXml::LoadXmlData(bytes, &error);
  const RVXmlNode root = doc ? doc.DocumentElement() : RVXmlNode();
  if (!root || root.Name() != "ChannelDatabase") {
    m_report.error = std::string(sourceName) + ": " + (doc ? "the root element is not ChannelDatabase" : error);
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - %s\n", "CRVChannelParser_Xml::LoadDatabaseInternal",
               m_report.error.c_str());
    return RVCH_E_FILE;
  }
  const pugi::xml_node sections[3] = {root.Get().child("Tuningspaces"), root.Get().child("Locators"),
                                      root.Get().child("Tunerequests")};
  for (const pugi::xml_node& s : sections) {
    if (!s) {
      m_report.error = std::string(sourceName) + ": no Tuningspaces, Locators or Tunerequests element";
      return RVCH_E_FILE;
    }
  }
  // Lines can be told only where the parser read the bytes as they are.
  const bool sameBytes = !bytes.starts_with("\xFF\xFE") && !bytes.starts_with("\xFE\xFF");
  const Places places(bytes, sameBytes);
  CRVChannelDatabase* db = database;
  std::string dropped, failures;
  for (const SystemNames& sys : kSystems) {
    const std::int32_t type = sys.type;
    const bool ok =
        ReadSection<CRVTuningspace>(
            sections[0], sys.tuningspaces, sys.tuningspace, type, 0,
            [type](pugi::xml_node e, CRVTuningspace& r) {
              r.Init(type, 1);
              ReadTuningspace(e, r);
            },
            [db](CRVTuningspace& r, std::uint64_t& k) { return db->AddTuningspace(&r, &k); }, m_report, places) &&
        ReadSection<CRVLocator>(
            sections[1], sys.locators, sys.locator, type, 1, [](pugi::xml_node e, CRVLocator& r) { ReadLocator(e, r); },
            [db](CRVLocator& r, std::uint64_t& k) { return db->AddLocator(&r, &k); }, m_report, places) &&
        ReadSection<CRVTunerequest>(
            sections[2], sys.tunerequests, sys.tunerequest, type, 2,
            [](pugi::xml_node e, CRVTunerequest& r) { ReadTunerequest(e, r); },
            [db](CRVTunerequest& r, std::uint64_t& k) { return db->AddTunerequest(&r, &k); }, m_report, places);
    if (ok) continue;
    DropSystem(database, type);
    dropped += dropped.empty() ? sys.label : std::string(", ") + sys.label;
    failures += "\n  " + m_report.problems.back();
  }
  const RVLoadReport& r = m_report;
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "%s() - Added %d/%d tuningspaces, %d/%d locators, %d/%d tunerequests \n",
             "CRVChannelParser_Xml::LoadDatabaseInternal", r.added[0], r.seen[0], r.added[1], r.seen[1], r.added[2],
             r.seen[2]);
  if (dropped.empty()) return RVCH_OK;
  m_report.error =
      std::string(sourceName) + ": left out every " + dropped + " record because one could not be read:" + failures;
  TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - %s\n", "CRVChannelParser_Xml::LoadDatabaseInternal",
             m_report.error.c_str());
  return RVCH_E_PARSE;
}

int CRVChannelParser_Xml::SaveDatabaseToText(const CRVChannelDatabase* database, std::string& text) {
  if (database == nullptr) return RVCH_E_ARGUMENT;
  const RVXmlDocument doc = CRVXml::LoadXmlText(kTemplate);
  const RVXmlNode root = doc ? CRVXml::SelectSingleNode(doc, "ChannelDatabase") : RVXmlNode();
  if (!root) return RVCH_E_FAIL;
  const RVXmlNode tuningspaces = CRVXml::GetChildNode(root, "Tuningspaces");
  const RVXmlNode locators = CRVXml::GetChildNode(root, "Locators");
  const RVXmlNode tunerequests = CRVXml::GetChildNode(root, "Tunerequests");
  for (const SystemNames& sys : kSystems) {
    const bool ok =
        WriteSystem(doc, tuningspaces, sys.tuningspaces, sys.tuningspace, sys.type, database->Tuningspaces,
                    [](const CRVTuningspace& r) { return r.SystemType; }, WriteTuningspace) &&
        WriteSystem(doc, locators, sys.locators, sys.locator, sys.type, database->Locators,
                    [](const CRVLocator& r) { return r.SystemType; }, WriteLocator) &&
        WriteSystem(doc, tunerequests, sys.tunerequests, sys.tunerequest, sys.type, database->Tunerequests,
                    [](const CRVTunerequest& r) { return r.MediaType; },
                    [&doc](const RVXmlNode& e, const CRVTunerequest& t) { return WriteTunerequest(doc, e, t); });
    if (!ok) return RVCH_E_FAIL;
  }
  return CRVXml::GetXmlText(doc, text) ? RVCH_OK : RVCH_E_FAIL;
}

int CRVChannelParser_Xml::SaveDatabaseInternal(const char* fileName, const CRVChannelDatabase* database) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Xml::SaveDatabaseInternal", fileName);
  if (fileName == nullptr || database == nullptr) return RVCH_E_ARGUMENT;
  std::string text;
  if (const int hr = SaveDatabaseToText(database, text); hr != RVCH_OK) {
    m_report.error = std::string(fileName) + ": the document could not be built";
    return hr;
  }
  std::string error;
  platform::files::FileAttributeGuard guard(fileName);
  if (!platform::files::WriteFileAtomic(fileName, text, 0666, &error)) {
    m_report.error = std::string(fileName) + ": " + error;
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "%s() - %s\n", "CRVChannelParser_Xml::SaveDatabaseInternal",
               m_report.error.c_str());
    return RVCH_E_FILE;
  }
  return RVCH_OK;
}

int CRVChannelParser_Xml::CreateEmptyDatabaseFile(const char* path) {
  if (path == nullptr || *path == '\0') return RVCH_E_ARGUMENT;
  if (platform::files::Exists(path)) return RVCH_E_FILE;
  static constexpr const char* kSuffixes[] = {"tv_analog", "radio_analog", "dab", "atsc", "dvbc", "dvbs", "dvbt"};
  static constexpr const char* kSections[] = {"Tuningspaces", "Locators", "Tunerequests"};
  static constexpr std::size_t kWidth = 69;
  std::string text;
  auto line = [&text](std::string l) {
    l.resize(std::max(l.size(), kWidth), ' ');
    text += l + "\r\n";
  };
  line("<?xml version=\"1.0\"?>");
  line("<ChannelDatabase>");
  for (const char* section : kSections) {
    line(std::string(4, ' ') + "<" + section + ">");
    for (const char* suffix : kSuffixes) {
      const std::string name = std::string(section) + "_" + suffix;
      line(std::string(8, ' ') + "<" + name + "></" + name + ">");
    }
    line(std::string(4, ' ') + "</" + section + ">");
  }
  line("</ChannelDatabase>");
  std::string bytes = "\xFF\xFE";
  for (const char c : text) {
    bytes.push_back(c);
    bytes.push_back('\0');
  }
  // Linked to the path when complete: an existing file is never replaced, and
  // the path never holds half a file.
  return PlaceNewFile(path, bytes) ? RVCH_OK : RVCH_E_FILE;
}

int CRVChannelParser_Xml::LoadChannellistsInternal(const char*, CRVChannellist*, int) { return RVCH_E_NOT_SUPPORTED; }
int CRVChannelParser_Xml::SaveChannellistsInternal(const char*, const CRVChannellist*, int) {
  return RVCH_E_NOT_SUPPORTED;
}
