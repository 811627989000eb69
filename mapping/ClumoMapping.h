// Matches the channel database's TV channels to the guide's station ids through
// the service library, writes the ids into the database and keeps the result in
// lumo_Channelmap.xml. Runs on the caller's thread.
#pragma once

#include "channels/database/CRVChannelDatabase.h"
#include "mapping/ChannelMapRecord.h"

#include <cstdint>
#include <string>

// What the filter hands to GetChannellist.
struct ClumoChannelFilter {
  std::int32_t MediaType = RVDVR_MEDIATYPE_NOT_SET;
  std::uint64_t TuningspaceKey = RV_NO_KEY;
  std::int32_t ServiceClass = 1;
  std::int32_t Active = -1;
};

// Which look-up found a channel's station, or why it was not looked up.
enum class LumoMatch {
  StationDatabase,     // signal ids in the service's station database
  ChannelGuideSignal,  // signal ids in the downloaded guide
  ChannelGuideName,    // the station name in the guide
  Unmatched,
  SkippedExternalInput,
  SkippedMediaType,    // not analogue, DVB-C, DVB-S or DVB-T (or no tune request)
};
// The word reports use: "station-database", "guide-signal", "guide-name",
// "unmatched", "skipped-input", "skipped-media".
const char* LumoMatchName(LumoMatch match);

struct LumoMappingEvent {
  const CRVTunerequest* Tunerequest = nullptr;  // as read before the run changed it
  std::uint64_t Key = 0;
  LumoMatch Match = LumoMatch::Unmatched;
  std::uint16_t StationId = 0;
};

// Told about every channel of a run, in list order.
class ILumoMappingObserver {
public:
  virtual ~ILumoMappingObserver() = default;
  virtual void OnChannel(const LumoMappingEvent& event) = 0;
};

using ProgressCallback = void (*)(void* context, std::uint16_t percent);

// Counted separately: the trace's summary counts skipped channels as matched.
struct LumoMappingCounts {
  std::uint32_t Checked = 0;
  std::uint32_t Matched = 0;
  std::uint32_t Unmatched = 0;
  std::uint32_t Skipped = 0;
};

class ClumoMapping {
public:
  explicit ClumoMapping(CRVChannelDatabase* database);
  virtual ~ClumoMapping() = default;
  ClumoMapping(const ClumoMapping&) = delete;
  ClumoMapping& operator=(const ClumoMapping&) = delete;

  virtual bool Init();
  bool GetChannelList(CRVChannellist* list);
  std::string GetMapFilePath() const;
  bool MapFileExists() const;
  static void MakeMapRecord(const CRVTunerequest& tunerequest, ChannelMapRecord* record);
  bool CreateMappingTable(std::uint32_t* unmatched, bool createNew, ProgressCallback callback, void* context);

  void SetObserver(ILumoMappingObserver* observer) { m_pObserver = observer; }
  const LumoMappingCounts& LastRunCounts() const { return m_lastRun; }

  static constexpr std::size_t kBatchRecords = 199;

private:
  CRVChannelDatabase* m_pDatabase;
  ClumoChannelFilter ChannelFilter;
  ILumoMappingObserver* m_pObserver = nullptr;
  LumoMappingCounts m_lastRun;
};
