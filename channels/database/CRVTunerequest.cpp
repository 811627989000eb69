/*
 * Substreams compare field by field and then through the one union view their category uses.
 * RVSubstreamSlots stores only the slots up to the highest one written and answers reads beyond
 * that with a shared free slot, so slot lists compare over all 32 positions. Init resets the base
 * record, Validate checks the fields per media type before stamping Valid, ValidatedAt and Magic,
 * and IsSameStation matches two services by the first identifier they share.
 */
#include "channels/database/CRVTunerequest.h"

#include "channels/database/ChannelKeys.h"
#include "channels/database/CRVTuningspace.h"

#include <cstring>
#include <ctime>

bool operator==(const RV_SUBSTREAM& a, const RV_SUBSTREAM& b) {
  if (a.Category != b.Category || a.SubCategory != b.SubCategory || a.StreamId != b.StreamId ||
      a.VideoId != b.VideoId || a.Language != b.Language || a.Selection != b.Selection ||
      a.HasSpecialInfo != b.HasSpecialInfo) {
    return false;
  }
  // The category parts share their storage: compare the one the category uses.
  switch (a.Category) {
    case RV_STREAM_AUDIO:
      return a.Audio.IsStereo == b.Audio.IsStereo && a.Audio.IsDual == b.Audio.IsDual && a.Audio.Type == b.Audio.Type;
    case RV_STREAM_SUBTITLE:
      return a.Subtitle.Type == b.Subtitle.Type && a.Subtitle.CompositionPageId == b.Subtitle.CompositionPageId &&
             a.Subtitle.AncillaryPageId == b.Subtitle.AncillaryPageId;
    default:
      return a.Teletext.IndexPage == b.Teletext.IndexPage && a.Teletext.SubtitlePage == b.Teletext.SubtitlePage &&
             a.Teletext.SchedulePage == b.Teletext.SchedulePage &&
             a.Teletext.HearingImpairedPage == b.Teletext.HearingImpairedPage;
  }
}

namespace {
// Default-constructed, so Category 0 and free; returned by reference for every slot that is not
// stored.
const RV_SUBSTREAM kFreeSlot{};
}

const RV_SUBSTREAM& RVSubstreamSlots::operator[](std::size_t slot) const {
  return slot < m_slots.size() ? m_slots[slot] : kFreeSlot;
}

RV_SUBSTREAM* RVSubstreamSlots::At(std::size_t slot) {
  if (slot >= kSlots) return nullptr;
  // Writing slot 5 into an empty list stores six slots, the first five free; slot 32 and above
  // give nullptr.
  if (slot >= m_slots.size()) m_slots.resize(slot + 1);
  return &m_slots[slot];
}

RV_SUBSTREAM* RVSubstreamSlots::FirstFree() {
  // A stored slot freed earlier is reused before the storage grows; with 32 stored slots all used,
  // At(32) gives nullptr.
  for (RV_SUBSTREAM& s : m_slots) {
    if (!s.Used()) return &s;
  }
  return At(m_slots.size());
}

std::size_t RVSubstreamSlots::UsedCount() const {
  std::size_t n = 0;
  // Only stored slots are counted, since every unstored one reads as free.
  for (const RV_SUBSTREAM& s : m_slots) n += s.Used() ? 1 : 0;
  return n;
}

bool operator==(const RVSubstreamSlots& a, const RVSubstreamSlots& b) {
  // Positions past either list's storage read as kFreeSlot, so trailing stored default slots do
  // not make two lists differ.
  for (std::size_t i = 0; i < RVSubstreamSlots::kSlots; ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

CRVTunerequest::CRVTunerequest(std::int32_t mediaType) { Init(mediaType, 1); }

void CRVTunerequest::Init(std::int32_t mediaType, int /*withDefaults*/) {
  // Only the base part is reset here; Valid, ValidatedAt and Magic belong to this class and are
  // reset below.
  static_cast<_RV_CH_TUNEREQUEST&>(*this) = _RV_CH_TUNEREQUEST{};
  MediaType = mediaType;
  if (mediaType == RVDVR_MEDIATYPE_TV_ANALOG) {
    Params.Analog.CarrierFrequency = RV_NOT_SET;
  } else if (mediaType == RVDVR_MEDIATYPE_ATSC) {
    // Channel and MinorChannel both start not set; other media types keep zeroed Params.
    Params.Atsc = {RV_NOT_SET, RV_NOT_SET};
  }
  Valid = 0;
  ValidatedAt = -2;
  Magic = 0xFFFFFFFF;
}

int CRVTunerequest::Validate() {
  if (Key == RV_NO_KEY || LocatorKey == RV_NO_KEY) return 0;
  // Any of these fields below -1 fails, as does an empty Name; the media type must then lie
  // between analog TV and streaming.
  if (ServiceType < -1 || MediaType < -1 || Active < -1 || SignalStrength < -1 || Name.empty()) return 0;
  if (MediaType < RVDVR_MEDIATYPE_TV_ANALOG || MediaType > RVDVR_MEDIATYPE_STREAMING) return 0;
  switch (MediaType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
      if (Params.Analog.CarrierFrequency < -1) return 0;
      break;
    case RVDVR_MEDIATYPE_ATSC:
      if (Params.Atsc.Channel < -1 || Params.Atsc.MinorChannel < -1) return 0;
      break;
    case RVDVR_MEDIATYPE_DVBC:
    case RVDVR_MEDIATYPE_DVBS:
    case RVDVR_MEDIATYPE_DVBT:
      // The three DVB systems need HasDvbTriple to accept ONID, SID and TSID; other types in range
      // need no further check.
      if (!HasDvbTriple(ONID, SID, TSID)) return 0;
      break;
    default:
      break;
  }
  Valid = 1;
  ValidatedAt = static_cast<std::int64_t>(std::time(nullptr));
  Magic = RV_RECORD_MAGIC;
  return 1;
}

bool CRVTunerequest::IsSameStation(const CRVTunerequest& other) const {
  // Zero means an identifier is absent, and testing only this side suffices because equal values
  // are then both nonzero; the first matching identifier decides, and the DVB triple comes last
  // and must pass HasDvbTriple here.
  if (LumoID != 0 && LumoID == other.LumoID) return true;
  if (IdVpsCni != 0 && IdVpsCni == other.IdVpsCni) return true;
  if (IdWst830Fmt1 != 0 && IdWst830Fmt1 == other.IdWst830Fmt1) return true;
  if (IdWst830Fmt2 != 0 && IdWst830Fmt2 == other.IdWst830Fmt2) return true;
  if (IdWstX26 != 0 && IdWstX26 == other.IdWstX26) return true;
  return HasDvbTriple(ONID, SID, TSID) && ONID == other.ONID && SID == other.SID && TSID == other.TSID;
}
