// Driving real windows in tests, headless: find controls by id, click and type like
// a user, and script modal dialogs from inside their own loop.
#pragma once

#include <functional>
#include <string_view>

#include <QImage>

#include "ui/Dialog.h"

class QApplication;
class QWidget;

namespace ui::testing {

// The application object, created once; uses the offscreen platform unless
// QT_QPA_PLATFORM says otherwise.
QApplication& EnsureApplication();

// Like the user: only a visible, enabled control reacts. false when it does not.
bool Click(const Window& window, int id);
// Replaces the text of an edit or IP address control key by key ("10.0.0.1").
bool TypeText(const Window& window, int id, std::string_view text);
// Moves a drop-down list's selection with the arrow keys.
bool SelectComboItem(const Window& window, int id, int index);

// `script` runs inside the loop of the next modal dialog that is shown.
void OnNextModal(std::function<void(QWidget* dialog)> script);

struct ModalRun {
  int result = 0;
  bool timedOut = false;  // the script did not end the dialog in time; it was closed
};
// dialog.DoModal() with `script` running inside its loop.
ModalRun RunModal(Dialog& dialog, std::function<void()> script, int timeoutMs = 20000);

// Processes events until `condition` holds; false after timeoutMs.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 5000);

QImage Grab(const Window& window);

} // namespace ui::testing
