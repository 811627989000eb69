// Trace context of the service library and engine.
#pragma once

#include "support/trace/RVTrace.h"

#include <cstdint>

namespace epgservice {

constexpr std::uint32_t kServiceTraceContext = 0x01000000;

} // namespace epgservice
