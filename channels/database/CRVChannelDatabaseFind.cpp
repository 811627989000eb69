// The find operations as plain scans of the maps in key order: what the
// merge's index must answer alike, kept as the reference.
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/ChannelFindIndex.h"

#include <vector>

namespace {

// std::map iterates in ascending key order, so the candidates come back sorted by key. Each call
// scans the whole map once.
template <typename Map, typename Record>
std::vector<std::uint64_t> SameKeysInOrder(const Map& map, const Record& record) {
  std::vector<std::uint64_t> keys;
  for (const auto& [key, other] : map) {
    if (SameRecord(record, other)) keys.push_back(key);
  }
  return keys;
}

} // namespace

// SameRecord picks the candidates, and ScanCandidates then chooses among them with
// IdenticalTuningspace as its test. The result code and outKey are both set by ScanCandidates.
int CRVChannelDatabase::FindTuningspace(const CRVTuningspace* record, std::uint64_t* outKey) const {
  if (record == nullptr || outKey == nullptr) return RVCH_E_ARGUMENT;
  return ScanCandidates(SameKeysInOrder(Tuningspaces, *record),
                        [&](std::uint64_t key) { return IdenticalTuningspace(*record, Tuningspaces.at(key)); },
                        outKey);
}

// With mode 1 a candidate must also hang under the same tuning space as RECORD; with any other
// mode the parent is ignored.
int CRVChannelDatabase::FindLocator(const CRVLocator* record, int mode, std::uint64_t* outKey) const {
  if (record == nullptr || outKey == nullptr) return RVCH_E_ARGUMENT;
  return ScanCandidates(SameKeysInOrder(Locators, *record),
                        [&](std::uint64_t key) {
                          const CRVLocator& other = Locators.at(key);
                          return IdenticalLocator(*record, other) &&
                                 (mode != 1 || other.TuningspaceKey == record->TuningspaceKey);
                        },
                        outKey);
}

int CRVChannelDatabase::FindTunerequest(const CRVTunerequest* record, int mode, std::uint64_t* outKey,
                                        std::uint32_t* outBroadcasterId) const {
  if (record == nullptr || outKey == nullptr) return RVCH_E_ARGUMENT;
  const int result = ScanCandidates(SameKeysInOrder(Tunerequests, *record),
                                    [&](std::uint64_t key) {
                                      const CRVTunerequest& other = Tunerequests.at(key);
                                      return IdenticalTunerequest(*record, other) &&
                                             (mode != 1 || other.LocatorKey == record->LocatorKey);
                                    },
                                    outKey);
  // Merge treats result 3 as nothing found and adds the record. For every other result this line
  // relies on outKey holding a stored key; at() throws std::out_of_range otherwise.
  if (result != 3 && outBroadcasterId != nullptr) *outBroadcasterId = Tunerequests.at(*outKey).BroadcasterId;
  return result;
}
