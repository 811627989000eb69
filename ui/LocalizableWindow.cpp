/*
 * Exposes a window's controls by index for localisation. GetChildCount takes a snapshot of the
 * window's control ids, and GetChildId and SetChildText index into that snapshot, so GetChildCount
 * must come first.
 */
#include "ui/LocalizableWindow.h"

namespace ui {

int LocalizableWindow::GetChildCount() const {
  m_ids = m_rWindow.ControlIds();
  return static_cast<int>(m_ids.size());
}

int LocalizableWindow::GetChildId(int index) const {
  // An index outside the snapshot gives 0, for which SetChildText does nothing.
  return index >= 0 && index < static_cast<int>(m_ids.size()) ? m_ids[static_cast<std::size_t>(index)] : 0;
}

void LocalizableWindow::SetChildText(int index, const std::string& text) {
  const int id = GetChildId(index);
  if (id != 0) {
    m_rWindow.SetDlgItemText(id, text);  // lists, addresses and bars keep their value
  }
}

} // namespace ui
