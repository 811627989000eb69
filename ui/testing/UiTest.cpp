/*
 * Drives real Qt widgets from tests: a QApplication made once on the offscreen platform, helpers
 * that find a Window's control by id and send it synthetic mouse and key events only while it is
 * visible and enabled, and a watcher that hands queued scripts to modal dialogs as they appear.
 * RunModal queues its script through that watcher, then blocks in DoModal while a watchdog timer
 * ends dialogs the script leaves open.
 */
#include "ui/testing/UiTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>

#include "ui/IpAddressEdit.h"

namespace ui::testing {
namespace {

bool Reachable(QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// One key press and release for a character, also outside ASCII.
void TypeChar(QWidget* target, QChar c) {
  // ASCII goes through keyClick so a key code is set; other characters carry only their text with
  // Key_unknown.
  if (c.unicode() < 0x80) {
    QTest::keyClick(target, c.toLatin1());
  } else {
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

// Hands every modal dialog that is shown to the next waiting script.
class ModalWatcher : public QObject {
public:
  std::deque<std::function<void(QWidget*)>> scripts;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only modal top-level dialogs take a script, in the order OnNextModal queued them; other
    // shows pass through unchanged.
    if (event->type() == QEvent::Show && !scripts.empty()) {
      auto* dialog = qobject_cast<QDialog*>(watched);
      if (dialog && dialog->isWindow() && dialog->isModal()) {
        auto script = std::move(scripts.front());
        scripts.pop_front();
        QPointer<QDialog> target(dialog);
        // Deferred to the next loop pass, so the script runs inside the dialog's own loop after it
        // is shown; the QPointer skips it if the dialog was deleted first.
        QTimer::singleShot(0, [script = std::move(script), target] {
          if (target) {
            script(target);
          }
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

ModalWatcher& Watcher() {
  // Made once and never deleted, so the filter stays installed for the whole test run.
  static ModalWatcher* watcher = [] {
    auto* w = new ModalWatcher();
    EnsureApplication().installEventFilter(w);
    return w;
  }();
  return *watcher;
}

} // namespace

QApplication& EnsureApplication() {
  static QApplication* app = [] {
    // A platform chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Static because QApplication keeps referring to argc and argv for its whole lifetime.
    static int argc = 1;
    static char name[] = "ui-test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

bool Click(const Window& window, int id) {
  auto* button = qobject_cast<QAbstractButton*>(window.Control(id));
  if (!Reachable(button)) {
    return false;
  }
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

bool TypeText(const Window& window, int id, std::string_view text) {
  QWidget* control = window.Control(id);
  if (!Reachable(control)) {
    return false;
  }
  const QString keys = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setFocus();
    edit->selectAll();
    // Typing nothing would leave the selected text in place, so Delete removes it.
    if (keys.isEmpty()) {
      QTest::keyClick(edit, Qt::Key_Delete);
    }
    for (QChar c : keys) {
      TypeChar(edit, c);
    }
    return true;
  }
  if (auto* ip = dynamic_cast<IpAddressEdit*>(control)) {
    for (int i = 0; i < 4; ++i) {
      ip->Field(i)->clear();
    }
    ip->Field(0)->setFocus();
    for (QChar c : keys) {
      // Each character goes to whichever field holds focus at that moment, so focus moves made by
      // the control between fields are followed.
      QWidget* field = ip->focusWidget() ? ip->focusWidget() : ip->Field(0);
      TypeChar(field, c);
    }
    return true;
  }
  return false;
}

bool SelectComboItem(const Window& window, int id, int index) {
  auto* combo = qobject_cast<QComboBox*>(window.Control(id));
  if (!Reachable(combo) || index < 0 || index >= combo->count()) {
    return false;
  }
  combo->setFocus();
  // One arrow key per step; e.g. from index 1 to index 4 takes three Down presses.
  while (combo->currentIndex() != index) {
    QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
  }
  return true;
}

void OnNextModal(std::function<void(QWidget* dialog)> script) {
  Watcher().scripts.push_back(std::move(script));
}

ModalRun RunModal(Dialog& dialog, std::function<void()> script, int timeoutMs) {
  ModalRun run;
  OnNextModal([script = std::move(script)](QWidget*) { script(); });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&run] {
    run.timedOut = true;
    // Ends the modal dialogs from the innermost outward with result -2.
    while (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      modal->done(-2);
      if (QApplication::activeModalWidget() == modal) {
        break;  // ends once its loop runs again
      }
    }
  });
  watchdog.start(timeoutMs);
  // DoModal blocks here; the watchdog on this stack frame stays alive until it returns.
  run.result = dialog.DoModal();
  return run;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
  return QTest::qWaitFor(condition, timeoutMs);
}

QImage Grab(const Window& window) {
  QWidget* w = window.Widget();
  return w ? w->grab().toImage() : QImage();
}

} // namespace ui::testing
