// A tune request: one service on a locator (a TV or radio programme, a data
// service, an external input) with its names, identifiers and elementary streams.
#pragma once

#include "channels/database/RVChannelTypes.h"
#include "channels/database/RVText.h"

#include <array>
#include <cstdint>
#include <vector>

constexpr std::int32_t RV_STREAM_VIDEO = 1;
constexpr std::int32_t RV_STREAM_AUDIO = 2;
constexpr std::int32_t RV_STREAM_SUBTITLE = 3;
constexpr std::int32_t RV_STREAM_TELETEXT = 4;
constexpr std::int32_t RV_STREAM_OTHER = 5;

struct RV_SUBSTREAM_AUDIO {
  std::uint8_t IsStereo;
  std::uint8_t IsDual;
  std::int32_t Type;
};
struct RV_SUBSTREAM_SUBTITLE {
  std::int32_t Type;
  std::uint16_t CompositionPageId;
  std::uint16_t AncillaryPageId;
};
struct RV_SUBSTREAM_TELETEXT {
  std::uint16_t IndexPage;
  std::uint16_t SubtitlePage;
  std::uint16_t SchedulePage;
  std::uint16_t HearingImpairedPage;
};

// One elementary stream; a slot whose Category is below 1 is free.
struct RV_SUBSTREAM {
  std::int32_t Category = 0;     // RV_STREAM_*
  std::int32_t SubCategory = 0;  // category in the high 16 bits, kind in the low 16
  std::int32_t StreamId = 0;     // PID
  std::int32_t VideoId = 0;      // PID of the service's video stream
  std::uint16_t Language = 0;    // Windows language id
  std::int32_t Selection = 0;
  std::uint8_t HasSpecialInfo = 0;
  union {
    RV_SUBSTREAM_AUDIO Audio;
    RV_SUBSTREAM_SUBTITLE Subtitle;
    RV_SUBSTREAM_TELETEXT Teletext;
  };
  RV_SUBSTREAM() : Teletext{} {}  // zeroes all bytes the three parts share

  bool Used() const { return Category >= 1; }
  friend bool operator==(const RV_SUBSTREAM& a, const RV_SUBSTREAM& b);
};

// The 32 substream slots of a service. Only slots up to the last used one take
// memory; the others read as free.
class RVSubstreamSlots {
public:
  static constexpr std::size_t kSlots = 32;

  std::size_t size() const { return kSlots; }
  const RV_SUBSTREAM& operator[](std::size_t slot) const;
  // The slot for writing (grows the storage); nullptr beyond the 32 slots.
  RV_SUBSTREAM* At(std::size_t slot);
  // The first free slot, nullptr when all 32 are used.
  RV_SUBSTREAM* FirstFree();
  std::size_t UsedCount() const;
  // Slots that take memory: every slot from here on is free.
  std::size_t StoredCount() const { return m_slots.size(); }
  void Clear() { m_slots.clear(); }
  // Room for count slots without changing what is stored.
  void Reserve(std::size_t count) { m_slots.reserve(count); }
  friend bool operator==(const RVSubstreamSlots& a, const RVSubstreamSlots& b);

private:
  std::vector<RV_SUBSTREAM> m_slots;
};

struct RV_TUNEREQUEST_ANALOG {
  std::int32_t CarrierFrequency;
};
struct RV_TUNEREQUEST_ATSC {
  std::int32_t Channel;
  std::int32_t MinorChannel;
};
union RV_TUNEREQUEST_PARAMS {
  RV_TUNEREQUEST_ANALOG Analog;
  RV_TUNEREQUEST_ATSC Atsc;
};

struct _RV_CH_TUNEREQUEST {
  std::uint64_t Key = RV_NO_KEY;
  std::uint64_t LocatorKey = RV_NO_KEY;
  std::uint64_t JsonKey = RV_NO_KEY;
  std::uint64_t LumoID = 0;
  std::uint32_t BroadcasterId = 0;
  std::uint16_t IdWst830Fmt1 = 0;
  std::uint16_t IdWst830Fmt2 = 0;
  std::uint16_t IdWstX26 = 0;
  std::uint16_t IdVpsCni = 0;
  std::uint32_t IdDabEid = 0;
  std::uint32_t IdDabSid = 0;
  std::uint32_t IdDabScid = 0;
  std::uint16_t ONID = 0;
  std::uint16_t SID = 0;
  std::uint16_t TSID = 0;
  RVText256 Name;
  RVText260 OriginalName;
  RVText256 ProviderName;
  std::int32_t MediaType = RVDVR_MEDIATYPE_NOT_VALID;
  std::int32_t ServiceType = RV_NOT_SET;
  std::int32_t VideoFormat = RV_NOT_SET;  // 1 MPEG-2, 2 MPEG-4, 3 H.264
  std::int32_t AudioFormat = RV_NOT_SET;  // 1 MPEG, 2 AAC, 3 Dolby Digital, 4 DTS
  std::int32_t VideoType = RV_NOT_SET;    // 1 standard TV, 2 HDTV
  std::int32_t Active = RV_NOT_SET;       // 1 disabled, 2 enabled
  std::int32_t SignalStrength = RV_NOT_SET;
  RVText260 LogoName{"default"};
  RVText260 LogoDir{"default"};
  RVText256 Language{"---"};
  RVText256 IsoLanguage{"---"};
  std::int64_t LastSeen = -2;
  std::uint64_t Seconds = 0;
  std::int32_t HasLogicalChannelInfo = 0;
  std::int32_t VisibleService = 0;
  std::uint16_t LogicalChannelNumber = 0;
  std::uint16_t SortChannelNumber = 0;
  RVSubstreamSlots Substreams;
  RV_TUNEREQUEST_PARAMS Params{};
};

constexpr std::int32_t RV_ACTIVE_DISABLED = 1;
constexpr std::int32_t RV_ACTIVE_ENABLED = 2;
constexpr std::int32_t RV_VIDEOTYPE_SD = 1;
constexpr std::int32_t RV_VIDEOTYPE_HD = 2;

class CRVTunerequest : public _RV_CH_TUNEREQUEST {
public:
  explicit CRVTunerequest(std::int32_t mediaType = RVDVR_MEDIATYPE_NOT_VALID);
  virtual ~CRVTunerequest() = default;
  CRVTunerequest(const CRVTunerequest&) = default;
  CRVTunerequest& operator=(const CRVTunerequest&) = default;
  CRVTunerequest(CRVTunerequest&&) = default;
  CRVTunerequest& operator=(CRVTunerequest&&) = default;

  void Init(std::int32_t mediaType, int withDefaults = 1);
  int Validate();
  // Same station: by the station id, then VPS, 8/30 and X/26 ids, then the DVB triple.
  bool IsSameStation(const CRVTunerequest& other) const;
  bool IsServiceClass(std::int32_t serviceClass) const { return RV_IsServiceClass(ServiceType, serviceClass); }

  std::int32_t Valid = 0;
  std::int64_t ValidatedAt = -2;
  std::uint32_t Magic = 0xFFFFFFFF;
};
