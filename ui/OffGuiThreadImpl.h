// What windows need from RunOffGuiThread: whether a window is waiting for a call,
// and a place to keep work for it until the call has returned.
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace ui {

bool IsBlockedByBusyRun(const QWidget* w);
// Runs `fn` on the user-interface thread once `context` is no longer blocked
// (dropped when `context` is gone by then).
void DeferUntilIdle(QObject* context, std::function<void()> fn);

} // namespace ui
