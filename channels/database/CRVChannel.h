// The flattened view of one service (tune request joined with its locator and
// tuning space) that consumers read, and the favourites list holding such views.
#pragma once

#include "channels/database/RVChannelTypes.h"
#include "channels/database/RVText.h"

#include <cstdint>
#include <list>
#include <string>

class CRVTuningspace;
class CRVLocator;
class CRVTunerequest;

class CRVChannel {
public:
  CRVChannel() = default;
  virtual ~CRVChannel() = default;
  CRVChannel(const CRVChannel&) = default;
  virtual CRVChannel& operator=(const CRVChannel& other);
  // Every stored field is equal.
  virtual bool operator==(const CRVChannel& other) const;
  // By Key, unsigned.
  virtual bool operator<(const CRVChannel& other) const { return Key < other.Key; }

  std::int32_t Frequency = -2;
  std::uint64_t Key = RV_NO_KEY;
  RVText256 Name;
  RVText260 OriginalName;
  RVText256 ProviderName;
  std::int32_t MediaType = -2;
  std::int32_t ServiceType = -2;
  std::int32_t VideoFormat = -2;
  std::int32_t AudioFormat = -2;
  std::int32_t VideoType = -2;
  RVText260 LogoName{"default"};
  RVText260 LogoDir{"default"};
  RVText256 Language{"---"};
  std::int32_t SignalStrength = -2;
  std::uint64_t Seconds = 0;
  RVText256 LastSeenText{"---"};
  std::int64_t LastSeen = -2;
  std::int32_t HasLogicalChannelInfo = 0;
  std::int32_t VisibleService = 0;
  std::uint16_t LogicalChannelNumber = 0;
  std::uint32_t BroadcasterId = 0;
  std::uint16_t SortChannelNumber = 0;
  std::uint64_t LumoID = 0;
  std::string CombinedKey;  // 48 hexadecimal digits or empty
  std::uint64_t TuningspaceKey = RV_NO_KEY;  // the JSON keys of the three records
  std::uint64_t LocatorKey = RV_NO_KEY;
  std::uint64_t TunerequestKey = RV_NO_KEY;
};

// "%Y-%m-%d %H:%M:%S" in local time, "---" for -2 (never seen).
std::string RV_LastSeenText(std::int64_t lastSeen);

// Fills CHANNEL from the three records; -1 when any is missing.
int FillChannel(const CRVTunerequest* tunerequest, const CRVLocator* locator, const CRVTuningspace* tuningspace,
                CRVChannel* channel);

// A favourites list: channels in insertion order with the list's properties.
class CRVChannellist {
public:
  CRVChannellist() = default;
  virtual ~CRVChannellist() = default;
  CRVChannellist(const CRVChannellist&) = default;
  CRVChannellist& operator=(const CRVChannellist&) = default;

  // The list of one favourites file (format by extension). 0 with channels, 2
  // when the list is empty, negative on failure.
  int LoadFromFile(const char* fileName);
  // format 1 = JSON, other = XML; the extension of the name is replaced to
  // match; fileName null = FilePath. -13 without a name.
  int SaveToFile(int format, const char* fileName);
  // One channel per playable media file of FOLDER (and its subfolders when
  // recursive): 0 with channels, 2 when none, -1 without folder, -2 when the
  // folder cannot be read.
  int LoadFromFolder(const char* folder, int recursive);

  std::list<CRVChannel> Channels;
  RVText256 ListName;
  std::uint64_t CurrentChannelKey = RV_NO_KEY;
  std::int32_t LoadState = -2;  // -2 new, 0 from a file or the database, 1 from a folder
  std::uint64_t ListKey = RV_NO_KEY;
  RVText<4> Country;  // narrow codes of at most three characters
  RVText<4> Language;
  RVText<4> Category;
  RVText260 FilePath;
};
