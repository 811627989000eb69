/*
 * Pushes and pops Qt's override wait cursor, counting nested Begin calls in one counter.
 */
#include "ui/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace ui {
namespace {
int g_nWaitCursors = 0;
} // namespace

void BeginWaitCursor() {
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++g_nWaitCursors;
}

void EndWaitCursor() {
  // Unmatched End calls are ignored, so overrides pushed elsewhere stay.
  if (g_nWaitCursors > 0) {
    --g_nWaitCursors;
    QGuiApplication::restoreOverrideCursor();
  }
}

bool IsWaitCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

} // namespace ui
