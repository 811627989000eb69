// One page of a PropertySheet. Its window is created the first time it is shown and
// kept while the sheet runs, so OnInitDialog runs once and OnSetActive every time.
#pragma once

#include <string>

#include "ui/Dialog.h"

namespace ui {

class PropertySheet;

class PropertyPage : public Dialog {
public:
  explicit PropertyPage(int templateNumber);

  PropertySheet* GetSheet() const { return m_pSheet; }

  // Page properties the sheet shows while the page is active.
  void SetTitle(std::string title) { m_strTitle = std::move(title); }
  void SetHeaderTitle(std::string text) { m_strHeaderTitle = std::move(text); }
  void SetHeaderSubTitle(std::string text) { m_strHeaderSubTitle = std::move(text); }
  void SetExterior(bool exterior) { m_bExterior = exterior; }  // no header, the watermark
  void SetHasHelp(bool hasHelp) { m_bHasHelp = hasHelp; }      // enables the Help button
  const std::string& Title() const { return m_strTitle; }
  const std::string& HeaderTitle() const { return m_strHeaderTitle; }
  const std::string& HeaderSubTitle() const { return m_strHeaderSubTitle; }
  bool IsExterior() const { return m_bExterior; }
  bool HasHelp() const { return m_bHasHelp; }

protected:
  // Activation; later activations first put the fields back into the controls.
  // false keeps the sheet on the page it came from.
  virtual bool OnSetActive();
  // Leaving the page: UpdateData(true); false keeps the page.
  virtual bool OnKillActive();
  // The template number of the page to show, kStayOnPage, or kNextInTable.
  virtual int OnWizardNext();
  virtual int OnWizardBack();
  // true lets the sheet close.
  virtual bool OnWizardFinish();
  // Cancel pressed: true lets the sheet close; then OnCancel is called.
  virtual bool OnQueryCancel();
  void OnCancel() override;                 // nothing to do on a page

  bool OnCommand(int id) override;          // no OK/Cancel meaning on a page
  void OnSystemClose() override;            // goes to the sheet
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;

private:
  friend class PropertySheet;

  PropertySheet* m_pSheet = nullptr;
  std::string m_strTitle;
  std::string m_strHeaderTitle;
  std::string m_strHeaderSubTitle;
  bool m_bExterior = false;
  bool m_bHasHelp = false;
  bool m_bFirstSetActive = true;
};

} // namespace ui
