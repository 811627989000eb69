// The find operations of the store over an index of their "same" rule: records
// grouped by what makes them the same, in key order, so a look-up visits only
// its own group. Answers exactly as CRVChannelDatabase's plain scans. Holds
// references to the maps it was built on; rebuild after they change.
#pragma once

#include "channels/database/ChannelFindRules.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class ChannelFindIndex {
public:
  ChannelFindIndex(const std::map<std::uint64_t, CRVTuningspace>& tuningspaces,
                   const std::map<std::uint64_t, CRVLocator>& locators,
                   const std::map<std::uint64_t, CRVTunerequest>& tunerequests);

  int FindTuningspace(const CRVTuningspace& record, std::uint64_t* outKey) const;
  int FindLocator(const CRVLocator& record, int mode, std::uint64_t* outKey) const;
  int FindTunerequest(const CRVTunerequest& record, int mode, std::uint64_t* outKey,
                      std::uint32_t* outBroadcasterId) const;

private:
  using Groups = std::unordered_map<SameKey, std::vector<std::uint64_t>, SameKeyHash>;
  const std::map<std::uint64_t, CRVTuningspace>& m_tuningspaces;
  const std::map<std::uint64_t, CRVLocator>& m_locators;
  const std::map<std::uint64_t, CRVTunerequest>& m_tunerequests;
  Groups m_tuningspaceGroups;
  Groups m_locatorGroups;
  Groups m_tunerequestGroups;
};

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
