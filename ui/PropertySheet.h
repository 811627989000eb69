// A wizard sheet: pages in a stack, a header with title, subtitle and bitmap above
// interior pages, a watermark beside exterior pages, and a row of buttons (kIdHelp,
// kIdWizBack, kIdWizNext, kIdWizFinish, kIdCancel). The sheet never shows, hides or
// enables a button by itself (only Help follows the page's help flag); pages do
// that, and re-caption them, through the Window calls with the button's id.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/PropertyPage.h"

namespace ui {

struct SheetImpl;

class PropertySheet : public Dialog {
public:
  explicit PropertySheet(std::string caption, Window* parent = nullptr, int startPage = 0);
  ~PropertySheet() override;

  void AddPage(PropertyPage* page);   // the sheet does not own its pages
  int GetPageCount() const;
  PropertyPage* GetPage(int index) const;
  PropertyPage* GetActivePage() const;
  int GetActiveIndex() const;         // -1 before the first page is shown
  int FindPageByTemplate(int templateNumber) const;
  // Leaves the active page (OnKillActive) and shows the page at `index`.
  bool SetActivePage(int index);

  // The caption shown when the active page has no title of its own.
  void SetCaption(std::string caption);
  const std::string& Caption() const { return m_strCaption; }

  // Pictures from files (also Qt resource paths). false, and none shown, when the
  // file is missing or cannot be read.
  bool SetWatermark(const std::string& imageFile);
  bool SetHeaderBitmap(const std::string& imageFile);
  bool HasWatermark() const;
  bool HasHeaderBitmap() const;

protected:
  // Shows the start page.
  bool OnInitDialog() override;
  // The sheet's buttons; kIdHelp sends kCommandHelp to the page, then to the sheet.
  bool OnCommand(int id) override;
  // Cancels like the Cancel button, whatever its state.
  void OnSystemClose() override;
  void OnEscape() override;           // Cancel, when it is shown and enabled
  QWidget* CreateWindowWidget(QWidget* parentWidget) override;

private:
  friend class SheetWidget;
  bool CreatePage(int index);
  void ShowActivePage();
  void Navigate(int target, int step);
  void Cancel();
  void OnEnter();

  std::string m_strCaption;
  int m_nStartPage;
  std::vector<PropertyPage*> m_pages;
  std::unique_ptr<SheetImpl> m_pSheetImpl;
};

} // namespace ui
