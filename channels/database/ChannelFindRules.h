// When two records of the same kind describe the same tuning space,
// transmission or service ("same"), and when they are fully alike ("identical").
// Shared by the plain scans of the store and by ChannelFindIndex, so both give
// one answer.
#pragma once

#include "channels/database/CRVLocator.h"
#include "channels/database/CRVTunerequest.h"
#include "channels/database/CRVTuningspace.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Two records are "same" exactly when both have a SameKey and the keys are equal.
using SameKey = std::array<std::int64_t, 5>;
struct SameKeyHash {
  std::size_t operator()(const SameKey& k) const noexcept {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : k) h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

std::optional<SameKey> TuningspaceSameKey(const CRVTuningspace& t);
std::optional<SameKey> LocatorSameKey(const CRVLocator& l);
std::optional<SameKey> TunerequestSameKey(const CRVTunerequest& t);

// Only meaningful for two records that are the same.
bool IdenticalTuningspace(const CRVTuningspace& a, const CRVTuningspace& b);
bool IdenticalLocator(const CRVLocator& a, const CRVLocator& b);
bool IdenticalTunerequest(const CRVTunerequest& a, const CRVTunerequest& b);

template <typename Record>
bool SameRecord(const Record& a, const Record& b);

template <>
inline bool SameRecord(const CRVTuningspace& a, const CRVTuningspace& b) {
  const auto ka = TuningspaceSameKey(a);
  return ka && ka == TuningspaceSameKey(b);
}
template <>
inline bool SameRecord(const CRVLocator& a, const CRVLocator& b) {
  const auto ka = LocatorSameKey(a);
  return ka && ka == LocatorSameKey(b);
}
template <>
inline bool SameRecord(const CRVTunerequest& a, const CRVTunerequest& b) {
  const auto ka = TunerequestSameKey(a);
  return ka && ka == TunerequestSameKey(b);
}
