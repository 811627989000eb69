// The locator parameters that have names: polarisation, DVB-S delivery system,
// modulation (the receiver API's numbering) and the inner FEC rate as a fraction.
#pragma once

#include <cstdint>

constexpr std::int32_t RV_POLARISATION_HORIZONTAL = 1;
constexpr std::int32_t RV_POLARISATION_VERTICAL = 2;
constexpr std::int32_t RV_POLARISATION_CIRCULAR_LEFT = 3;
constexpr std::int32_t RV_POLARISATION_CIRCULAR_RIGHT = 4;

constexpr std::int32_t RV_DELIVERY_AUTO = 0;
constexpr std::int32_t RV_DELIVERY_DVBS = 1;
constexpr std::int32_t RV_DELIVERY_DVBS2 = 2;

constexpr std::int32_t RV_MODULATION_QAM16 = 1;
constexpr std::int32_t RV_MODULATION_QAM64 = 3;
constexpr std::int32_t RV_MODULATION_QAM_AUTO = 4;
constexpr std::int32_t RV_MODULATION_QAM256 = 11;
constexpr std::int32_t RV_MODULATION_QPSK = 20;
constexpr std::int32_t RV_MODULATION_8VSB = 23;
constexpr std::int32_t RV_MODULATION_8PSK = 27;

// Names: "" for a value without one. Names back to values: 0 when unknown
// (ASCII case ignored; for modulation the first value with the name wins).
const char* RV_PolarisationName(std::int32_t value);
std::int32_t RV_PolarisationFromName(const char* name);
const char* RV_DeliverySystemName(std::int32_t value);
std::int32_t RV_DeliverySystemFromName(const char* name);
const char* RV_ModulationName(std::int32_t value);
std::int32_t RV_ModulationFromName(const char* name);

// The FEC rate as numerator/denominator; false (and 0/0) for a value without a pair.
bool RV_FecRatePair(std::int32_t value, std::int32_t& numerator, std::int32_t& denominator);
// The value of a pair; -1 (not set) when no value has it.
std::int32_t RV_FecRateFromPair(std::int32_t numerator, std::int32_t denominator);
