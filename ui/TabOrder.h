// The order the Tab key visits a window's controls in: its controls in reading
// order (top to bottom, then left to right), then its row of buttons.
#pragma once

#include <vector>

class QWidget;

namespace ui {

// Controls that take the focus, in reading order of their place in their window.
std::vector<QWidget*> InReadingOrder(const std::vector<QWidget*>& controls);
// Chains `controls` (in reading order) and then `buttons` (as given).
void SetTabOrder(const std::vector<QWidget*>& controls, const std::vector<QWidget*>& buttons);
// The first control in reading order that is shown, enabled and takes the focus,
// leaving out push buttons; null when there is none.
QWidget* FirstField(const std::vector<QWidget*>& controls, const QWidget* window);

} // namespace ui
