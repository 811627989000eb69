#include "ui/OffGuiThread.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "ui/OffGuiThreadImpl.h"

namespace ui {
namespace {

// Swallows user input aimed at the windows of a running call.
class InputBlocker : public QObject {
protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

struct BusyState {
  // One list per nested call; windows closed during the call drop out by themselves.
  std::vector<std::vector<QPointer<QWidget>>> blocked;
  InputBlocker* blocker = nullptr;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> deferred;
};

BusyState& State() {
  static BusyState state;
  return state;
}

bool IsUserInput(QEvent::Type type) {
  switch (type) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
  case QEvent::KeyPress:
  case QEvent::KeyRelease:
  case QEvent::Shortcut:
  case QEvent::ShortcutOverride:
  case QEvent::ContextMenu:
  case QEvent::TouchBegin:
  case QEvent::TouchUpdate:
  case QEvent::TouchEnd:
  case QEvent::Drop:
  case QEvent::Close:
    return true;
  default:
    return false;
  }
}

bool InputBlocker::eventFilter(QObject* watched, QEvent* event) {
  if (watched->isWidgetType() && IsUserInput(event->type()) &&
      IsBlockedByBusyRun(static_cast<QWidget*>(watched))) {
    event->ignore();  // an accepted close event would still close the window
    return true;
  }
  return QObject::eventFilter(watched, event);
}

// Hands deferred work to the event loop once its window is free again.
void ReleaseDeferred() {
  BusyState& s = State();
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> keep;
  for (auto& [context, fn] : s.deferred) {
    if (!context) {
      continue;
    }
    auto* w = qobject_cast<QWidget*>(context.data());
    if (w && IsBlockedByBusyRun(w)) {
      keep.emplace_back(context, std::move(fn));
    } else {
      QTimer::singleShot(0, context.data(), std::move(fn));
    }
  }
  s.deferred = std::move(keep);
}

} // namespace

bool IsBlockedByBusyRun(const QWidget* w) {
  const BusyState& s = State();
  if (s.blocked.empty() || !w) {
    return false;
  }
  const QWidget* top = w->window();
  for (const auto& windows : s.blocked) {
    for (const QPointer<QWidget>& window : windows) {
      if (window == top) {
        return true;
      }
    }
  }
  return false;
}

void DeferUntilIdle(QObject* context, std::function<void()> fn) {
  State().deferred.emplace_back(context, std::move(fn));
}

bool IsBusy() { return !State().blocked.empty(); }

namespace {

// Ends the busy state of the innermost call.
void LeaveBusy() {
  BusyState& s = State();
  s.blocked.pop_back();
  if (s.blocked.empty()) {
    qApp->removeEventFilter(s.blocker);
    delete s.blocker;
    s.blocker = nullptr;
  }
}

} // namespace

bool RunOffGuiThread(const std::function<void()>& work, int delayMilliseconds,
                     const std::function<void()>& onDelay, const std::function<void()>& onDone) {
  BusyState& s = State();
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    windows.emplace_back(w);
  }
  s.blocked.push_back(std::move(windows));
  if (!s.blocker) {
    s.blocker = new InputBlocker();
    qApp->installEventFilter(s.blocker);
  }

  QEventLoop loop;
  QObject guiContext;  // queued calls from the worker run on this thread
  bool finished = false;
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        work();
      } catch (...) {
        // Nothing may escape the worker; the caller learns the outcome from `work`.
      }
      QMetaObject::invokeMethod(&guiContext, [&] {
        finished = true;
        if (onDone) {
          onDone();
        }
        loop.quit();
      }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    LeaveBusy();  // the windows take input again; the caller decides what to do
    return false;
  }

  QTimer delay;
  delay.setSingleShot(true);
  QObject::connect(&delay, &QTimer::timeout, &guiContext, [&] {
    if (!finished && onDelay) {
      onDelay();
    }
  });
  delay.start(std::max(delayMilliseconds, 0));
  // Quits once the worker's completion has run; a dialog opened by onDelay keeps
  // the loop below it until it closes.
  loop.exec();
  delay.stop();
  worker.join();

  LeaveBusy();
  ReleaseDeferred();
  return true;
}

} // namespace ui
