// Lets the localiser set a window's title and its controls' texts by control id:
//   ui::LocalizableWindow texts(*this);
//   localize.LocalizeDialog(&texts, 0);
#pragma once

#include <string>
#include <vector>

#include "support/localize/RVLocalize.h"
#include "ui/Window.h"

namespace ui {

class LocalizableWindow : public IRVLocalizableWindow {
public:
  explicit LocalizableWindow(Window& window) : m_rWindow(window) {}

  bool IsWindow() const override { return m_rWindow.IsCreated(); }
  void SetWindowText(const std::string& text) override { m_rWindow.SetWindowText(text); }
  // The controls in creation order, as they are when the count is asked for.
  int GetChildCount() const override;
  int GetChildId(int index) const override;
  void SetChildText(int index, const std::string& text) override;

private:
  Window& m_rWindow;
  mutable std::vector<int> m_ids;
};

} // namespace ui
