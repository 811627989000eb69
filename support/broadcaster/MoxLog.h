// The broadcaster library's own log lines ("mox"): trace lines under a context of
// their own, written only while the log is switched on for the library.
//
// Environment:
//   RV_MOX_LOG=1   switch the lines on (they are off otherwise)
#pragma once

#include <cstdint>

namespace broadcaster {

constexpr std::uint32_t kMoxTraceContext = 0x00008000;

constexpr std::int32_t kMoxLevelFailure = 1;
constexpr std::int32_t kMoxLevelInfo = 2;

bool MoxLogEnabled();
// Overrides RV_MOX_LOG for the rest of the process.
void SetMoxLogEnabled(bool enabled);

// printf-style; nothing happens while the log is off.
void MoxLog(std::int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace broadcaster
