// Small databases built by hand for the store and format tests.
#pragma once

#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/LocatorEnums.h"

#include <string>

namespace storetest {

// Adds a tuning space of the given type under the given key and returns the stored key, or
// RV_NO_KEY if the add is refused. The orbital position is set only on DVB-S, and ATSC gets its
// four parameters zeroed.
inline std::uint64_t AddSpace(CRVChannelDatabase& db, std::int32_t type, std::uint64_t key, int position = 192) {
  CRVTuningspace ts(type);
  ts.Key = key;
  if (type == RVDVR_MEDIATYPE_DVBS) ts.DvbS.OrbitalPosition = position;
  if (type == RVDVR_MEDIATYPE_ATSC) ts.Atsc = {0, 0, 0, 0};
  std::uint64_t out = 0;
  return db.AddTuningspace(&ts, &out) == 0 ? out : RV_NO_KEY;
}

// All seven parameter slots are cleared first, then slot 0 takes the frequency and SetTSID takes
// the TSID. DVB-S gets fixed polarisation, modulation, delivery system and a symbol rate of 27500,
// and DVB-T a bandwidth of 8. Returns the stored key or RV_NO_KEY.
inline std::uint64_t AddLoc(CRVChannelDatabase& db, std::int32_t type, std::uint64_t key, std::uint64_t space,
                            std::int32_t frequency = 11494000, std::int32_t tsid = 1101) {
  CRVLocator loc(type);
  loc.Key = key;
  loc.TuningspaceKey = space;
  for (int i = 0; i < 7; ++i) loc.Params.Slots[i] = 0;
  loc.Params.Slots[0] = frequency;
  loc.SetTSID(tsid);
  if (type == RVDVR_MEDIATYPE_DVBS) {
    loc.Params.DvbS.Polarisation = RV_POLARISATION_HORIZONTAL;
    loc.Params.DvbS.Modulation = RV_MODULATION_8PSK;
    loc.Params.DvbS.DeliverySystem = RV_DELIVERY_DVBS2;
    loc.Params.DvbS.SymbolRate = 27500;
  }
  if (type == RVDVR_MEDIATYPE_DVBT) loc.Params.DvbT.Bandwidth = 8;
  std::uint64_t out = 0;
  return db.AddLocator(&loc, &out) == 0 ? out : RV_NO_KEY;
}

// Builds, without storing it, an enabled service with signal strength 90 and with Name and
// OriginalName both set. Only DVB media get the ONID 1, SID, TSID 1101 triple; analogue TV gets a
// carrier of 471250 and ATSC the pair {7, 1}.
inline CRVTunerequest Service(std::int32_t type, std::uint64_t key, std::uint64_t locator, const std::string& name,
                              std::int32_t serviceType = RV_SERVICE_TV_FTA, std::uint16_t sid = 1) {
  CRVTunerequest t(type);
  t.Key = key;
  t.LocatorKey = locator;
  t.Name = name;
  t.OriginalName = name;
  t.ServiceType = serviceType;
  t.Active = RV_ACTIVE_ENABLED;
  t.SignalStrength = 90;
  if (RV_IsDvb(type)) {
    t.ONID = 1;
    t.SID = sid;
    t.TSID = 1101;
  }
  if (type == RVDVR_MEDIATYPE_TV_ANALOG) t.Params.Analog.CarrierFrequency = 471250;
  if (type == RVDVR_MEDIATYPE_ATSC) t.Params.Atsc = {7, 1};
  return t;
}

// Takes the record by value, so the caller's copy is not changed when a key is made. Returns the
// stored key or RV_NO_KEY.
inline std::uint64_t AddService(CRVChannelDatabase& db, CRVTunerequest t) {
  std::uint64_t out = 0;
  return db.AddTunerequest(&t, &out) == 0 ? out : RV_NO_KEY;
}

} // namespace storetest
