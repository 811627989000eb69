// A locator: one transmission inside a tuning space (a frequency with its
// modulation parameters). Seven parameter slots whose meaning depends on the
// system type; the per-system views below name them.
#pragma once

#include "channels/database/RVChannelTypes.h"
#include "channels/database/RVText.h"

#include <cstdint>

struct RV_LOCATOR_ANALOG {
  std::int32_t CarrierFrequency;
  std::int32_t CountryCode;
};
struct RV_LOCATOR_DAB {
  std::int32_t CarrierFrequency;
  std::uint16_t Channel;
};
struct RV_LOCATOR_ATSC {
  std::int32_t CarrierFrequency;
  std::int32_t TSID;
  std::int32_t SymbolRate;
  std::int32_t InnerFECRate;
  std::int32_t PhysicalChannel;
};
struct RV_LOCATOR_DVBC {
  std::int32_t CarrierFrequency;
  std::int32_t TSID;
  std::int32_t Modulation;
  std::int32_t SymbolRate;
};
struct RV_LOCATOR_DVBS {
  std::int32_t CarrierFrequency;
  std::int32_t TSID;
  std::int32_t Modulation;
  std::int32_t SymbolRate;
  std::int32_t InnerFECRate;
  std::int32_t Polarisation;
  std::int32_t DeliverySystem;
};
struct RV_LOCATOR_DVBT {
  std::int32_t CarrierFrequency;
  std::int32_t TSID;
  std::int32_t Bandwidth;
};

// Frequencies in kHz, symbol rates in kSymbols/s, bandwidth in MHz.
union RV_LOCATOR_PARAMS {
  std::int32_t Slots[7];
  RV_LOCATOR_ANALOG Analog;
  RV_LOCATOR_DAB Dab;
  RV_LOCATOR_ATSC Atsc;
  RV_LOCATOR_DVBC DvbC;
  RV_LOCATOR_DVBS DvbS;
  RV_LOCATOR_DVBT DvbT;
};

struct _RV_CH_LOCATOR {
  std::uint64_t Key = RV_NO_KEY;
  std::uint64_t TuningspaceKey = RV_NO_KEY;
  std::uint64_t JsonKey = RV_NO_KEY;
  RVText256 Name;
  std::int32_t SystemType = RVDVR_MEDIATYPE_NOT_VALID;
  RV_LOCATOR_PARAMS Params{};
};

class CRVLocator : public _RV_CH_LOCATOR {
public:
  explicit CRVLocator(std::int32_t systemType = RVDVR_MEDIATYPE_NOT_VALID);
  virtual ~CRVLocator() = default;
  CRVLocator(const CRVLocator&) = default;
  CRVLocator& operator=(const CRVLocator&) = default;
  CRVLocator(CRVLocator&&) = default;
  CRVLocator& operator=(CRVLocator&&) = default;

  void Init(std::int32_t systemType, int withDefaults = 1);
  // Fills in a missing DVB-S delivery system (and with it the modulation) on success.
  int Validate();

  // CarrierFrequency for system types 1 to 6, else 0; setting it is ignored elsewhere.
  std::int32_t GetFrequency() const;
  void SetFrequency(std::int32_t kHz);
  // TSID for system types 3 to 6, else 0; setting it is ignored elsewhere.
  std::int32_t GetTSID() const;
  void SetTSID(std::int32_t tsid);

  std::int32_t Valid = 0;
  std::int64_t ValidatedAt = -2;
  std::uint32_t Magic = 0xFFFFFFFF;
};
