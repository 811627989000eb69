/*
 * Implements the record operations of the channel store over its three key-ordered maps. Shared
 * templates handle lookup, key assignment, validation and insertion. The public methods add the
 * parent checks: a locator needs a stored tuning space, and a tune request needs a stored locator.
 * Removal cascades upward: dropping a tune request tries to drop its locator, which in turn tries
 * its tuning space, and each step is refused without error while other children remain. Only
 * UpdateTunerequest sets Modified, which the destructor checks before saving.
 */
#include "channels/database/CRVChannelDatabase.h"

#include "channels/database/ChannelKeys.h"
#include "support/trace/RVTrace.h"

#include <utility>
#include <vector>

namespace {

// A key made from a name that a stored record already has: two records named
// alike within one clock tick would otherwise replace each other. The low half
// counts on; the name hash in the high half stays.
template <typename Map>
std::uint64_t FreeKey(const Map& map, std::uint64_t key) {
  // RV_NO_KEY is never handed out. Only the low 32 bits wrap, so 0xABCD0000FFFFFFFF becomes
  // 0xABCD000000000000 with its high half kept.
  while (key == RV_NO_KEY || map.count(key) != 0) {
    key = (key & 0xFFFFFFFF00000000ull) | ((key + 1) & 0xFFFFFFFFull);
  }
  return key;
}

template <typename Map, typename Record>
int GetRecord(const Map& map, std::uint64_t key, Record* out) {
  if (out == nullptr) return RVCH_E_ARGUMENT;
  if (key == RV_NO_KEY) return RVCH_E_NOT_FOUND;
  const auto it = map.find(key);
  if (it == map.end()) return RVCH_E_NOT_FOUND;
  *out = it->second;
  return RVCH_OK;
}

// Gives a record without key one and validates it; false when it is not valid.
template <typename Map, typename Record>
bool ReadyToAdd(const Map& map, Record& record) {
  // A record that already has a key keeps it, even when a stored record has that key; AddRecord
  // then replaces the stored record.
  if (record.Key == RV_NO_KEY) record.Key = FreeKey(map, MakeDatabaseKey(record.Name));
  // A zero from Validate means the record is invalid. The key made above stays on the record even
  // when it is refused.
  return record.Validate() != 0;
}

template <typename Map, typename Record>
int AddRecord(Map& map, Record* record, std::uint64_t* outKey) {
  if (!ReadyToAdd(map, *record)) return RVCH_E_INVALID;
  // A stored record with the same key is overwritten rather than refused.
  map.insert_or_assign(record->Key, *record);
  *outKey = record->Key;
  return RVCH_OK;
}

template <typename Map, typename Record>
int MoveRecord(Map& map, Record&& record, std::uint64_t* outKey) {
  if (!ReadyToAdd(map, record)) return RVCH_E_INVALID;
  *outKey = record.Key;
  // Loaders add in key order mostly (files are written so): the end is then the
  // place, found without a search; any other key is searched as before.
  map.insert_or_assign(map.end(), record.Key, std::move(record));
  return RVCH_OK;
}

template <typename Map, typename Record>
int UpdateRecord(Map& map, std::uint64_t key, Record* record) {
  if (record == nullptr) return RVCH_E_ARGUMENT;
  record->Key = key;
  // Validation comes before the lookup, so an invalid record with an unknown key returns
  // E_INVALID. record->Key is overwritten even when the call fails.
  if (record->Validate() == 0) return RVCH_E_INVALID;
  const auto it = map.find(key);
  // On failure the map is left unchanged.
  if (key == RV_NO_KEY || it == map.end()) return RVCH_E_NOT_FOUND;
  it->second = *record;
  return RVCH_OK;
}

} // namespace

CRVChannelDatabase::~CRVChannelDatabase() {
  // Format 0 means XML, and a null name means FileName. The save result is ignored here.
  if (Modified == 1) SaveToFile(0, nullptr);
}

int CRVChannelDatabase::AddTuningspace(CRVTuningspace* record, std::uint64_t* outKey) {
  if (record == nullptr || outKey == nullptr) return RVCH_E_ARGUMENT;
  return AddRecord(Tuningspaces, record, outKey);
}

int CRVChannelDatabase::AddLocator(CRVLocator* record, std::uint64_t* outKey) {
  if (record == nullptr || outKey == nullptr) return RVCH_E_ARGUMENT;
  // The parent is checked before any key is made, so a refused locator keeps its key field
  // unchanged.
  if (record->TuningspaceKey == RV_NO_KEY || Tuningspaces.count(record->TuningspaceKey) == 0) {
    return RVCH_E_NOT_FOUND;
  }
  return AddRecord(Locators, record, outKey);
}

int CRVChannelDatabase::AddTunerequest(CRVTunerequest* record, std::uint64_t* outKey) {
  if (record == nullptr || outKey == nullptr) return RVCH_E_ARGUMENT;
  if (record->LocatorKey == RV_NO_KEY || Locators.count(record->LocatorKey) == 0) return RVCH_E_NOT_FOUND;
  return AddRecord(Tunerequests, record, outKey);
}

int CRVChannelDatabase::AddTuningspace(CRVTuningspace&& record, std::uint64_t* outKey) {
  if (outKey == nullptr) return RVCH_E_ARGUMENT;
  return MoveRecord(Tuningspaces, std::move(record), outKey);
}

int CRVChannelDatabase::AddLocator(CRVLocator&& record, std::uint64_t* outKey) {
  if (outKey == nullptr) return RVCH_E_ARGUMENT;
  if (record.TuningspaceKey == RV_NO_KEY || Tuningspaces.count(record.TuningspaceKey) == 0) return RVCH_E_NOT_FOUND;
  return MoveRecord(Locators, std::move(record), outKey);
}

int CRVChannelDatabase::AddTunerequest(CRVTunerequest&& record, std::uint64_t* outKey) {
  if (outKey == nullptr) return RVCH_E_ARGUMENT;
  if (record.LocatorKey == RV_NO_KEY || Locators.count(record.LocatorKey) == 0) return RVCH_E_NOT_FOUND;
  return MoveRecord(Tunerequests, std::move(record), outKey);
}

int CRVChannelDatabase::GetTuningspace(std::uint64_t key, CRVTuningspace* out) const {
  return GetRecord(Tuningspaces, key, out);
}

int CRVChannelDatabase::GetLocator(std::uint64_t key, CRVLocator* out) const {
  return GetRecord(Locators, key, out);
}

int CRVChannelDatabase::GetTunerequest(std::uint64_t key, CRVTunerequest* out) const {
  const int hr = GetRecord(Tunerequests, key, out);
  if (hr != RVCH_OK) return hr;
  // Even a stored copy is checked; out is already filled when E_INVALID is returned.
  return out->Validate() == 0 ? RVCH_E_INVALID : RVCH_OK;
}

int CRVChannelDatabase::UpdateTuningspace(std::uint64_t key, CRVTuningspace* record) {
  return UpdateRecord(Tuningspaces, key, record);
}

int CRVChannelDatabase::UpdateLocator(std::uint64_t key, CRVLocator* record) {
  return UpdateRecord(Locators, key, record);
}

int CRVChannelDatabase::UpdateTunerequest(std::uint64_t key, CRVTunerequest* record) {
  const int hr = UpdateRecord(Tunerequests, key, record);
  // Only tune request updates mark the store modified, so changes to tuning spaces or locators
  // alone are not saved by the destructor.
  if (hr == RVCH_OK) Modified = 1;
  return hr;
}

int CRVChannelDatabase::RemoveTunerequest(std::uint64_t key) {
  const auto it = key == RV_NO_KEY ? Tunerequests.end() : Tunerequests.find(key);
  if (it == Tunerequests.end()) return RVCH_E_NOT_FOUND;
  const std::uint64_t locatorKey = it->second.LocatorKey;
  Tunerequests.erase(it);
  // With withChildren 0 this removes the locator only when no other service uses it, and its
  // result is ignored. For example, if a locator has services A and B, removing A leaves the
  // locator, and removing B removes it too, along with its tuning space if that was its last
  // locator.
  RemoveLocator(locatorKey, 0, 0);
  return RVCH_OK;
}

int CRVChannelDatabase::RemoveLocator(std::uint64_t key, int withChildren, int force) {
  // A nonzero force skips the child scan and erases the locator even while tune requests still
  // point at it.
  if (force == 0) {
    std::vector<std::uint64_t> children;
    for (const auto& [childKey, t] : Tunerequests) {
      if (t.LocatorKey == key) children.push_back(childKey);
    }
    if (!children.empty()) {
      if (withChildren == 0) return RVCH_E_HAS_CHILDREN;
      // The last removal takes the locator with it.
      for (std::uint64_t child : children) RemoveTunerequest(child);
      return RVCH_OK;
    }
  }
  const auto it = key == RV_NO_KEY ? Locators.end() : Locators.find(key);
  if (it == Locators.end()) return RVCH_E_NOT_FOUND;
  const std::uint64_t tuningspaceKey = it->second.TuningspaceKey;
  Locators.erase(it);
  RemoveTuningspace(tuningspaceKey, 0, 0);
  return RVCH_OK;
}

int CRVChannelDatabase::RemoveTuningspace(std::uint64_t key, int withChildren, int force) {
  if (force == 0) {
    std::vector<std::uint64_t> children;
    for (const auto& [childKey, l] : Locators) {
      if (l.TuningspaceKey == key) children.push_back(childKey);
    }
    if (!children.empty()) {
      if (withChildren == 0) return RVCH_E_HAS_CHILDREN;
      // Each of these cascades up through its last service, so the tuning space may already be
      // gone when the erase below runs; erasing by key is then a no-op.
      for (std::uint64_t child : children) RemoveLocator(child, 1, 0);
      // A locator without services does not cascade; the tuning space goes here then.
      Tuningspaces.erase(key);
      return RVCH_OK;
    }
  }
  const auto it = key == RV_NO_KEY ? Tuningspaces.end() : Tuningspaces.find(key);
  if (it == Tuningspaces.end()) return RVCH_E_NOT_FOUND;
  Tuningspaces.erase(it);
  return RVCH_OK;
}

int CRVChannelDatabase::GetRecordsOfTunerequest(std::uint64_t key, RV_TUNEREQUEST_RECORDS* out) const {
  if (out == nullptr) return RVCH_E_ARGUMENT;
  // Because GetRecord leaves out untouched on failure, the first RV_NO_KEY in the order tune
  // request, locator, tuning space shows where the chain broke.
  out->Tuningspace.Key = RV_NO_KEY;
  out->Locator.Key = RV_NO_KEY;
  out->Tunerequest.Key = RV_NO_KEY;
  // The checks stop at the first missing level. A stored child whose parent key is RV_NO_KEY also
  // returns not found.
  if (GetRecord(Tunerequests, key, &out->Tunerequest) != RVCH_OK ||
      GetRecord(Locators, out->Tunerequest.LocatorKey, &out->Locator) != RVCH_OK ||
      GetRecord(Tuningspaces, out->Locator.TuningspaceKey, &out->Tuningspace) != RVCH_OK) {
    return RVCH_E_NOT_FOUND;
  }
  return RVCH_OK;
}
