// Keeping a stored database tidy: removing what was not received for a long
// time or belongs to a system no longer used, and numbering the channels in
// the country's order.
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/CountryCodes.h"
#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"
#include "support/broadcaster/CMoxSortChannel.h"
#include "support/trace/RVTrace.h"

#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr const char* kCleanUp = "CRVChannelDatabase::CleanUp";

} // namespace

// Erases the services that PREDICATE selects, then every locator left without
// services and every tuning space left without locators, as removing them one
// by one would; one pass over each map instead of one per removal.
template <typename Predicate>
std::size_t CRVChannelDatabase::RemoveTunerequestsWhere(Predicate predicate) {
  std::unordered_set<std::uint64_t> touchedLocators;
  std::size_t removed = 0;
  // Erasing through the returned iterator keeps the loop valid, and the locator key is saved
  // before the record goes.
  for (auto it = Tunerequests.begin(); it != Tunerequests.end();) {
    if (predicate(it->second)) {
      touchedLocators.insert(it->second.LocatorKey);
      it = Tunerequests.erase(it);
      ++removed;
    } else {
      ++it;
    }
  }
  RemoveEmptyParents(touchedLocators);
  return removed;
}

// Only the touched locators are candidates, and one is removed only when no remaining service
// points to it; its tuning space is then removed only when no remaining locator points to that.
// Example: removing the last service of locator 7 under space 2 removes 7, then 2 if no other
// locator names 2. Parents that were already empty but were not touched stay.
void CRVChannelDatabase::RemoveEmptyParents(const std::unordered_set<std::uint64_t>& touchedLocators) {
  if (touchedLocators.empty()) return;
  std::unordered_set<std::uint64_t> usedLocators;
  for (const auto& [key, t] : Tunerequests) usedLocators.insert(t.LocatorKey);
  std::unordered_set<std::uint64_t> touchedSpaces;
  for (const std::uint64_t key : touchedLocators) {
    const auto it = Locators.find(key);
    // A key no longer in Locators, or still used by a remaining service, is skipped.
    if (it == Locators.end() || usedLocators.count(key) != 0) continue;
    touchedSpaces.insert(it->second.TuningspaceKey);
    Locators.erase(it);
  }
  if (touchedSpaces.empty()) return;
  std::unordered_set<std::uint64_t> usedSpaces;
  for (const auto& [key, l] : Locators) usedSpaces.insert(l.TuningspaceKey);
  for (const std::uint64_t key : touchedSpaces) {
    if (usedSpaces.count(key) == 0) Tuningspaces.erase(key);
  }
}

// *removed is zeroed first so that it holds a value on the error path too. A service goes only
// when LastSeen is strictly below firstDate: with firstDate 1000, LastSeen 999 is removed and 1000
// is kept.
int CRVChannelDatabase::CleanUp(std::int64_t firstDate, std::size_t* removed) {
  TracePrintEnter(5, RVDEBUG_CTX_CHANNELDB, "%s() tFirstDate = %lld\n", kCleanUp, static_cast<long long>(firstDate));
  if (removed != nullptr) *removed = 0;
  if (firstDate <= 0) {
    TracePrintLeave(2, RVDEBUG_CTX_CHANNELDB, "%s() hr = 0x%08X - FAIL\n", kCleanUp, 0xFFFFFFF5u);
    return RVCH_E_BAD_DATE;
  }
  // A never-seen service (-2) counts as older than any date.
  const std::size_t count = RemoveTunerequestsWhere([&](const CRVTunerequest& t) { return t.LastSeen < firstDate; });
  if (removed != nullptr) *removed = count;
  TracePrintLeave(5, RVDEBUG_CTX_CHANNELDB, "%s() hr = 0x%08X - success\n", kCleanUp, 0u);
  return RVCH_OK;
}

void CRVChannelDatabase::RemoveAll() {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::RemoveAll");
  // The maps are moved out and only the external inputs are written back through the Add methods,
  // each together with copies of its locator and tuning space. An input whose locator or tuning
  // space is missing is dropped along with everything else.
  const std::map<std::uint64_t, CRVTuningspace> spaces = std::move(Tuningspaces);
  const std::map<std::uint64_t, CRVLocator> locators = std::move(Locators);
  const std::map<std::uint64_t, CRVTunerequest> services = std::move(Tunerequests);
  // A moved-from std::map is valid but its contents are unspecified, so it is cleared before
  // anything is added back.
  Tuningspaces.clear();
  Locators.clear();
  Tunerequests.clear();
  for (const auto& [key, t] : services) {
    if (!RV_IsExternalInput(t.ServiceType)) continue;
    const auto locator = locators.find(t.LocatorKey);
    if (locator == locators.end()) continue;
    const auto space = spaces.find(locator->second.TuningspaceKey);
    if (space == spaces.end()) continue;
    std::uint64_t out = RV_NO_KEY;
    CRVTuningspace ts = space->second;
    CRVLocator loc = locator->second;
    CRVTunerequest tr = t;
    AddTuningspace(&ts, &out);
    AddLocator(&loc, &out);
    AddTunerequest(&tr, &out);
  }
}

// RVDVR_MEDIATYPE_NOT_VALID removes nothing. The passes run in order: tuning spaces first, so
// their locators are found through goneSpaces; then locators, so their services are found through
// goneLocators.
void CRVChannelDatabase::RemoveSystemType(std::int32_t systemType) {
  if (systemType == RVDVR_MEDIATYPE_NOT_VALID) return;
  // Tuning spaces of the type go with all their children, locators of the type
  // with theirs, services of the type alone; what is left empty goes too.
  std::unordered_set<std::uint64_t> goneSpaces;
  for (auto it = Tuningspaces.begin(); it != Tuningspaces.end();) {
    if (it->second.SystemType == systemType) {
      goneSpaces.insert(it->first);
      it = Tuningspaces.erase(it);
    } else {
      ++it;
    }
  }
  std::unordered_set<std::uint64_t> goneLocators;
  std::unordered_set<std::uint64_t> touchedSpaces;
  for (auto it = Locators.begin(); it != Locators.end();) {
    if (it->second.SystemType == systemType || goneSpaces.count(it->second.TuningspaceKey) != 0) {
      goneLocators.insert(it->first);
      // The parents of removed locators are collected even when the parent itself was just erased;
      // erasing a key that is already gone from Tuningspaces does nothing.
      touchedSpaces.insert(it->second.TuningspaceKey);
      it = Locators.erase(it);
    } else {
      ++it;
    }
  }
  RemoveTunerequestsWhere([&](const CRVTunerequest& t) {
    return t.MediaType == systemType || goneLocators.count(t.LocatorKey) != 0;
  });
  // A tuning space of another type whose locators were all of this type.
  std::unordered_set<std::uint64_t> usedSpaces;
  for (const auto& [key, l] : Locators) usedSpaces.insert(l.TuningspaceKey);
  for (const std::uint64_t key : touchedSpaces) {
    if (usedSpaces.count(key) == 0) Tuningspaces.erase(key);
  }
}

// Any VideoFormat of 0 or below becomes 1. The count is only traced, RVCH_OK is always returned,
// and Modified is left unchanged.
int CRVChannelDatabase::UpdateStreamType() {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::UpdateStreamType");
  int patched = 0;
  for (auto& [key, t] : Tunerequests) {
    if (t.VideoFormat < 1) {
      t.VideoFormat = 1;  // MPEG-2
      ++patched;
    }
  }
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "%s() - patched video format for %d of %d stations because it was not set\n",
             "CRVChannelDatabase::UpdateStreamType", patched, static_cast<int>(Tunerequests.size()));
  return RVCH_OK;
}

// TV and radio channels are collected with unclassified types excluded, then data channels with
// them included, all appended in that order. The sorter receives string keys, and only the
// channels present in its results are put back into LIST, in the sorter's order.
int CRVChannelDatabase::GetSortedChannellist(CRVChannellist* list, const char* country) const {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::GetSortedChannellist", country);
  if (list == nullptr) return 0;
  list->Channels.clear();
  GetChannellist(list, -1, 0, RV_NO_KEY, RV_CLASS_TV, -1, 1, 1);
  GetChannellist(list, -1, 0, RV_NO_KEY, RV_CLASS_RADIO, -1, 1, 1);
  GetChannellist(list, -1, 0, RV_NO_KEY, RV_CLASS_DATA, -1, 0, 1);

  std::vector<CRVChannel> channels(std::make_move_iterator(list->Channels.begin()),
                                   std::make_move_iterator(list->Channels.end()));
  list->Channels.clear();
  std::vector<MoxSortInput> inputs;
  inputs.reserve(channels.size());
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const CRVChannel& c = channels[i];
    MoxSortInput in;
    // The vector position serves as the key so that a result can be mapped back at the std::stoul
    // line below; the third channel, for example, has key "2".
    in.key = std::to_string(i);
    in.name = c.OriginalName.empty() ? c.Name.str() : c.OriginalName.str();
    in.provider = c.ProviderName.str();
    // A channel without a stored tune request keeps the default ONID, TSID and SID of
    // MoxSortInput.
    if (const auto t = Tunerequests.find(c.Key); t != Tunerequests.end()) {
      in.originalNetworkID = t->second.ONID;
      in.transportStreamID = t->second.TSID;
      in.serviceID = t->second.SID;
    }
    in.signalStrength = c.SignalStrength;
    // The static_cast keeps only the low 16 bits of the broadcaster id.
    in.broadcasterId = static_cast<std::uint16_t>(c.BroadcasterId);
    inputs.push_back(std::move(in));
  }
  CMoxBroadcasterAndSortingTables::Instance().InitBroadcasterTable();
  const CMoxSortChannel sorter(RV_TwoLetterCountry(country != nullptr ? country : ""));
  for (const MoxSortResult& r : sorter.Sort(std::move(inputs))) {
    CRVChannel& c = channels[std::stoul(r.channel.key)];
    c.SortChannelNumber = static_cast<std::uint16_t>(r.sortNumber);
    list->Channels.push_back(std::move(c));
  }
  return 1;
}

// Only channels whose number differs from the stored one go through the Get and Update path;
// unknown keys are skipped and the result of UpdateTunerequest is ignored. The return value is 1
// for any non-null list.
int CRVChannelDatabase::UpdateTunerequests_ChannelNumber(const CRVChannellist* list) {
  if (list == nullptr) return 0;
  for (const CRVChannel& c : list->Channels) {
    // A number that stays needs no copy and no second validation.
    if (const auto it = Tunerequests.find(c.Key);
        it != Tunerequests.end() && it->second.SortChannelNumber == c.SortChannelNumber) {
      continue;
    }
    CRVTunerequest t;
    if (GetTunerequest(c.Key, &t) != RVCH_OK) continue;
    t.SortChannelNumber = c.SortChannelNumber;
    UpdateTunerequest(c.Key, &t);
  }
  return 1;
}

// A null or empty country is refused. Modified is set after any successful pass, even when no
// number changed.
int CRVChannelDatabase::UpdateChannelNumbers(const char* country) {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::UpdateChannelNumbers", country);
  if (country == nullptr || *country == 0) return RVCH_E_ARGUMENT;
  CRVChannellist list;
  if (GetSortedChannellist(&list, country) != 1 || UpdateTunerequests_ChannelNumber(&list) != 1) return RVCH_E_FAIL;
  Modified = 1;
  return RVCH_OK;
}
