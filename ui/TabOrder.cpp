/*
 * Sorts a window's focusable controls into reading order and links Qt's tab chain through them and
 * then through the given buttons; a control with a focus proxy is replaced by its own focusable
 * child fields, left to right.
 */
#include "ui/TabOrder.h"

#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace ui {
namespace {

// A control with a focus proxy counts even when it takes no Tab focus itself, because AppendFields
// visits its fields instead.
bool TakesFocus(const QWidget* w) { return (w->focusPolicy() & Qt::TabFocus) || w->focusProxy() != nullptr; }

// A control made of fields (an IP address) is visited field by field.
void AppendFields(QWidget* w, std::vector<QWidget*>& chain) {
  if (w->focusProxy() == nullptr) {
    chain.push_back(w);
    return;
  }
  std::vector<QWidget*> fields;
  for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->focusPolicy() & Qt::TabFocus) fields.push_back(child);
  }
  std::stable_sort(fields.begin(), fields.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
  chain.insert(chain.end(), fields.begin(), fields.end());
}

} // namespace

std::vector<QWidget*> InReadingOrder(const std::vector<QWidget*>& controls) {
  std::vector<QWidget*> ordered;
  for (QWidget* w : controls) {
    if (w != nullptr && TakesFocus(w)) ordered.push_back(w);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const QWidget* a, const QWidget* b) {
    // Controls of one line may differ by a few pixels in their top.
    const int ya = a->y() / 8, yb = b->y() / 8;
    return ya != yb ? ya < yb : a->x() < b->x();
  });
  return ordered;
}

void SetTabOrder(const std::vector<QWidget*>& controls, const std::vector<QWidget*>& buttons) {
  std::vector<QWidget*> chain;
  for (QWidget* w : InReadingOrder(controls)) AppendFields(w, chain);
  for (QWidget* b : buttons) {
    if (b != nullptr) chain.push_back(b);
  }
  // Each pair links one widget to the next; with fewer than two widgets nothing changes.
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QWidget* FirstField(const std::vector<QWidget*>& controls, const QWidget* window) {
  for (QWidget* w : InReadingOrder(controls)) {
    if (qobject_cast<QPushButton*>(w) == nullptr && w->isVisibleTo(window) && w->isEnabled()) return w;
  }
  return nullptr;
}

} // namespace ui
