// The JSON channel database: reader and writer.
#include "channels/database/CRVChannelParser_Json.h"

#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVJsonWriter.h"
#include "channels/database/ChannelKeys.h"
#include "channels/database/JsonLanguages.h"
#include "channels/database/JsonValues.h"
#include "channels/database/LocatorEnums.h"
#include "channels/database/SubstreamPids.h"
#include "platform/files/Files.h"
#include "support/trace/RVTrace.h"

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

using namespace jsonvalues;

namespace {

// Cap on the bytes GetJsonStringFromFile reads: 2^30, that is 1073741824 bytes.
constexpr std::size_t kMaxFileBytes = std::size_t{1} << 30;

// One entry of the table that turns the "SystemType" text into a media type when reading, and back
// again when writing.
struct SystemName {
  std::int32_t type;
  const char* name;
};
constexpr SystemName kSystems[] = {{RVDVR_MEDIATYPE_ATSC, "ATSC"},
                                   {RVDVR_MEDIATYPE_DVBC, "DVBC"},
                                   {RVDVR_MEDIATYPE_DVBS, "DVBS"},
                                   {RVDVR_MEDIATYPE_DVBT, "DVBT"}};

// Linear search of kSystems; a type not in the table gives an empty string.
const char* SystemTypeText(std::int32_t type) {
  for (const SystemName& s : kSystems) {
    if (s.type == type) return s.name;
  }
  return "";
}

// Exact, case-sensitive match; missing or unknown text gives 0, and that 0 goes straight into the
// tuningspace's Init.
std::int32_t SystemTypeOf(std::string_view text) {
  for (const SystemName& s : kSystems) {
    if (text == s.name) return s.type;
  }
  return 0;
}

// A range test on the constants' values, not a lookup in kSystems; the save uses it to choose
// which tuningspaces are written.
bool IsJsonSystem(std::int32_t type) { return type >= RVDVR_MEDIATYPE_ATSC && type <= RVDVR_MEDIATYPE_DVBT; }

// Reads the "Key" text as hex; whatever ParseHexKey leaves in key on failure is dropped, and the
// caller always sees RV_NO_KEY.
std::uint64_t HexKey(json_object* object) {
  std::uint64_t key = RV_NO_KEY;
  if (!ParseHexKey(Text(object, "Key"), key)) return RV_NO_KEY;
  return key;
}

// Copies the view so that c_str() gives a terminated string for the name lookups that take a const
// char*.
std::string Str(std::string_view s) { return std::string(s); }

// --- reading ---------------------------------------------------------------

// Where a record sits in the file, for the load report.
struct Place {
  // Index of the current record at each level; depth says how many of the three are meaningful (0
  // tuningspace, 1 locator, 2 tunerequest).
  std::size_t tuningspace = 0, locator = 0, tunerequest = 0;
  int depth = 0;
  // Example: tuningspace 2, locator 0, tunerequest 5 at depth 2 gives
  // "Tuningspaces[2].Tunelocators[0].Tunerequests[5]".
  std::string Text() const {
    std::string text = "Tuningspaces[" + std::to_string(tuningspace) + "]";
    if (depth > 0) text += ".Tunelocators[" + std::to_string(locator) + "]";
    if (depth > 1) text += ".Tunerequests[" + std::to_string(tunerequest) + "]";
    return text;
  }
};

// Each problem is one line: the place, the record's name in quotes, then the reason.
void Refused(RVLoadReport& report, const Place& place, std::string_view name, const char* why) {
  report.problems.push_back(place.Text() + " \"" + std::string(name) + "\": " + why);
}

// Adds through ADD, noting a refusal or a record that took the place of an
// earlier one with the same key.
template <typename Map, typename Record, typename Add>
bool AddCounted(Map& map, Record& record, Add add, RVLoadReport& report, const Place& place, int level) {
  // Every attempt at this level is counted as seen, whether or not it is added.
  ++report.seen[level];
  // If the add succeeds but the map does not grow, the key was already there and the new record
  // took the old one's place.
  const std::size_t before = map.size();
  std::uint64_t key = 0;
  const int hr = add(&record, &key);
  if (hr != RVCH_OK) {
    // Any error other than RVCH_E_INVALID reads "left out". An invalid tuningspace or locator also
    // loses its children, because the readers return before reading them when this returns false.
    const char* why = hr != RVCH_E_INVALID ? "left out"
                      : level == 2        ? "not valid"
                                          : "not valid, left out with what it holds";
    Refused(report, place, record.Name, why);
    return false;
  }
  ++report.added[level];
  if (map.size() == before) Refused(report, place, record.Name, "replaces an earlier record with the same key");
  return true;
}

// Only "TV", "HDTV" and "Radio" read "Transmission". The unknown case sets the scrambled-other
// type when it is "Scrambled". "MHP" and "Data" are always RV_SERVICE_DATA.
void ReadServiceType(json_object* o, CRVTunerequest& t) {
  const bool scrambled = Text(o, "Transmission") == "Scrambled";
  const std::string_view type = Text(o, "ServiceType");
  if (type == "TV" || type == "HDTV") {
    t.ServiceType = scrambled ? RV_SERVICE_TV_SCRAMBLED : RV_SERVICE_TV_FTA;
  } else if (type == "Radio") {
    t.ServiceType = scrambled ? RV_SERVICE_RADIO_SCRAMBLED : RV_SERVICE_RADIO_FTA;
  } else if (type == "MHP" || type == "Data") {
    t.ServiceType = RV_SERVICE_DATA;
  } else {
    t.ServiceType = scrambled ? RV_SERVICE_OTHER_SCRAMBLED : RV_SERVICE_UNKNOWN;
  }
  // Video type is SD for "TV", HD for "HDTV" and 0 for every other service type.
  t.VideoType = type == "TV" ? RV_VIDEOTYPE_SD : type == "HDTV" ? RV_VIDEOTYPE_HD : 0;

  const std::string_view video = Text(o, "VideoType");
  // These codes (1 to 3) are the ones VideoFormatText writes back; unknown or missing text gives
  // 0.
  t.VideoFormat = video == "MPEG2" ? 1 : video == "MPEG4" ? 2 : video == "H264" ? 3 : 0;
  const std::string_view audio = Text(o, "AudioType");
  t.AudioFormat = audio == "MPEG" ? 1 : audio == "AAC" ? 2 : audio == "DolbyDigital" ? 3 : audio == "DTS" ? 4 : 0;
}

void FillTunerequest(json_object* o, const CRVLocator& locator, CRVChannelDatabase* db, RVLoadReport& report,
                     const Place& place) {
  // Signal strength is set to a fixed 100, since the file does not carry it.
  CRVTunerequest t(locator.SystemType);
  t.SignalStrength = 100;
  t.Name = Text(o, "Name");
  std::uint64_t key = HexKey(o);
  // A service without a readable key never reaches AddCounted, so it is counted as seen here and
  // reported without being added.
  if (key == RV_NO_KEY) {
    ++report.seen[2];
    Refused(report, place, t.Name, "no key");
    return;
  }
  // The same service on two transmitters: the locator makes the keys differ.
  if (locator.SystemType == RVDVR_MEDIATYPE_DVBT) key ^= locator.Key;
  t.Key = key;
  t.LocatorKey = locator.Key;
  t.OriginalName = Text(o, "OriginalName");
  t.ProviderName = Text(o, "ProviderName");
  const std::string_view code = Text(o, "Language");
  t.IsoLanguage = code;
  // The language name is replaced only when the code maps to a non-empty name; the ISO code is
  // kept either way.
  if (std::string name = RV_LanguageNameFromCode(code); !name.empty()) t.Language = name;
  ReadServiceType(o, t);
  t.SID = static_cast<std::uint16_t>(Int(o, "SID"));
  t.ONID = static_cast<std::uint16_t>(Int(o, "ONID"));
  // The TSID comes from the locator, not from the service object.
  t.TSID = static_cast<std::uint16_t>(locator.GetTSID());
  t.BroadcasterId = static_cast<std::uint32_t>(Int(o, "BroadcasterId"));
  // An LCN of 0 means the service has no logical channel info. Any other value also makes it
  // visible, and is cut to 16 bits.
  if (const std::int64_t lcn = Int(o, "LCN"); lcn != 0) {
    t.HasLogicalChannelInfo = 1;
    t.VisibleService = 1;
    t.LogicalChannelNumber = static_cast<std::uint16_t>(lcn);
  }
  // Only the value 1 disables the service; a missing field or any other value enables it.
  t.Active = Int(o, "Disabled") == 1 ? RV_ACTIVE_DISABLED : RV_ACTIVE_ENABLED;
  RV_SubstreamsFromPids(Text(o, "PIDs"), t.Substreams);
  // A failed Validate is only traced; the record still goes to AddTunerequest, whose result
  // AddCounted reports.
  if (t.Validate() == 0) {
    TracePrint(3, RVDEBUG_CTX_CHANNELDB, "%s() INVALID TUNREQUEST - %s\n", "CRVChannelParser_Json::PSD_FillTunerequest",
               t.OriginalName.c_str());
  }
  AddCounted(db->Tunerequests, t, [db](CRVTunerequest* r, std::uint64_t* k) { return db->AddTunerequest(r, k); },
             report, place, 2);
}

// Place is taken by value, so setting depth and tunerequest here does not change the caller's
// place.
void ReadLocator(json_object* o, const CRVTuningspace& ts, CRVChannelDatabase* db, RVLoadReport& report,
                 Place place) {
  CRVLocator loc(ts.SystemType);
  loc.TuningspaceKey = ts.Key;
  loc.Key = HexKey(o);
  loc.Name = Text(o, "Name");
  loc.SetTSID(static_cast<std::int32_t>(Int(o, "TSID")));
  loc.SetFrequency(static_cast<std::int32_t>(Int(o, "FrequencyKhz")));
  // "ModulationV2" wins when present; otherwise the older "Modulation" field is used. The writer
  // fills both with the same name.
  auto modulation = [&] {
    const std::string_view v2 = Text(o, "ModulationV2");
    return RV_ModulationFromName(Str(v2.empty() ? Text(o, "Modulation") : v2).c_str());
  };
  switch (ts.SystemType) {
    case RVDVR_MEDIATYPE_DVBS: {
      RV_LOCATOR_DVBS& p = loc.Params.DvbS;
      p.SymbolRate = static_cast<std::int32_t>(Int(o, "SymbolrateKs"));
      p.Polarisation = RV_PolarisationFromName(Str(Text(o, "Polarization")).c_str());
      p.Modulation = modulation();
      p.DeliverySystem = RV_DeliverySystemFromName(Str(Text(o, "DeliverySystem")).c_str());
      p.InnerFECRate = -1;
      break;
    }
    case RVDVR_MEDIATYPE_DVBC:
      loc.Params.DvbC.SymbolRate = static_cast<std::int32_t>(Int(o, "SymbolrateKs"));
      loc.Params.DvbC.Modulation = modulation();
      break;
    case RVDVR_MEDIATYPE_DVBT:
      // The file holds kHz and the locator holds thousands of kHz; integer division drops the
      // rest, so 7500 reads as 7.
      loc.Params.DvbT.Bandwidth = static_cast<std::int32_t>(Int(o, "BandwidthKhz") / 1000);
      break;
    default:
      break;
  }
  // A locator without a key is only noted; it still goes to AddLocator.
  if (loc.Key == RV_NO_KEY) Refused(report, place, loc.Name, "no key, one is made for it");
  if (!AddCounted(db->Locators, loc, [db](CRVLocator* r, std::uint64_t* k) { return db->AddLocator(r, k); }, report,
                  place, 1)) {
    return;
  }
  // A missing "Tunerequests" array reads as a locator with no services.
  json_object* services = Array(o, "Tunerequests");
  const std::size_t n = services != nullptr ? json_object_array_length(services) : 0;
  place.depth = 2;
  for (std::size_t i = 0; i < n; ++i) {
    place.tunerequest = i;
    FillTunerequest(json_object_array_get_idx(services, i), loc, db, report, place);
  }
}

void ReadTuningspace(json_object* o, CRVChannelDatabase* db, RVLoadReport& report, Place place) {
  CRVTuningspace ts;
  ts.Init(SystemTypeOf(Text(o, "SystemType")), 1);
  ts.Key = HexKey(o);
  ts.Name = Text(o, "Name");
  // The orbital position is read only for satellite tuningspaces.
  if (ts.SystemType == RVDVR_MEDIATYPE_DVBS) ts.DvbS.OrbitalPosition = static_cast<std::int32_t>(Int(o, "OrbitalPosition"));
  if (ts.Key == RV_NO_KEY) Refused(report, place, ts.Name, "no key, one is made for it");
  if (!AddCounted(db->Tuningspaces, ts, [db](CRVTuningspace* r, std::uint64_t* k) { return db->AddTuningspace(r, k); },
                  report, place, 0)) {
    return;
  }
  // Locators are read only after the tuningspace was added; a missing array means none.
  json_object* locators = Array(o, "Tunelocators");
  const std::size_t n = locators != nullptr ? json_object_array_length(locators) : 0;
  place.depth = 1;
  for (std::size_t i = 0; i < n; ++i) {
    place.locator = i;
    ReadLocator(json_object_array_get_idx(locators, i), ts, db, report, place);
  }
}

// --- writing ---------------------------------------------------------------

const char* ServiceTypeText(const CRVTunerequest& t) {
  // ServiceType values 1 to 3 are written as "HDTV" or "TV" according to VideoType, and 4 to 6 as
  // "Radio". Any other type except data gives an empty string.
  if (t.ServiceType >= 1 && t.ServiceType <= 3) return t.VideoType == RV_VIDEOTYPE_HD ? "HDTV" : "TV";
  if (t.ServiceType >= 4 && t.ServiceType <= 6) return "Radio";
  if (t.ServiceType == RV_SERVICE_DATA) return "Data";
  return "";
}

const char* VideoFormatText(std::int32_t format) {
  switch (format) {
    case 1: return "MPEG2";
    case 2: return "MPEG4";
    case 3: return "H264";
    default: return "";
  }
}

// The key written is JsonKey, not Key; SID and ONID are written as 0 for a non-DVB media type.
void WriteTunerequest(CRVJsonWriter& w, const CRVTunerequest& t) {
  w.BeginObject();
  w.WriteHexKey("Key", t.JsonKey, true);
  w.WriteText("Name", t.Name, false);
  w.WriteText("OriginalName", t.OriginalName, false);
  w.WriteText("ProviderName", t.ProviderName, false);
  // The stored ISO code is used when present; otherwise the code is looked up from the language
  // name.
  w.WriteText("Language", t.IsoLanguage.empty() ? RV_CodeFromLanguageName(t.Language) : t.IsoLanguage.str(), false);
  w.WriteText("ServiceType", ServiceTypeText(t), false);
  w.WriteText("Transmission", RV_IsScrambled(t.ServiceType) ? "Scrambled" : "FTA", false);
  const bool dvb = RV_IsDvb(t.MediaType);
  w.WriteInt("SID", dvb ? t.SID : 0, true);
  w.WriteInt("ONID", dvb ? t.ONID : 0, true);
  w.WriteInt("BroadcasterId", t.BroadcasterId, false);
  // A service without logical channel info writes 0, which the reader takes as no LCN.
  w.WriteInt("LCN", t.HasLogicalChannelInfo == 1 ? t.LogicalChannelNumber : 0, false);
  w.WriteInt("Disabled", t.Active == RV_ACTIVE_DISABLED ? 1 : 0, false);
  w.WriteText("VideoType", VideoFormatText(t.VideoFormat), false);
  w.WriteText("PIDs", RV_SubstreamsToPids(t.Substreams), false);
  w.EndObject();
}

void WriteModulation(CRVJsonWriter& w, std::int32_t modulation, bool satellite) {
  // On satellite the 8VSB value is written as "8PSK"; both fields get the same text, so a reader
  // of either sees it.
  const char* name = satellite && modulation == RV_MODULATION_8VSB ? "8PSK" : RV_ModulationName(modulation);
  w.WriteText("Modulation", name, false);
  w.WriteText("ModulationV2", name, false);
}

// Records grouped by their parent's key, each group in key order; built once per
// save so that nesting the levels never scans a whole map.
template <typename Record>
class Children {
public:
  template <typename Map, typename ParentOf>
  Children(const Map& map, ParentOf parentOf) {
    m_rows.reserve(map.size());
    for (const auto& [key, record] : map) m_rows.emplace_back(parentOf(record), &record);
    // The stable sort keeps the map's own order inside each parent's group; the rows point into
    // the map, so it must not change while this lives.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.first < b.first; });
  }
  template <typename Fn>
  void ForEach(std::uint64_t parent, Fn fn) const {
    // A binary search finds the first row of the parent, so each lookup costs log n plus the size
    // of the group.
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), parent, [](const Row& r, std::uint64_t k) { return r.first < k; });
    for (; it != m_rows.end() && it->first == parent; ++it) fn(*it->second);
  }

private:
  using Row = std::pair<std::uint64_t, const Record*>;
  std::vector<Row> m_rows;
};

void WriteLocator(CRVJsonWriter& w, const CRVLocator& loc, const Children<CRVTunerequest>& services) {
  w.BeginObject();
  w.WriteHexKey("Key", loc.JsonKey, true);
  w.WriteText("Name", loc.Name, false);
  w.WriteInt("TSID", loc.GetTSID(), true);
  w.WriteInt("FrequencyKhz", loc.GetFrequency(), true);
  switch (loc.SystemType) {
    case RVDVR_MEDIATYPE_DVBC:
      w.WriteInt("SymbolrateKs", loc.Params.DvbC.SymbolRate, false);
      WriteModulation(w, loc.Params.DvbC.Modulation, false);
      break;
    case RVDVR_MEDIATYPE_DVBS: {
      const RV_LOCATOR_DVBS& p = loc.Params.DvbS;
      w.WriteInt("SymbolrateKs", p.SymbolRate, false);
      std::int32_t num = 0, den = 0;
      // FEC fields are written only when the rate maps to a pair with both parts at least 1.
      if (RV_FecRatePair(p.InnerFECRate, num, den) && num >= 1 && den >= 1) {
        w.WriteInt("FecNumer", num, false);
        w.WriteInt("FecDenom", den, false);
      }
      w.WriteText("Polarization", RV_PolarisationName(p.Polarisation), false);
      WriteModulation(w, p.Modulation, true);
      w.WriteText("DeliverySystem", RV_DeliverySystemName(p.DeliverySystem), false);
      break;
    }
    case RVDVR_MEDIATYPE_DVBT:
      // The multiplication is done in 64 bits, the inverse of the reader's division by 1000.
      w.WriteInt("BandwidthKhz", std::int64_t{loc.Params.DvbT.Bandwidth} * 1000, false);
      break;
    default:
      break;
  }
  w.BeginArray("Tunerequests");
  // Services nest under the locator whose Key equals their LocatorKey.
  services.ForEach(loc.Key, [&w](const CRVTunerequest& t) { WriteTunerequest(w, t); });
  w.EndArray();
  w.EndObject();
}

} // namespace

bool CRVChannelParser_Json::GetJsonStringFromFile(const char* fileName, std::string& content) {
  // Cleared first, so content is empty on every failure.
  content.clear();
  if (fileName == nullptr || !platform::files::ReadFile(fileName, content, kMaxFileBytes)) return false;
  // A UTF-8 byte order mark (EF BB BF) is dropped before parsing.
  if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
  return true;
}

int CRVChannelParser_Json::LoadDatabaseInternal(const char* fileName, CRVChannelDatabase* database) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Json::LoadDatabaseInternal", fileName);
  // The report is reset at the start, so a failed read does not leave the previous load's counts
  // behind.
  m_report = RVLoadReport{};
  if (fileName == nullptr || database == nullptr) return RVCH_E_ARGUMENT;
  std::string text;
  if (!GetJsonStringFromFile(fileName, text)) {
    m_report.error = std::string(fileName) + ": cannot be read";
    return RVCH_E_FAIL;
  }
  return LoadDatabaseFromText(text, fileName, database);
}

int CRVChannelParser_Json::LoadDatabaseFromText(const std::string& text, const char* sourceName,
                                                CRVChannelDatabase* database) {
  m_report = RVLoadReport{};
  if (database == nullptr) return RVCH_E_ARGUMENT;
  JsonDocument root;
  int failure = RVCH_OK;
  // On failure RootArray gives null, with the code in failure and the text in the report's error.
  json_object* tuningspaces = RootArray(text, sourceName, "Tuningspaces", root, m_report.error, failure);
  if (tuningspaces == nullptr) return failure;
  const std::size_t n = json_object_array_length(tuningspaces);
  Place place;
  // Records are added as they are read. A refused record does not stop the others, and the load
  // returns RVCH_OK with the refusals listed in the report.
  for (std::size_t i = 0; i < n; ++i) {
    place.tuningspace = i;
    ReadTuningspace(json_object_array_get_idx(tuningspaces, i), database, m_report, place);
  }
  const RVLoadReport& r = m_report;
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "%s() - Added %d/%d tuningspaces, %d/%d locators, %d/%d tunerequests \n",
             "CRVChannelParser_Json::LoadDatabaseInternal", r.added[0], r.seen[0], r.added[1], r.seen[1], r.added[2],
             r.seen[2]);
  return RVCH_OK;
}

int CRVChannelParser_Json::SaveDatabaseInternal(const char* fileName, const CRVChannelDatabase* database) {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelParser_Json::SaveDatabaseInternal", fileName);
  if (fileName == nullptr || database == nullptr) return RVCH_E_ARGUMENT;
  // Both groupings are built once before writing, keyed by TuningspaceKey and LocatorKey.
  const Children<CRVLocator> locators(database->Locators, [](const CRVLocator& l) { return l.TuningspaceKey; });
  const Children<CRVTunerequest> services(database->Tunerequests, [](const CRVTunerequest& t) { return t.LocatorKey; });

  CRVJsonWriter w;
  if (w.CreateJsonFile(fileName, 1) == 0) return RVCH_E_JSON_FILE;
  w.BeginObject();
  w.WriteInt("Version", 1, true);
  // The save time goes in as seconds since the epoch.
  w.WriteInt("UTC", static_cast<std::int64_t>(std::time(nullptr)), true);
  w.BeginArray("Tuningspaces");
  for (const auto& [key, ts] : database->Tuningspaces) {
    // A tuningspace of another system type is left out together with every locator and service
    // under it.
    if (!IsJsonSystem(ts.SystemType)) continue;
    w.BeginObject();
    w.WriteHexKey("Key", ts.JsonKey, true);
    w.WriteText("SystemType", SystemTypeText(ts.SystemType), false);
    w.WriteText("Name", ts.Name, false);
    if (ts.SystemType == RVDVR_MEDIATYPE_DVBS) w.WriteInt("OrbitalPosition", ts.DvbS.OrbitalPosition, false);
    w.BeginArray("Tunelocators");
    // Locators are matched against the map key. Locators whose parent is not written, and their
    // services, do not appear in the file.
    locators.ForEach(key, [&](const CRVLocator& loc) { WriteLocator(w, loc, services); });
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  // Close can still fail; the writer's error text then goes into the report.
  if (!w.Close()) {
    m_report.error = std::string(fileName) + ": " + w.Error();
    return RVCH_E_JSON_FILE;
  }
  return RVCH_OK;
}
