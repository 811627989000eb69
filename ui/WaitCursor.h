// The application's wait cursor. Calls nest; user-interface thread only.
#pragma once

namespace ui {

void BeginWaitCursor();
void EndWaitCursor();          // without a matching Begin it does nothing
bool IsWaitCursorShown();

class WaitCursor {
public:
  WaitCursor() { BeginWaitCursor(); }
  ~WaitCursor() { EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace ui
