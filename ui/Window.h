// Base of dialogs, pages and the sheet: controls by id, timers by number, and the
// notifications a window receives. Controls exist while the window does (from its
// creation until its modal run ends); calls on a window without them return false.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Controls.h"

class QWidget;

namespace ui {

struct WindowImpl;

class Window {
public:
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool IsCreated() const;
  QWidget* Widget() const;          // null while the window does not exist
  QWidget* Control(int id) const;   // null when the window has no control with that id
  std::vector<int> ControlIds() const;  // in creation order

  bool SetWindowText(std::string_view text);
  std::string GetWindowText() const;
  bool SetDlgItemText(int id, std::string_view text);
  std::string GetDlgItemText(int id) const;

  // Visibility and enabled state are the control's own flags, not its parents'.
  bool ShowItem(int id, bool show);
  bool EnableItem(int id, bool enable);
  bool IsItemVisible(int id) const;
  bool IsItemEnabled(int id) const;
  bool CheckItem(int id, bool checked);   // check box or radio button
  bool IsItemChecked(int id) const;
  bool SetItemFocus(int id);

  ComboBox Combo(int id) const { return ComboBox(this, id); }
  IpAddress Ip(int id) const { return IpAddress(this, id); }
  ProgressBar Progress(int id) const { return ProgressBar(this, id); }

  // Timer `number` fires OnTimer(number) every `milliseconds` until killed; setting
  // a running number restarts it. Timers end with the window.
  bool SetTimer(int number, int milliseconds);
  bool KillTimer(int number);
  // Stops every timer of the window, also a notification waiting to be delivered.
  void KillAllTimers();

  // Callable from any thread: delivers OnSystemClose() on the user-interface thread.
  // Posted while the window does not exist, it is delivered to the next window
  // created for this object, so a close that races with the opening is not lost.
  void PostSystemClose();

protected:
  Window();

  // A button (push, check, radio) was clicked; true when handled.
  virtual bool OnCommand(int id);
  // An edit's text changed (also when set by the program), the user chose an entry
  // of a drop-down list, or the user changed a field of an IP address control.
  virtual void OnChange(int id);
  virtual void OnTimer(int number);
  // The close box, Alt+F4 or a posted system close.
  virtual void OnSystemClose();

  WindowImpl& Impl() const { return *m_pImpl; }

private:
  friend struct WindowImpl;
  friend class ComboBox;
  friend class IpAddress;
  friend class ProgressBar;

  std::unique_ptr<WindowImpl> m_pImpl;
};

} // namespace ui
