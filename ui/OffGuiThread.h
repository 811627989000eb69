// Runs a long call on a worker thread while the user-interface thread keeps painting.
// Meanwhile the windows that were open when the call began take no user input, and
// their timers and posted closes wait until the call has returned; windows opened
// during the call (a waiting dialog) work normally.
#pragma once

#include <functional>

namespace ui {

// `work` runs on a worker thread. `onDelay` runs on the user-interface thread once
// `delayMilliseconds` have passed and `work` is still running (it may open a modal
// dialog). `onDone` runs on the user-interface thread as soon as `work` has returned,
// also while `onDelay` is still in its dialog. Returns after `work`, `onDone` and
// `onDelay` (if it started) have all returned. User-interface thread only.
// false, with nothing run, when no worker thread could be started.
bool RunOffGuiThread(const std::function<void()>& work, int delayMilliseconds = 0,
                     const std::function<void()>& onDelay = {},
                     const std::function<void()>& onDone = {});

// True while a RunOffGuiThread call is in progress.
bool IsBusy();

} // namespace ui
