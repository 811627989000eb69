// The process's working set, as the resident size from /proc/self/statm.
#pragma once

namespace platform::debug {

// Bytes resident, or -1 when it cannot be read. Keeps the statm file open and
// re-reads it with pread, so a call costs one system call.
long long WorkingSetBytes();

} // namespace platform::debug
