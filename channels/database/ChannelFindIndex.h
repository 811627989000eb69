// The find operations of the store over an index of their "same" rule: records
// grouped by what makes them the same, in key order, so a look-up visits only
// its own group. Answers exactly as CRVChannelDatabase's plain scans of the maps
// as they were when it was built: whoever changes or replaces a record of them
// afterwards calls Keep... first, and the index goes on seeing the old record.
#pragma once

#include "channels/database/ChannelFindRules.h"

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

// The one scan rule over candidates in key order: 5 and the first identical
// record (with mode 1 only under the same parent), else 4 and the last one, else 3.
template <typename Candidates, typename IsIdentical>
int ScanCandidates(const Candidates& candidates, IsIdentical isIdentical, std::uint64_t* outKey) {
  int result = 3;
  for (const std::uint64_t key : candidates) {
    *outKey = key;
    if (isIdentical(key)) return 5;
    result = 4;
  }
  return result;
}

class ChannelFindIndex {
public:
  ChannelFindIndex(const std::map<std::uint64_t, CRVTuningspace>& tuningspaces,
                   const std::map<std::uint64_t, CRVLocator>& locators,
                   const std::map<std::uint64_t, CRVTunerequest>& tunerequests);

  int FindTuningspace(const CRVTuningspace& record, std::uint64_t* outKey) const;
  int FindLocator(const CRVLocator& record, int mode, std::uint64_t* outKey) const;
  // The same among the stored locators that ACCEPT takes only.
  template <typename Accept>
  int FindLocatorWhere(const CRVLocator& record, int mode, std::uint64_t* outKey, Accept accept) const {
    std::vector<std::uint64_t> candidates;
    for (const std::uint64_t key : LocatorGroup(record)) {
      if (accept(*LocatorAt(key))) candidates.push_back(key);
    }
    return ScanLocators(candidates, record, mode, outKey);
  }
  int FindTunerequest(const CRVTunerequest& record, int mode, std::uint64_t* outKey,
                      std::uint32_t* outBroadcasterId) const;

  void KeepTuningspace(std::uint64_t key) { Keep(m_tuningspaces, m_keptTuningspaces, key); }
  void KeepLocator(std::uint64_t key) { Keep(m_locators, m_keptLocators, key); }
  void KeepTunerequest(std::uint64_t key) { Keep(m_tunerequests, m_keptTunerequests, key); }
  // Records as they were when the index was built; nullptr for a key not there then.
  const CRVTuningspace* TuningspaceAt(std::uint64_t key) const { return At(m_tuningspaces, m_keptTuningspaces, key); }
  const CRVLocator* LocatorAt(std::uint64_t key) const { return At(m_locators, m_keptLocators, key); }
  const CRVTunerequest* TunerequestAt(std::uint64_t key) const { return At(m_tunerequests, m_keptTunerequests, key); }

private:
  const std::vector<std::uint64_t>& LocatorGroup(const CRVLocator& record) const;
  int ScanLocators(const std::vector<std::uint64_t>& candidates, const CRVLocator& record, int mode,
                   std::uint64_t* outKey) const;
  template <typename Record>
  static void Keep(const std::map<std::uint64_t, Record>& live, std::unordered_map<std::uint64_t, std::optional<Record>>& kept,
                   std::uint64_t key) {
    if (kept.count(key) != 0) return;
    const auto it = live.find(key);
    kept.emplace(key, it == live.end() ? std::nullopt : std::optional<Record>(it->second));
  }
  template <typename Record>
  static const Record* At(const std::map<std::uint64_t, Record>& live,
                          const std::unordered_map<std::uint64_t, std::optional<Record>>& kept, std::uint64_t key) {
    if (const auto k = kept.find(key); k != kept.end()) return k->second ? &*k->second : nullptr;
    const auto it = live.find(key);
    return it == live.end() ? nullptr : &it->second;
  }

  using Groups = std::unordered_map<SameKey, std::vector<std::uint64_t>, SameKeyHash>;
  const std::map<std::uint64_t, CRVTuningspace>& m_tuningspaces;
  const std::map<std::uint64_t, CRVLocator>& m_locators;
  const std::map<std::uint64_t, CRVTunerequest>& m_tunerequests;
  Groups m_tuningspaceGroups;
  Groups m_locatorGroups;
  Groups m_tunerequestGroups;
  std::unordered_map<std::uint64_t, std::optional<CRVTuningspace>> m_keptTuningspaces;
  std::unordered_map<std::uint64_t, std::optional<CRVLocator>> m_keptLocators;
  std::unordered_map<std::uint64_t, std::optional<CRVTunerequest>> m_keptTunerequests;
};

