// A tuning space: one reception system with its fixed parameters (a satellite
// position with its LNB, a cable or terrestrial network, ATSC channel bounds).
#pragma once

#include "channels/database/RVChannelTypes.h"
#include "channels/database/RVText.h"

#include <cstdint>

struct RV_TUNINGSPACE_DVBS {
  std::int32_t OrbitalPosition;
  std::int32_t LowBandFreqKHz;
  std::int32_t HighBandFreqKHz;
  std::int32_t SwitchFreqKHz;
  std::int32_t DiseqcOption;
  std::int32_t DiseqcPosition;
};

struct RV_TUNINGSPACE_ATSC {
  std::int32_t MaxMinorChannel;
  std::int32_t MaxPhysicalChannel;
  std::int32_t MinMinorChannel;
  std::int32_t MinPhysicalChannel;
};

struct _RV_CH_TUNINGSPACE {
  std::uint64_t Key = RV_NO_KEY;
  std::uint64_t JsonKey = RV_NO_KEY;
  RVText256 Name;
  std::int32_t SystemType = RVDVR_MEDIATYPE_NOT_VALID;
  // Only the member of the record's system type carries anything.
  RV_TUNINGSPACE_DVBS DvbS{};
  RV_TUNINGSPACE_ATSC Atsc{};
};

class CRVTuningspace : public _RV_CH_TUNINGSPACE {
public:
  // -2 gives a cleared record named "Undefined tuningspace"; any other type Init(type, 1).
  explicit CRVTuningspace(std::int32_t systemType = RVDVR_MEDIATYPE_NOT_VALID);
  virtual ~CRVTuningspace() = default;
  CRVTuningspace(const CRVTuningspace&) = default;
  CRVTuningspace& operator=(const CRVTuningspace&) = default;
  CRVTuningspace(CRVTuningspace&&) = default;
  CRVTuningspace& operator=(CRVTuningspace&&) = default;

  void Init(std::int32_t systemType, int withDefaults);
  // 1 and Valid/ValidatedAt/Magic set when the record passes; 0 and nothing changed otherwise.
  int Validate();

  // Never stored in files.
  std::int32_t Valid = 0;
  std::int64_t ValidatedAt = -2;
  std::uint32_t Magic = 0xFFFFFFFF;
};

// The value Magic takes after a successful validation.
constexpr std::uint32_t RV_RECORD_MAGIC = 0xDEADBEEF;
