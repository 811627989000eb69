// What consumers ask the store: channel lists, single channels, station ids,
// and the per-field changes of a tune request.
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/ChannelKeys.h"
#include "epgservice/RedIviRe.h"
#include "support/trace/RVTrace.h"

namespace {

// The service-type part of the channel-list filter.
bool PassesServiceClass(std::int32_t serviceType, std::int32_t serviceClass, int excludeUnclassified) {
  // An external input is tested as RV_SERVICE_TV_FTA. An exact class match passes; the TV class
  // also accepts types 2 and 3, the radio class types 5 and 6; and with excludeUnclassified 0,
  // types -1, 0 and 10 pass for any class.
  const std::int32_t type = RV_IsExternalInput(serviceType) ? RV_SERVICE_TV_FTA : serviceType;
  if (type == serviceClass) return true;
  if (serviceClass == RV_CLASS_TV && (type == 2 || type == 3)) return true;
  if (serviceClass == RV_CLASS_RADIO && (type == 5 || type == 6)) return true;
  if (excludeUnclassified == 0 && (type == -1 || type == 0 || type == 10)) return true;
  return false;
}

} // namespace

template <typename Fn>
int CRVChannelDatabase::ChangeTunerequest(std::uint64_t key, Fn change) {
  // Each setter reads a copy, changes it and writes it back through UpdateTunerequest; an unknown
  // key returns GetTunerequest's error and nothing changes.
  CRVTunerequest record;
  const int hr = GetTunerequest(key, &record);
  if (hr != RVCH_OK) return hr;
  change(record);
  return UpdateTunerequest(key, &record);
}

int CRVChannelDatabase::SetTunerequestName(std::uint64_t key, const char* name) {
  if (name == nullptr) return RVCH_E_ARGUMENT;
  return ChangeTunerequest(key, [&](CRVTunerequest& t) { t.Name = name; });
}

int CRVChannelDatabase::SetTunerequestServiceType(std::uint64_t key, std::int32_t serviceType) {
  return ChangeTunerequest(key, [&](CRVTunerequest& t) { t.ServiceType = serviceType; });
}

int CRVChannelDatabase::GetTunerequestServiceType(std::uint64_t key) const {
  const auto it = Tunerequests.find(key);
  // An unknown key yields RV_NOT_SET, which cannot be told apart from a stored ServiceType of the
  // same value.
  return it == Tunerequests.end() ? RV_NOT_SET : it->second.ServiceType;
}

int CRVChannelDatabase::SetTunerequestLanguage(std::uint64_t key, const char* languageName, const char* isoCode) {
  if (languageName == nullptr || isoCode == nullptr) return RVCH_E_ARGUMENT;
  return ChangeTunerequest(key, [&](CRVTunerequest& t) {
    t.Language = languageName;
    t.IsoLanguage = isoCode;
  });
}

int CRVChannelDatabase::SetTunerequestLastSeen(std::uint64_t key, std::int64_t lastSeen) {
  return ChangeTunerequest(key, [&](CRVTunerequest& t) { t.LastSeen = lastSeen; });
}

int CRVChannelDatabase::SetTunerequestLogicalChannelNumber(std::uint64_t key, std::uint16_t number) {
  // Setting the number also sets HasLogicalChannelInfo to 1.
  return ChangeTunerequest(key, [&](CRVTunerequest& t) {
    t.LogicalChannelNumber = number;
    t.HasLogicalChannelInfo = 1;
  });
}

int CRVChannelDatabase::SetTunerequestSortChannelNumber(std::uint64_t key, std::uint16_t number) {
  return ChangeTunerequest(key, [&](CRVTunerequest& t) { t.SortChannelNumber = number; });
}

int CRVChannelDatabase::SetTunerequestBroadcasterId(std::uint64_t key, std::uint32_t broadcasterId) {
  return ChangeTunerequest(key, [&](CRVTunerequest& t) { t.BroadcasterId = broadcasterId; });
}

int CRVChannelDatabase::SetTunerequestActive(std::uint64_t key, std::int32_t active) {
  return ChangeTunerequest(key, [&](CRVTunerequest& t) { t.Active = active; });
}

int CRVChannelDatabase::SetTunerequestSignalStrength(std::uint64_t key, std::int32_t signalStrength) {
  return ChangeTunerequest(key, [&](CRVTunerequest& t) { t.SignalStrength = signalStrength; });
}

int CRVChannelDatabase::GetChannellist(CRVChannellist* list, std::int32_t mediaType, std::int32_t /*reserved*/,
                                       std::uint64_t tuningspaceKey, std::int32_t serviceClass, std::int32_t active,
                                       int excludeUnclassified, int append) const {
  // Each filter applies only when set: mediaType above 0, active above 0, serviceClass of 1 or
  // more, and tuningspaceKey other than RV_NO_KEY, matched through the service's locator. Services
  // whose chain GetChannel cannot complete are skipped.
  if (list == nullptr) return RVCH_E_ARGUMENT;
  if (append == 0) list->Channels.clear();
  for (const auto& [key, t] : Tunerequests) {
    if (mediaType > 0 && t.MediaType != mediaType) continue;
    if (active > 0 && t.Active != active) continue;
    if (serviceClass >= 1 && !PassesServiceClass(t.ServiceType, serviceClass, excludeUnclassified)) continue;
    if (tuningspaceKey != RV_NO_KEY) {
      const auto loc = Locators.find(t.LocatorKey);
      if (loc == Locators.end() || loc->second.TuningspaceKey != tuningspaceKey) continue;
    }
    CRVChannel channel;
    if (GetChannel(key, &channel) == RVCH_OK) list->Channels.push_back(std::move(channel));
  }
  list->LoadState = 0;
  // The emptiness test is on the whole list, so in append mode with earlier entries the result is
  // RVCH_OK even when nothing was added.
  return list->Channels.empty() ? RVCH_EMPTY : RVCH_OK;
}

// The service, its locator and its tuning space must all be stored; a break anywhere in that chain
// gives RVCH_E_NOT_FOUND.
int CRVChannelDatabase::GetChannel(std::uint64_t key, CRVChannel* channel) const {
  if (key == RV_NO_KEY) return RVCH_E_NO_KEY;
  if (channel == nullptr) return RVCH_E_ARGUMENT;
  const auto t = Tunerequests.find(key);
  if (t == Tunerequests.end()) return RVCH_E_NOT_FOUND;
  const auto loc = Locators.find(t->second.LocatorKey);
  if (loc == Locators.end()) return RVCH_E_NOT_FOUND;
  const auto ts = Tuningspaces.find(loc->second.TuningspaceKey);
  if (ts == Tuningspaces.end()) return RVCH_E_NOT_FOUND;
  return FillChannel(&t->second, &loc->second, &ts->second, channel);
}

int CRVChannelDatabase::GetExternalInputs(CRVChannellist* list) const {
  CRVTraceFunction scope(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::GetExternalInputs");
  if (list == nullptr) {
    TracePrint(2, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::GetExternalInputs() hr = 0x%08X - FAIL\n", 0xFFFFFFFFu);
    return RVCH_E_ARGUMENT;
  }
  list->Channels.clear();
  for (const auto& [key, t] : Tunerequests) {
    if (!RV_IsExternalInput(t.ServiceType)) continue;
    CRVChannel channel;
    if (GetChannel(key, &channel) == RVCH_OK) list->Channels.push_back(std::move(channel));
  }
  list->LoadState = 0;
  const int hr = list->Channels.empty() ? RVCH_EMPTY : RVCH_OK;
  TracePrint(6, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::GetExternalInputs() hr = 0x%08X - success\n",
             static_cast<unsigned>(hr));
  return hr;
}

int CRVChannelDatabase::SetStationIds(std::uint64_t key, const LUMO_NORMALISED_STATION* ids) {
  // Zero in a field means no value, so the stored id is kept. The triple is taken over by an
  // analog service, or by one that has none yet.
  if (ids == nullptr) return RVCH_E_ARGUMENT;
  CRVTunerequest t;
  const int hr = GetTunerequest(key, &t);
  if (hr != RVCH_OK) return hr;

  if (ids->qwLumoId != 0) t.LumoID = ids->qwLumoId;
  if (ids->wWst830Fmt1 != 0) t.IdWst830Fmt1 = ids->wWst830Fmt1;
  if (ids->wWst830Fmt2 != 0) t.IdWst830Fmt2 = ids->wWst830Fmt2;
  // 0x3000 is a placeholder some broadcasters send, not a station's id.
  if (ids->wWstX26 != 0 && ids->wWstX26 != 0x3000) t.IdWstX26 = ids->wWstX26;
  if (ids->wVpsCni != 0) t.IdVpsCni = ids->wVpsCni;

  // Arguments are passed in the order ONID, SID, TSID, for both the incoming ids and the stored
  // ones.
  if (HasDvbTriple(ids->wOnid, ids->wSid, ids->wTsid)) {
    const bool ownTriple = HasDvbTriple(t.ONID, t.SID, t.TSID);
    if (ownTriple && (t.ONID != ids->wOnid || t.SID != ids->wSid || t.TSID != ids->wTsid)) {
      TracePrint(3, RVDEBUG_CTX_CHANNELDB,
                 "SetStationIds() overwrites ONID/SID/TSID for %-12s (%5d/%5d/%5d) -> (%5d/%5d/%5d)\n", t.Name.c_str(),
                 t.ONID, t.SID, t.TSID, ids->wOnid, ids->wSid, ids->wTsid);
    }
    // A digital service keeps the triple it was tuned with.
    if (!ownTriple || t.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) {
      t.ONID = ids->wOnid;
      t.SID = ids->wSid;
      t.TSID = ids->wTsid;
    }
  }
  return UpdateTunerequest(key, &t);
}
