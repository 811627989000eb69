/*
 * Builds the three group maps of ChannelFindIndex at construction and answers each find by
 * scanning only the group whose SameKey matches the record. Group walks every std::map in
 * ascending key order, so each group vector stays sorted by key. ScanCandidates depends on that
 * order for its first-identical and last-candidate answers. Candidate records are read through
 * TuningspaceAt, LocatorAt and TunerequestAt, so a kept copy takes precedence over the live map.
 */
#include "channels/database/ChannelFindIndex.h"

namespace {

template <typename Map, typename KeyOf>
void Group(const Map& map, KeyOf keyOf, std::unordered_map<SameKey, std::vector<std::uint64_t>, SameKeyHash>& groups) {
  // The record count is an upper bound on the number of groups.
  groups.reserve(map.size());
  for (const auto& [key, record] : map) {
    // A record without a SameKey (a DAB tuning space, for instance) joins no group, so no find
    // ever returns it.
    if (const auto same = keyOf(record)) groups[*same].push_back(key);
  }
}

const std::vector<std::uint64_t>& GroupOf(const std::unordered_map<SameKey, std::vector<std::uint64_t>, SameKeyHash>& groups,
                                          const std::optional<SameKey>& key) {
  // A function-local static empty vector lets both "no key" and "no such group" return a reference
  // without allocating.
  static const std::vector<std::uint64_t> kNone;
  if (!key) return kNone;
  const auto it = groups.find(*key);
  return it == groups.end() ? kNone : it->second;
}

} // namespace

ChannelFindIndex::ChannelFindIndex(const std::map<std::uint64_t, CRVTuningspace>& tuningspaces,
                                   const std::map<std::uint64_t, CRVLocator>& locators,
                                   const std::map<std::uint64_t, CRVTunerequest>& tunerequests)
    : m_tuningspaces(tuningspaces), m_locators(locators), m_tunerequests(tunerequests) {
  Group(tuningspaces, TuningspaceSameKey, m_tuningspaceGroups);
  Group(locators, LocatorSameKey, m_locatorGroups);
  Group(tunerequests, TunerequestSameKey, m_tunerequestGroups);
}

int ChannelFindIndex::FindTuningspace(const CRVTuningspace& record, std::uint64_t* outKey) const {
  // Tuning spaces take no mode, so any identical tuning space in the group answers 5, whatever its
  // parent.
  return ScanCandidates(GroupOf(m_tuningspaceGroups, TuningspaceSameKey(record)),
                        [&](std::uint64_t key) { return IdenticalTuningspace(record, *TuningspaceAt(key)); },
                        outKey);
}

const std::vector<std::uint64_t>& ChannelFindIndex::LocatorGroup(const CRVLocator& record) const {
  return GroupOf(m_locatorGroups, LocatorSameKey(record));
}

int ChannelFindIndex::ScanLocators(const std::vector<std::uint64_t>& candidates, const CRVLocator& record, int mode,
                                   std::uint64_t* outKey) const {
  return ScanCandidates(candidates,
                        [&](std::uint64_t key) {
                          const CRVLocator& other = *LocatorAt(key);
                          // With mode 1, an identical locator counts only under the same tuning
                          // space. With any other mode, for example 0, an identical locator under
                          // another tuning space still answers 5.
                          return IdenticalLocator(record, other) &&
                                 (mode != 1 || other.TuningspaceKey == record.TuningspaceKey);
                        },
                        outKey);
}

int ChannelFindIndex::FindLocator(const CRVLocator& record, int mode, std::uint64_t* outKey) const {
  return ScanLocators(LocatorGroup(record), record, mode, outKey);
}

int ChannelFindIndex::FindTunerequest(const CRVTunerequest& record, int mode, std::uint64_t* outKey,
                                      std::uint32_t* outBroadcasterId) const {
  const int result = ScanCandidates(GroupOf(m_tunerequestGroups, TunerequestSameKey(record)),
                                    [&](std::uint64_t key) {
                                      const CRVTunerequest& other = *TunerequestAt(key);
                                      return IdenticalTunerequest(record, other) &&
                                             (mode != 1 || other.LocatorKey == record.LocatorKey);
                                    },
                                    outKey);
  // On 3, outKey was never written, so it is not read. On 4 the broadcaster comes from the last
  // candidate scanned, and on 5 from the identical one.
  if (result != 3 && outBroadcasterId != nullptr) *outBroadcasterId = TunerequestAt(*outKey)->BroadcasterId;
  return result;
}
