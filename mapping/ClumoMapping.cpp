/*
 * Finds a guide station id for each channel the filter selects, writes it into the channel
 * database and records every looked-up channel in the channel map file. CreateMappingTable drives
 * a run: it refreshes the guide, opens or creates the map at GetMapFilePath, fetches the list
 * through GetChannelList and turns each tune request into a record with MakeMapRecord, sending the
 * records to the map in batches. Each channel also goes to the observer with the look-up that
 * decided it. m_lastRun keeps the counts of the latest run and is reset at its start.
 */
#include "mapping/ClumoMapping.h"

#include "epgservice/RedIviRe.h"
#include "mapping/CChannelMap.h"
#include "platform/files/Files.h"
#include "settings/ProxyAndFolders.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace {

constexpr std::uint32_t kCtx = RVDEBUG_CTX_MAPPING;
constexpr const char* kName = "ClumoMapping::CreateMappingTable";

// True when the path exists or could be made with owner-only rights; a failed mkdir still counts
// when the folder is there afterwards, as when another process made it in between.
bool EnsureFolder(const std::string& path) {
  if (platform::files::Exists(path)) return true;
  return ::mkdir(path.c_str(), 0700) == 0 || platform::files::Exists(path);
}

// A zero from GetSettingsFolder means there is no settings folder; folder is then left unchanged.
bool MappingFolder(std::string& folder) {
  std::string settings;
  if (GetSettingsFolder(settings, false, true) == 0) return false;
  folder = settings + "/lumo";
  return true;
}

} // namespace

const char* LumoMatchName(LumoMatch match) {
  switch (match) {
    case LumoMatch::StationDatabase: return "station-database";
    case LumoMatch::ChannelGuideSignal: return "guide-signal";
    case LumoMatch::ChannelGuideName: return "guide-name";
    case LumoMatch::Unmatched: return "unmatched";
    case LumoMatch::SkippedExternalInput: return "skipped-input";
    case LumoMatch::SkippedMediaType: return "skipped-media";
  }
  return "";
}

ClumoMapping::ClumoMapping(CRVChannelDatabase* database) : m_pDatabase(database) { Init(); }

bool ClumoMapping::Init() {
  CRVTraceFunction scope(6, RVDEBUG_CTX_WIZARD, "ClumoMapping::Init");
  std::string folder;
  // The storage subfolder is made only when its parent exists; failures are ignored, so Init
  // returns true either way.
  if (MappingFolder(folder) && EnsureFolder(folder)) EnsureFolder(folder + "/storage");
  // Resets the filter to its declared defaults, which GetChannelList passes on to the database.
  ChannelFilter = ClumoChannelFilter();
  return true;
}

bool ClumoMapping::GetChannelList(CRVChannellist* list) {
  // A null database or list fails the same way as a nonzero return from GetChannellist.
  if (m_pDatabase == nullptr || list == nullptr ||
      m_pDatabase->GetChannellist(list, ChannelFilter.MediaType, 0, ChannelFilter.TuningspaceKey,
                                  ChannelFilter.ServiceClass, ChannelFilter.Active, 0, 0) != 0) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "ClumoMapping::GetChannelList() Could not get ChannelList\n");
    // stderr: standard output belongs to the caller's report
    std::fputs("ERROR: could not get ChannelList\n", stderr);
    return false;
  }
  return true;
}

std::string ClumoMapping::GetMapFilePath() const {
  std::string folder;
  if (!MappingFolder(folder)) return {};
  return textutil::TruncateToCapacity(folder + "/lumo_Channelmap.xml", RV_MAX_PATH);
}

bool ClumoMapping::MapFileExists() const {
  const std::string path = GetMapFilePath();
  if (path.empty()) return false;
  // Opening for reading means an entry that exists but cannot be read reports false.
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

void ClumoMapping::MakeMapRecord(const CRVTunerequest& tunerequest, ChannelMapRecord* record) {
  if (record == nullptr) return;
  *record = ChannelMapRecord();
  record->Id = tunerequest.LumoID;
  record->Name = tunerequest.OriginalName.str();
  record->VpsCni = tunerequest.IdVpsCni;
  switch (tunerequest.MediaType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
      record->Wst830Fmt1 = tunerequest.IdWst830Fmt1;
      record->Wst830Fmt2 = tunerequest.IdWst830Fmt2;
      record->WstX26 = tunerequest.IdWstX26;
      record->MediaKeyName = "analogTV_KEY";
      break;
    case RVDVR_MEDIATYPE_DVBC:
    case RVDVR_MEDIATYPE_DVBS:
    case RVDVR_MEDIATYPE_DVBT:
      // DVB records carry the three network ids packed into one value; the teletext fields stay at
      // their defaults.
      record->OnidSidTsid = RV_PackDvbTriple(tunerequest.ONID, tunerequest.SID, tunerequest.TSID);
      record->MediaKeyName = tunerequest.MediaType == RVDVR_MEDIATYPE_DVBC   ? "DVB-C_KEY"
                             : tunerequest.MediaType == RVDVR_MEDIATYPE_DVBS ? "DVB-S_KEY"
                                                                             : "DVB-T_KEY";
      break;
    default:
      record->MediaKeyName = "unknown_KEY";
  }
  char digits[24];
  // The key as decimal text, written by to_chars into a stack buffer; e.g. key 1234 gives "1234".
  record->MediaKeyValue = std::string_view(digits, std::to_chars(digits, digits + sizeof digits, tunerequest.Key).ptr - digits);
}

bool ClumoMapping::CreateMappingTable(std::uint32_t* unmatched, bool createNew, ProgressCallback callback,
                                      void* context) {
  CRVTraceFunction scope(6, kCtx, kName, textutil::Format("%u", createNew ? 1u : 0u).c_str());
  // Reset before any early return, so a run that fails before the loop reports zeros rather than
  // the previous run's counts.
  m_lastRun = LumoMappingCounts();
  if (m_pDatabase == nullptr) return false;
  std::uint32_t unmatchedCount = 0;
  if (unmatched != nullptr) *unmatched = 0;

  const std::uint32_t download = RVEPG_DownloadChannelguide(0);
  // A guide that is already current is accepted like a fresh download; any other result ends the
  // run before the map is touched.
  if (download != RVEPG_OK && download != RVEPG_INFO_CHANNELGUIDE_CURRENT) {
    const char16_t* text = RVEPG_GetEPGDLL_Err_DescriptionWSTR(download);
    TracePrint(2, kCtx, "%s() - RVEPG_DownloadChannelguide() FAILED with %s\n", kName,
               text != nullptr ? textutil::Utf16ToUtf8(text).c_str() : "");
    return false;
  }
  // When the guide does not open, only the station-database look-ups run.
  const bool guideOpen = RVEPG_CG_OpenChannelguide() != 0;

  CChannelMap map;
  const std::string path = GetMapFilePath();
  // createNew, or a map that will not open, replaces the file with an empty one, which must then
  // open.
  if (createNew || !map.Open(path.c_str())) {
    if (!map.CreateEmptyMap(path.c_str(), "lumo", "lumoid", true)) {
      TracePrint(3, kCtx, "could not create empty map\n");
      return false;
    }
    if (!map.Open(path.c_str())) {
      TracePrint(3, kCtx, "could not open map\n");
      return false;
    }
  }

  CRVChannellist list;
  if (!GetChannelList(&list)) {
    TracePrint(2, kCtx, "ClumoMapping::CreateMappingTable() Could not get ChannelList\n");
    return false;
  }
  const std::size_t total = list.Channels.size();
  std::size_t visited = 0;
  std::array<ChannelMapRecord, kBatchRecords + 1> buffer;
  auto next = list.Channels.begin();
  // The event points at the loop's local tune request, so it is valid only during OnChannel.
  const auto report = [&](const CRVTunerequest& tr, std::uint64_t key, LumoMatch match, std::uint16_t station) {
    if (m_pObserver != nullptr) m_pObserver->OnChannel({&tr, key, match, station});
  };
  while (next != list.Channels.end()) {
    buffer.fill(ChannelMapRecord());
    std::size_t n = 0;
    // A batch closes after kBatchRecords records or at the list's end; skipped channels make no
    // record, so 450 channels with 10 skipped give batches of 199, 199 and 42.
    while (n < kBatchRecords && next != list.Channels.end()) {
      const CRVChannel& channel = *next++;
      if (callback != nullptr) {
        // Percent is taken before counting the channel: with 4 channels the callback sees 0, 25,
        // 50, 75, then 100 after the loop. total is at least 1 here because the list has a
        // channel.
        const auto percent = static_cast<std::uint16_t>(visited * 100 / total);
        ++visited;
        callback(context, percent);
      }
      CRVTunerequest tr;
      m_pDatabase->GetTunerequest(channel.Key, &tr);
      // An X/26 id of 0x3000 is cleared to 0 before the look-ups and the record see it.
      if (tr.IdWstX26 == 0x3000) tr.IdWstX26 = 0;
      if (RV_IsExternalInput(tr.ServiceType)) {
        ++m_lastRun.Skipped;
        report(tr, channel.Key, LumoMatch::SkippedExternalInput, 0);
        continue;
      }
      std::uint16_t station = 0;
      std::uint32_t result = 1;
      LumoMatch match = LumoMatch::Unmatched;
      if (tr.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) {
        // Analogue channels try the station database first, then the guide by the same signal ids;
        // a zero result means found.
        result = RVEPG_GetLumoID_by_VBI_Params(tr.IdVpsCni, tr.IdWst830Fmt1, tr.IdWst830Fmt2, tr.IdWstX26,
                                               &station, RVEPG_SOURCE_STATION_DATABASE);
        if (result == 0) {
          match = LumoMatch::StationDatabase;
        } else if (guideOpen) {
          result = RVEPG_GetLumoID_by_VBI_Params(tr.IdVpsCni, tr.IdWst830Fmt1, tr.IdWst830Fmt2, tr.IdWstX26,
                                                 &station, RVEPG_SOURCE_CHANNELGUIDE);
          if (result == 0) match = LumoMatch::ChannelGuideSignal;
        }
      } else if (RV_IsDvb(tr.MediaType)) {
        result = RVEPG_GetLumoID_by_DVB_Params(tr.ONID, tr.SID, tr.TSID, &station);
        if (result == 0) {
          match = LumoMatch::StationDatabase;
        } else if (guideOpen) {
          // The guide is searched by the VPS code only, never by the triple.
          result = RVEPG_GetLumoID_by_VBI_Params(tr.IdVpsCni, 0, 0, 0, &station, RVEPG_SOURCE_CHANNELGUIDE);
          if (result == 0) match = LumoMatch::ChannelGuideSignal;
        }
      } else {
        ++m_lastRun.Skipped;
        report(tr, channel.Key, LumoMatch::SkippedMediaType, 0);
        continue;
      }
      if (result != 0) station = 0;  // a failed look-up leaves no id behind
      // The guide name look-up is the last resort and sets the match either way.
      if (station == 0 && guideOpen) {
        station = RVEPG_CG_GetLumoID_by_Stationname(textutil::Utf8ToUtf16(tr.OriginalName.str()).c_str());
        match = station != 0 ? LumoMatch::ChannelGuideName : LumoMatch::Unmatched;
      }
      if (station == 0) match = LumoMatch::Unmatched;
      TracePrint(3, kCtx, "'%s' => Lumo ID: %d\n", tr.OriginalName.c_str(), station);
      MakeMapRecord(tr, &buffer[n]);
      // The map record's id is the found station, or 0 when unmatched, replacing the tune
      // request's LumoID.
      buffer[n].Id = station;
      if (station != 0) {
        const LUMO_NORMALISED_STATION record = RVEPG_GetNormalisedStationByLumoId(station);
        // Only matched channels get the normalised station written into the database.
        m_pDatabase->SetStationIds(channel.Key, &record);
        ++m_lastRun.Matched;
      } else {
        ++unmatchedCount;
        ++m_lastRun.Unmatched;
        TracePrint(3, kCtx, "channel '%s' not found in lumo database and lumo channelguide\n",
                   tr.OriginalName.c_str());
      }
      report(tr, channel.Key, match, station);
      ++n;
    }
    // A failed batch ends the run: progress goes to 100 and the unmatched count so far is handed
    // out, but the database is not saved.
    if (!map.AddChannels(buffer.data(), n)) {
      if (callback != nullptr) callback(context, 100);
      if (unmatched != nullptr) *unmatched = unmatchedCount;
      TracePrint(2, kCtx, "%s() - could not add channels to table\n", kName);
      return false;
    }
  }
  if (callback != nullptr) callback(context, 100);
  if (unmatched != nullptr) *unmatched = unmatchedCount;
  // Checked counts every listed channel, skipped ones included.
  m_lastRun.Checked = static_cast<std::uint32_t>(total);
  TracePrint(5, kCtx, "Checked stations  : %d\n", static_cast<int>(total));
  TracePrint(5, kCtx, "Matched stations  : %d\n", static_cast<int>(total - unmatchedCount));
  TracePrint(5, kCtx, "Unmatched stations: %d\n", static_cast<int>(unmatchedCount));
  // The database is saved only after every batch reached the map.
  m_pDatabase->SaveToFile(0, nullptr);
  return true;
}
