// Fault injection for tests of the commit path: the hook runs at each stage of a
// commit; returning false makes that stage fail as an I/O error would.
#pragma once

namespace platform::profile {

enum class CommitStage {
  TempCreated,   // temporary file created beside the file, still empty
  TempWritten,   // new content written, not yet flushed
  TempSynced,    // flushed to disk, about to be renamed over the file
  Renamed,       // the new file is in place (the return value is ignored)
};

using CommitFaultHook = bool (*)(CommitStage stage);

// nullptr removes the hook. Process-wide.
void SetCommitFaultHook(CommitFaultHook hook);

} // namespace platform::profile
