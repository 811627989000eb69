/*
 * Checks whether a control's text fits its rectangle and, if it does not, grows the control inside
 * its parent window. A label is measured by word-wrapping its text at the label's text width, with
 * the mnemonic mark removed when a buddy is set. Buttons and group boxes are measured by their
 * single-line width. FitText widens a label only when one word is wider than its text area, then
 * gives it the height the wrapped text needs. Other controls get their needed width and shift left
 * when they would pass the window's right edge.
 */
#include "ui/ControlFit.h"

#include "ui/Mnemonic.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <climits>

namespace ui {
namespace {

constexpr int kMargin = 2;  // pixels kept free at the window's edge

// A label shows its mnemonic mark only without a buddy.
QString LabelText(const QLabel* label) {
  return label->buddy() != nullptr ? ui::WithoutMnemonic(label->text()) : label->text();
}

// The space a label's text needs at its width: {widest line, height}.
QSize LabelNeeds(const QLabel* label, int width) {
  // The text is measured at a fixed width with a practically unbounded height, so only the
  // wrapping decides the height.
  const QRect r = label->fontMetrics().boundingRect(QRect(0, 0, width, INT_MAX / 2),
                                                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                                                     LabelText(label));
  // The pixels that frame and margins add, so the result compares directly with label->height().
  const int frame = label->height() - label->contentsRect().height();
  return QSize(r.width(), r.height() + frame);
}

// A negative indent (Qt's automatic setting) subtracts nothing.
int LabelWidth(const QLabel* label) { return label->contentsRect().width() - std::max(0, label->indent()); }

int ButtonNeeds(const QWidget* control) {
  if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
    // A group box is judged by the single-line width of its title plus a fixed allowance, not by
    // its size hint.
    return group->fontMetrics().horizontalAdvance(group->title()) + 16;
  }
  return control->sizeHint().width();
}

} // namespace

bool TextFits(const QWidget* control) {
  if (const auto* label = qobject_cast<const QLabel*>(control)) {
    if (label->text().isEmpty()) return true;
    const int width = LabelWidth(label);
    const QSize needs = LabelNeeds(label, width);
    return needs.width() <= width && needs.height() <= label->height();
  }
  if (qobject_cast<const QAbstractButton*>(control) != nullptr || qobject_cast<const QGroupBox*>(control) != nullptr) {
    return ButtonNeeds(control) <= control->width();
  }
  return true;
}

void FitText(QWidget* control) {
  QWidget* window = control->parentWidget();
  if (window == nullptr || TextFits(control)) return;
  const int room = window->width() - kMargin;
  QRect g = control->geometry();
  if (auto* label = qobject_cast<QLabel*>(control)) {
    // Wider only when a single word does not fit the width, then taller.
    const int frame = g.width() - LabelWidth(label);
    const QSize needs = LabelNeeds(label, LabelWidth(label));
    if (needs.width() > LabelWidth(label)) g.setWidth(std::min(needs.width() + frame, room - g.x()));
    // The new width is applied before measuring again, because LabelWidth reads the label's
    // current contents rectangle.
    label->setGeometry(g);
    const int height = LabelNeeds(label, LabelWidth(label)).height();
    // The height never shrinks and ends kMargin above the window's bottom. For example, a window
    // 200 high and a label at y 180 allow at most 18.
    g.setHeight(std::min(std::max(height, g.height()), window->height() - kMargin - g.y()));
    label->setGeometry(g);
    return;
  }
  // Subtracting kMargin once more lets the control start at x = kMargin and still end at room,
  // which leaves a margin at both edges.
  const int width = std::min(ButtonNeeds(control), room - kMargin);
  // Example: in a window 300 wide, room is 298. A 120-wide control at x 250 would end at 370, so
  // it moves to x 178 and ends at 298.
  if (g.x() + width > room) g.moveLeft(std::max(kMargin, room - width));
  g.setWidth(width);
  control->setGeometry(g);
}

} // namespace ui
