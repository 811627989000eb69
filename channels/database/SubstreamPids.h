// The "PIDs" text of a JSON tune request: the service's substreams as
// "PID-code[-lang]" items separated by ",", grouped by stream kind.
#pragma once

#include "channels/database/CRVTunerequest.h"

#include <string>
#include <string_view>

std::string RV_SubstreamsToPids(const RVSubstreamSlots& slots);
// Fills free slots from the text; items with a negative PID or code, an unknown
// code or no free slot left are skipped.
void RV_SubstreamsFromPids(std::string_view pids, RVSubstreamSlots& slots);
