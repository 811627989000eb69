// Texts that do not fit the rectangle their control was given: longer
// translations wrap where the control wraps, or the control grows within its
// window until they fit.
#pragma once

class QWidget;

namespace ui {

// Whether the control shows its whole text (wrapped where it wraps). Controls
// whose text is their value (edits, lists, addresses, bars) always fit.
bool TextFits(const QWidget* control);
// Grows the control (taller for wrapping texts, wider for the others, moved
// left where its window ends) until its text fits, as far as the window allows.
void FitText(QWidget* control);

} // namespace ui
