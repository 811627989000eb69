// Taking a freshly scanned database over into the stored one, and the
// broadcaster ids of its services.
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/ChannelFindIndex.h"
#include "channels/database/CountryCodes.h"
#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"
#include "support/broadcaster/UOptikBroadcasterID.h"
#include "support/trace/RVTrace.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Null and the empty string both count as missing.
bool Missing(const char* text) { return text == nullptr || *text == 0; }

// Children of the scanned database by their parent's key, so that giving a
// parent the key of its stored counterpart moves its children along at once.
class ChildrenByParent {
public:
  // Children are filed as positions in Merge's scanned vectors, not as keys.
  void Add(std::uint64_t parent, std::size_t child) { m_children[parent].push_back(child); }
  // Calls setParent(child, to) for every child of FROM and files them under TO.
  template <typename SetParent>
  void Repoint(std::uint64_t from, std::uint64_t to, SetParent setParent) {
    const auto it = m_children.find(from);
    // Repointing a parent that has no children, or onto its own key, does nothing.
    if (it == m_children.end() || from == to) return;
    std::vector<std::size_t> moved = std::move(it->second);
    m_children.erase(it);
    for (const std::size_t child : moved) setParent(child, to);
    // The list is appended to, so when two scanned parents map to the same stored key, all of
    // their children move together at a later Repoint.
    auto& target = m_children[to];
    target.insert(target.end(), moved.begin(), moved.end());
  }

private:
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> m_children;
};

// Only the orbital position and the two DiSEqC fields of the DvbS part are compared.
bool SameDish(const CRVTuningspace& a, const CRVTuningspace& b) {
  return a.DvbS.OrbitalPosition == b.DvbS.OrbitalPosition && a.DvbS.DiseqcOption == b.DvbS.DiseqcOption &&
         a.DvbS.DiseqcPosition == b.DvbS.DiseqcPosition;
}

} // namespace

std::uint32_t CRVChannelDatabase::LookupBroadcasterId(const CRVTunerequest* tunerequest, const char* country) const {
  if (tunerequest == nullptr) return 0;
  const std::string name = tunerequest->OriginalName.empty() ? "???" : tunerequest->OriginalName.str();
  const std::string provider = tunerequest->ProviderName.empty() ? "???" : tunerequest->ProviderName.str();
  const std::string code = RV_TwoLetterCountry(country != nullptr ? country : "");
  std::uint64_t dvbId = (std::uint64_t{tunerequest->ONID} << 32) | (std::uint64_t{tunerequest->TSID} << 16) |
                        std::uint64_t{tunerequest->SID};
  return UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(
      CMoxBroadcasterAndSortingTables::Instance().CurrentTable(), name, provider, true, false, code, &dvbId);
}

// With onlyMissing set, only ids that are 0 are looked up; the others are kept. Modified is not
// changed.
int CRVChannelDatabase::UpdateBroadcasterIds(const char* country, int onlyMissing) {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::UpdateBroadcasterIds", country);
  if (Missing(country)) return RVCH_E_ARGUMENT;
  CMoxBroadcasterAndSortingTables::Instance().InitBroadcasterTable();
  for (auto& [key, t] : Tunerequests) {
    if (onlyMissing != 0 && t.BroadcasterId != 0) continue;
    t.BroadcasterId = LookupBroadcasterId(&t, country);
  }
  return RVCH_OK;
}

// A self-merge counts every record as unchanged. A store without tuning spaces takes copies of all
// three maps. Otherwise tuning spaces, locators and services are merged in that order, because
// each phase settles the parent keys the next one uses. Every successful path ends by renumbering
// the channels.
int CRVChannelDatabase::Merge(const CRVChannelDatabase* other, const char* country, int updateBroadcasterIds,
                              RVMergeReport* report, const RVProgress* progress) {
  CRVTraceFunction scope(5, RVDEBUG_CTX_CHANNELDB, "CRVChannelDatabase::Merge");
  if (other == nullptr || Missing(country)) return RVCH_E_ARGUMENT;
  RVMergeReport local;
  // The counts go to the caller's report when one is given, otherwise to a local one, so the code
  // below never tests for null.
  RVMergeReport& counts = report != nullptr ? *report : local;
  counts = RVMergeReport{};
  CMoxBroadcasterAndSortingTables::Instance().InitBroadcasterTable();
  if (other == this) {  // every record is its own identical counterpart
    counts.tuningspaces.unchanged = Tuningspaces.size();
    counts.locators.unchanged = Locators.size();
    counts.tunerequests.unchanged = Tunerequests.size();
    UpdateChannelNumbers(country);
    return RVCH_OK;
  }

  // Only Tuningspaces is tested; any locators or services already stored are replaced along with
  // it.
  if (Tuningspaces.empty()) {
    Tuningspaces = other->Tuningspaces;
    Locators = other->Locators;
    Tunerequests = other->Tunerequests;
    counts.tuningspaces.added = Tuningspaces.size();
    counts.locators.added = Locators.size();
    counts.tunerequests.added = Tunerequests.size();
    if (updateBroadcasterIds != 0) UpdateBroadcasterIds(country, 1);
    UpdateChannelNumbers(country);
    return RVCH_OK;
  }

  // Every comparison is against the database as it was: the index keeps the
  // old version of each record the merge changes. Records of OTHER are copied
  // only when they are taken over; their new parent keys live beside them.
  ChannelFindIndex before(Tuningspaces, Locators, Tunerequests);
  std::vector<const CRVTuningspace*> spaces;
  std::vector<const CRVLocator*> locators;
  std::vector<const CRVTunerequest*> services;
  for (const auto& [key, t] : other->Tuningspaces) spaces.push_back(&t);
  for (const auto& [key, l] : other->Locators) locators.push_back(&l);
  for (const auto& [key, r] : other->Tunerequests) services.push_back(&r);
  // These hold the parent key each scanned child will be stored with. They start as the scanned
  // keys and are rewritten by Repoint when the parent is matched to a stored record with another
  // key.
  std::vector<std::uint64_t> locatorParent(locators.size());
  std::vector<std::uint64_t> serviceParent(services.size());
  ChildrenByParent locatorsOf;
  ChildrenByParent servicesOf;
  for (std::size_t i = 0; i < locators.size(); ++i) {
    locatorParent[i] = locators[i]->TuningspaceKey;
    locatorsOf.Add(locatorParent[i], i);
  }
  for (std::size_t i = 0; i < services.size(); ++i) {
    serviceParent[i] = services[i]->LocatorKey;
    servicesOf.Add(serviceParent[i], i);
  }

  const std::size_t total = spaces.size() + locators.size() + services.size();
  std::size_t done = 0;
  // *progress is tested as a boolean before each call. The callback runs every 256 records and at
  // the last one: with a total of 600 it is called at 256, 512 and 600.
  auto step = [&] {
    ++done;
    if (progress != nullptr && *progress && (done % 256 == 0 || done == total)) (*progress)(done, total);
  };
  // Result 5 counts as unchanged whatever hr holds; otherwise a failed write counts as refused,
  // result 3 as added, and any other result with hr OK as updated.
  auto tally = [](RVMergeReport::Counts& c, int found, int hr) {
    if (found == 5) ++c.unchanged;
    else if (hr != RVCH_OK) ++c.refused;
    else if (found == 3) ++c.added;
    else ++c.updated;
  };

  {
    CRVTraceFunction phase(5, RVDEBUG_CTX_CHANNELDB, "Merge tuningspaces");
    for (const CRVTuningspace* t : spaces) {
      std::uint64_t found = RV_NO_KEY;
      const int result = before.FindTuningspace(*t, &found);
      std::uint64_t added = RV_NO_KEY;
      int hr = RVCH_OK;
      // Result 3 adds a copy, result 4 updates the stored record found; the Keep call comes before
      // the write so that later lookups still see the record as it was before the merge.
      if (result == 3 || result == 4) {
        CRVTuningspace copy = *t;
        if (result == 3) {
          before.KeepTuningspace(copy.Key);  // an equal key is replaced
          hr = AddTuningspace(&copy, &added);
        } else {
          before.KeepTuningspace(found);
          hr = UpdateTuningspace(found, &copy);
        }
      }
      tally(counts.tuningspaces, result, hr);
      if (result == 3 && hr == RVCH_OK) found = added;  // a record without key got one
      // Example: scanned space 12 matches stored space 40, so every scanned locator under 12 is
      // given 40 as its parent.
      if (found != RV_NO_KEY && found != t->Key) {
        locatorsOf.Repoint(t->Key, found, [&](std::size_t i, std::uint64_t to) { locatorParent[i] = to; });
      }
      step();
    }
  }
  {
    CRVTraceFunction phase(5, RVDEBUG_CTX_CHANNELDB, "Merge locators");
    for (std::size_t i = 0; i < locators.size(); ++i) {
      const CRVLocator* l = locators[i];
      std::uint64_t found = RV_NO_KEY;
      int result = 3;
      if (l->SystemType == RVDVR_MEDIATYPE_DVBS) {
        // The same frequency on another satellite or dish is another
        // transmission. Only transponders of the same dish are candidates, so
        // that one on another satellite found last cannot hide the right one.
        const auto mine = Tuningspaces.find(locatorParent[i]);
        // If the locator's parent is not in the store, result stays 3 and the locator is added
        // without a search. The dish compared is taken from the current store for this locator and
        // from the index's pre-merge copy for each candidate.
        if (mine != Tuningspaces.end()) {
          result = before.FindLocatorWhere(*l, 0, &found, [&](const CRVLocator& stored) {
            const CRVTuningspace* theirs = before.TuningspaceAt(stored.TuningspaceKey);
            return theirs != nullptr && SameDish(mine->second, *theirs);
          });
        }
      } else {
        // Mode 0 ignores the parent, so any stored locator can match.
        result = before.FindLocator(*l, 0, &found);
      }
      std::uint64_t added = RV_NO_KEY;
      int hr = RVCH_OK;
      if (result == 3 || result == 4) {
        CRVLocator copy = *l;
        copy.TuningspaceKey = locatorParent[i];
        if (result == 3) {
          before.KeepLocator(copy.Key);
          hr = AddLocator(&copy, &added);
        } else {
          before.KeepLocator(found);
          hr = UpdateLocator(found, &copy);
        }
      }
      tally(counts.locators, result, hr);
      // After a failed add, found becomes RV_NO_KEY, so the locator's services are not repointed
      // and keep its scanned key as their parent.
      if (result == 3) found = hr == RVCH_OK ? added : RV_NO_KEY;
      if (found != RV_NO_KEY && found != l->Key) {
        servicesOf.Repoint(l->Key, found, [&](std::size_t j, std::uint64_t to) { serviceParent[j] = to; });
      }
      step();
    }
  }
  {
    CRVTraceFunction phase(5, RVDEBUG_CTX_CHANNELDB, "Merge tunerequests");
    for (std::size_t i = 0; i < services.size(); ++i) {
      const CRVTunerequest* r = services[i];
      std::uint64_t found = RV_NO_KEY;
      std::uint32_t foundBroadcaster = 0;
      const int result = before.FindTunerequest(*r, 0, &found, &foundBroadcaster);
      int hr = RVCH_OK;
      if (result == 3 || result == 4) {
        CRVTunerequest copy = *r;
        copy.LocatorKey = serviceParent[i];
        if (result == 3) {
          // A new service without an id gets one looked up. An updated service without an id takes
          // the stored record's id first and looks one up only if that is 0.
          if (copy.BroadcasterId == 0) copy.BroadcasterId = LookupBroadcasterId(&copy, country);
          before.KeepTunerequest(copy.Key);
          std::uint64_t added = RV_NO_KEY;
          hr = AddTunerequest(&copy, &added);
        } else {
          if (copy.BroadcasterId == 0) {
            copy.BroadcasterId = foundBroadcaster != 0 ? foundBroadcaster : LookupBroadcasterId(&copy, country);
          }
          before.KeepTunerequest(found);
          hr = UpdateTunerequest(found, &copy);
        }
      } else if (const auto stored = Tunerequests.find(found);
                 stored != Tunerequests.end() && r->LastSeen > stored->second.LastSeen) {
        // Received again as it was: only the time moves on, or a clean-up by
        // date would remove services that are still on air.
        before.KeepTunerequest(found);
        CRVTunerequest seen = stored->second;
        seen.LastSeen = r->LastSeen;
        UpdateTunerequest(found, &seen);
      }
      tally(counts.tunerequests, result, hr);
      step();
    }
  }
  // The result of the renumbering is ignored, so Merge returns RVCH_OK whatever it returns.
  UpdateChannelNumbers(country);
  return RVCH_OK;
}
