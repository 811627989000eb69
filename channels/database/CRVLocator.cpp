/*
 * Init clears a locator to the defaults of its system type, and Validate checks that the
 * parameters that type needs are filled in before stamping Valid, ValidatedAt and Magic. The
 * frequency and TSID accessors go through the shared Slots array of the parameter union. Slot 0 is
 * CarrierFrequency in every per-system view, and slot 1 is TSID in the ATSC, DVB-C, DVB-S and
 * DVB-T views, which is why the accessors test only a range of system types. These ranges depend
 * on the order of the media type constants.
 */
#include "channels/database/CRVLocator.h"

#include "channels/database/CRVTuningspace.h"
#include "channels/database/LocatorEnums.h"

#include <ctime>

namespace {

bool HasCarrier(std::int32_t type) { return type >= RVDVR_MEDIATYPE_TV_ANALOG && type <= RVDVR_MEDIATYPE_DVBT; }
bool HasTsid(std::int32_t type) { return type >= RVDVR_MEDIATYPE_ATSC && type <= RVDVR_MEDIATYPE_DVBT; }

// How many slots a system type uses.
int SlotCount(std::int32_t type) {
  // The count is the number of 32-bit members in that system's view, with the DAB channel sharing
  // the second slot, so Init marks exactly those slots as not set; unknown types mark none.
  switch (type) {
    case RVDVR_MEDIATYPE_TV_ANALOG: return 2;
    case RVDVR_MEDIATYPE_DAB_TDMB: return 2;
    case RVDVR_MEDIATYPE_ATSC: return 5;
    case RVDVR_MEDIATYPE_DVBC: return 4;
    case RVDVR_MEDIATYPE_DVBS: return 7;
    case RVDVR_MEDIATYPE_DVBT: return 3;
    default: return 0;
  }
}

// A value passes when it is -1 or larger; only values below -1 fail.
bool AllSet(std::initializer_list<std::int32_t> values) {
  for (std::int32_t v : values) {
    if (v < -1) return false;
  }
  return true;
}

} // namespace

CRVLocator::CRVLocator(std::int32_t systemType) { Init(systemType, 1); }

void CRVLocator::Init(std::int32_t systemType, int /*withDefaults*/) {
  Key = RV_NO_KEY;
  TuningspaceKey = RV_NO_KEY;
  JsonKey = RV_NO_KEY;
  Name.clear();
  SystemType = systemType;
  // Value-initialising the union zeroes all seven slots before the per-type marks.
  Params = {};
  for (int i = 0; i < SlotCount(systemType); ++i) Params.Slots[i] = RV_NOT_SET;
  if (systemType == RVDVR_MEDIATYPE_TV_ANALOG) {
    Params.Analog.CountryCode = 49;
  } else if (systemType == RVDVR_MEDIATYPE_DAB_TDMB) {
    // DAB slot 1 holds the 16-bit Channel, so the not-set mark the loop wrote there is cleared
    // back to zero.
    Params.Slots[1] = 0;
    Params.Dab.Channel = 0;
  }
  Valid = 0;
  ValidatedAt = -2;
  Magic = 0xFFFFFFFF;
}

int CRVLocator::Validate() {
  // Without its own key and its tuning space key a locator never validates; every failed check
  // returns 0 and leaves Valid, ValidatedAt and Magic as they were.
  if (Key == RV_NO_KEY || TuningspaceKey == RV_NO_KEY) return 0;
  bool ok = false;
  switch (SystemType) {
    case RVDVR_MEDIATYPE_TV_ANALOG:
      ok = AllSet({Params.Analog.CarrierFrequency});
      break;
    case RVDVR_MEDIATYPE_DAB_TDMB:
      ok = AllSet({Params.Dab.CarrierFrequency});
      break;
    case RVDVR_MEDIATYPE_ATSC: {
      const RV_LOCATOR_ATSC& p = Params.Atsc;
      ok = AllSet({p.CarrierFrequency, p.TSID, p.PhysicalChannel, p.SymbolRate, p.InnerFECRate});
      break;
    }
    case RVDVR_MEDIATYPE_DVBC:
      ok = AllSet({Params.DvbC.CarrierFrequency, Params.DvbC.TSID, Params.DvbC.SymbolRate});
      break;
    case RVDVR_MEDIATYPE_DVBS: {
      const RV_LOCATOR_DVBS& p = Params.DvbS;
      ok = AllSet({p.CarrierFrequency, p.TSID, p.SymbolRate, p.Polarisation, p.Modulation});
      break;
    }
    case RVDVR_MEDIATYPE_DVBT:
      ok = AllSet({Params.DvbT.Bandwidth, Params.DvbT.TSID, Params.DvbT.CarrierFrequency});
      break;
    default:
      return 0;
  }
  if (!ok) return 0;
  // Example: DeliverySystem -1 with 8PSK becomes DVB-S2 with 8PSK, while any other modulation
  // value is replaced by QPSK with DVB-S.
  if (SystemType == RVDVR_MEDIATYPE_DVBS && (Params.DvbS.DeliverySystem == -1 || Params.DvbS.DeliverySystem == -2)) {
    // An older scan left the system open: 8VSB and 8PSK need the second generation.
    RV_LOCATOR_DVBS& p = Params.DvbS;
    if (p.Modulation != RV_MODULATION_8VSB && p.Modulation != RV_MODULATION_8PSK) {
      p.Modulation = RV_MODULATION_QPSK;
      p.DeliverySystem = RV_DELIVERY_DVBS;
    } else {
      p.Modulation = RV_MODULATION_8PSK;
      p.DeliverySystem = RV_DELIVERY_DVBS2;
    }
  }
  Valid = 1;
  // Seconds since the epoch from the system clock.
  ValidatedAt = static_cast<std::int64_t>(std::time(nullptr));
  Magic = RV_RECORD_MAGIC;
  return 1;
}

std::int32_t CRVLocator::GetFrequency() const {
  return HasCarrier(SystemType) ? Params.Slots[0] : 0;
}

void CRVLocator::SetFrequency(std::int32_t kHz) {
  if (HasCarrier(SystemType)) Params.Slots[0] = kHz;
}

std::int32_t CRVLocator::GetTSID() const { return HasTsid(SystemType) ? Params.Slots[1] : 0; }

void CRVLocator::SetTSID(std::int32_t tsid) {
  if (HasTsid(SystemType)) Params.Slots[1] = tsid;
}
