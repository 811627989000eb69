// The debugger output channel. Linux has no system-wide debug stream, so the text
// goes to stderr, and only when someone is there to read it: a debugger is
// attached (TracerPid in /proc/self/status) or RV_DEBUG_OUTPUT=stderr is set.
#pragma once

#include <string_view>

namespace platform::debug {

bool IsDebuggerAttached();
// Re-reads /proc/self/status at most about once a second.
bool DebugOutputEnabled();
// One write() of the whole text, so lines of several threads and processes
// do not mix. Nothing when the channel is off.
void OutputDebugText(std::string_view text);

} // namespace platform::debug
