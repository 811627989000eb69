// A dialog built from a template and run modally. Its window exists from DoModal
// until the run ends; the member fields keep their values afterwards.
#pragma once

#include "ui/DataExchange.h"
#include "ui/Ids.h"
#include "ui/Template.h"
#include "ui/Window.h"

namespace ui {

class Dialog : public Window {
public:
  explicit Dialog(int templateNumber, Window* parent = nullptr);
  ~Dialog() override;

  // Creates the window, runs OnInitDialog and the modal loop; returns the result of
  // EndDialog, or -1 when the window cannot be created (template missing, already
  // running).
  int DoModal();
  // Ends the modal run with `result`; called during OnInitDialog, the dialog ends
  // without being shown.
  void EndDialog(int result);

  // true: controls to fields (a failure focuses the control and returns false);
  // false: fields to controls.
  bool UpdateData(bool saveAndValidate = true);

  int TemplateNumber() const { return m_nTemplate; }
  // The control whose value the last UpdateData(true) could not read; 0 when it could.
  int FailedControl() const { return m_nFailedControl; }
  Window* Parent() const { return m_pParent; }

protected:
  virtual bool OnInitDialog();                  // UpdateData(false)
  virtual void DoDataExchange(DataExchange& dx);
  virtual void OnOK();                          // UpdateData(true), then EndDialog(kIdOk)
  virtual void OnCancel();                      // EndDialog(kIdCancel)

  bool OnCommand(int id) override;              // kIdOk -> OnOK, kIdCancel -> OnCancel
  void OnSystemClose() override;                // EndDialog(kIdCancel)

  // Builds the window with its controls; the sheet and pages build theirs differently.
  virtual QWidget* CreateWindowWidget(QWidget* parentWidget);
  // The Escape key: kIdCancel unless the Cancel control exists and is disabled.
  virtual void OnEscape();

  void SetParent(Window* parent) { m_pParent = parent; }

private:
  friend class DialogWidget;
  friend class PropertySheet;

  int m_nTemplate;
  Window* m_pParent;
  bool m_bRunning = false;
  bool m_bEndRequested = false;
  int m_nResult = 0;
  int m_nFailedControl = 0;
};

} // namespace ui
