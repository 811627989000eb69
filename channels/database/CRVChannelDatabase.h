// The channel store: tuning spaces, locators and tune requests in three maps
// ordered by key, kept consistent between the levels, loaded from and saved to
// one file (the format follows the file name's extension).
#pragma once

#include "channels/database/CRVChannel.h"
#include "channels/database/CRVChannelParser.h"
#include "channels/database/CRVLocator.h"
#include "channels/database/CRVTunerequest.h"
#include "channels/database/CRVTuningspace.h"
#include "channels/database/RVChannelTypes.h"
#include "channels/database/RVText.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

struct LUMO_NORMALISED_STATION;

// What a merge took over, per level.
struct RVMergeReport {
  struct Counts {
    std::size_t added = 0, updated = 0, unchanged = 0, refused = 0;
  };
  Counts tuningspaces, locators, tunerequests;
};

// Called now and then during long work with what is done of the total.
using RVProgress = std::function<void(std::size_t done, std::size_t total)>;

// The three records of one service, parents first.
struct RV_TUNEREQUEST_RECORDS {
  CRVTuningspace Tuningspace;
  CRVLocator Locator;
  CRVTunerequest Tunerequest;
};

class CRVChannelDatabase {
public:
  CRVChannelDatabase() = default;
  // Saves (XML, beside FileName) when a tune request changed since the last save.
  ~CRVChannelDatabase();
  CRVChannelDatabase(const CRVChannelDatabase&) = default;
  CRVChannelDatabase& operator=(const CRVChannelDatabase&) = default;

  std::int32_t Modified = 0;
  RVText260 FileName;
  std::map<std::uint64_t, CRVTuningspace> Tuningspaces;
  std::map<std::uint64_t, CRVLocator> Locators;
  std::map<std::uint64_t, CRVTunerequest> Tunerequests;

  // Files. checkStationIds 1 repairs station ids after the load (CheckStationIds,
  // MapStations), saves as XML when anything was repaired, and writes the
  // station table into the trace log.
  int LoadFromFile(const char* fileName, int checkStationIds);
  // format 1 = JSON, other = XML; the extension of the name is replaced to match.
  // fileName null = FileName.
  int SaveToFile(int format, const char* fileName);
  // Fills the JSON keys of every record that has a key format.
  void UpdateKeysForPelo();
  // What the last LoadFromFile met (counts, refused records, where a file broke).
  const RVLoadReport& GetLoadReport() const { return m_loadReport; }

  // Records. A record without key gets one made from its name (the next free one
  // when that is taken); a record with the key of a stored one replaces it.
  int AddTuningspace(CRVTuningspace* record, std::uint64_t* outKey);
  int AddLocator(CRVLocator* record, std::uint64_t* outKey);
  int AddTunerequest(CRVTunerequest* record, std::uint64_t* outKey);
  // The same, taking the record over instead of copying it: it is left moved
  // from when added, as it was (with its key made) when refused.
  int AddTuningspace(CRVTuningspace&& record, std::uint64_t* outKey);
  int AddLocator(CRVLocator&& record, std::uint64_t* outKey);
  int AddTunerequest(CRVTunerequest&& record, std::uint64_t* outKey);
  int GetTuningspace(std::uint64_t key, CRVTuningspace* out) const;
  int GetLocator(std::uint64_t key, CRVLocator* out) const;
  int GetTunerequest(std::uint64_t key, CRVTunerequest* out) const;
  int UpdateTuningspace(std::uint64_t key, CRVTuningspace* record);
  int UpdateLocator(std::uint64_t key, CRVLocator* record);
  int UpdateTunerequest(std::uint64_t key, CRVTunerequest* record);
  // Removing the last child removes its parent too.
  int RemoveTunerequest(std::uint64_t key);
  int RemoveLocator(std::uint64_t key, int withChildren, int force);
  int RemoveTuningspace(std::uint64_t key, int withChildren, int force);
  int GetRecordsOfTunerequest(std::uint64_t key, RV_TUNEREQUEST_RECORDS* out) const;

  // Per-field changes of a stored tune request (get, change, UpdateTunerequest).
  int SetTunerequestName(std::uint64_t key, const char* name);
  int SetTunerequestServiceType(std::uint64_t key, std::int32_t serviceType);
  int GetTunerequestServiceType(std::uint64_t key) const;  // -2 for an unknown key
  int SetTunerequestLanguage(std::uint64_t key, const char* languageName, const char* isoCode);
  int SetTunerequestLastSeen(std::uint64_t key, std::int64_t lastSeen);
  int SetTunerequestLogicalChannelNumber(std::uint64_t key, std::uint16_t number);
  int SetTunerequestSortChannelNumber(std::uint64_t key, std::uint16_t number);
  int SetTunerequestBroadcasterId(std::uint64_t key, std::uint32_t broadcasterId);
  int SetTunerequestActive(std::uint64_t key, std::int32_t active);
  int SetTunerequestSignalStrength(std::uint64_t key, std::int32_t signalStrength);

  // Queries. mediaType, active > 0 and serviceClass >= 1 filter; tuningspaceKey
  // RV_NO_KEY takes every tuning space; `reserved` is not used.
  int GetChannellist(CRVChannellist* list, std::int32_t mediaType, std::int32_t reserved,
                     std::uint64_t tuningspaceKey, std::int32_t serviceClass, std::int32_t active,
                     int excludeUnclassified, int append) const;
  int GetChannel(std::uint64_t key, CRVChannel* channel) const;
  int GetExternalInputs(CRVChannellist* list) const;
  // Takes the station id, the teletext/VPS ids and (where the service has none of
  // its own) the DVB triple of the service's 40-byte station record.
  int SetStationIds(std::uint64_t key, const LUMO_NORMALISED_STATION* stationIds);

  // Maintenance. Find results: 3 none, 4 same station/transmission found (the
  // last one in key order), 5 identical found (the first one); -1 no record.
  // mode 1: an identical record counts only under the same parent.
  int FindTuningspace(const CRVTuningspace* record, std::uint64_t* outKey) const;
  int FindLocator(const CRVLocator* record, int mode, std::uint64_t* outKey) const;
  int FindTunerequest(const CRVTunerequest* record, int mode, std::uint64_t* outKey,
                      std::uint32_t* outBroadcasterId) const;
  // Takes over what OTHER adds or changes; compares against this database as it
  // was before. report and progress may be null.
  int Merge(const CRVChannelDatabase* other, const char* country, int updateBroadcasterIds,
            RVMergeReport* report = nullptr, const RVProgress* progress = nullptr);
  // Removes services last seen before firstDate (seconds since 1970) and the
  // locators and tuning spaces left empty. removed may be null.
  int CleanUp(std::int64_t firstDate, std::size_t* removed = nullptr);
  // Everything except the external inputs.
  void RemoveAll();
  void RemoveSystemType(std::int32_t systemType);
  int UpdateStreamType();
  int UpdateBroadcasterIds(const char* country, int onlyMissing);
  int UpdateChannelNumbers(const char* country);
  // 1 on success: LIST holds TV, radio and data services in the country's order,
  // each with its SortChannelNumber.
  int GetSortedChannellist(CRVChannellist* list, const char* country) const;
  int UpdateTunerequests_ChannelNumber(const CRVChannellist* list);
  // 0 when something was repaired, 5 when nothing was.
  int CheckStationIds();
  // Shares station ids between services of the same station; 0 when a service
  // changed, 5 when none did. Finds the pairs through an index of the ids.
  int MapStations();
  // The plain comparison of every ordered pair; the reference for MapStations.
  int MapStationsPlain();
  void WriteStationLog() const;
  // The lines WriteStationLog writes, for tools.
  std::vector<std::string> StationTableLines() const;
  std::uint32_t LookupBroadcasterId(const CRVTunerequest* tunerequest, const char* country) const;

private:
  RVLoadReport m_loadReport;
  // A file whose load left records out (-10): before anything is saved over it,
  // its content is kept under a ".damaged" name.
  std::string m_keepBeforeSave;
  template <typename Fn>
  int ChangeTunerequest(std::uint64_t key, Fn change);
  template <typename Predicate>
  std::size_t RemoveTunerequestsWhere(Predicate predicate);
  void RemoveEmptyParents(const std::unordered_set<std::uint64_t>& touchedLocators);
};
