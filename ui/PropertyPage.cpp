/*
 * Default behaviour of a wizard page: the sheet calls these hooks while navigating, and subclasses
 * override them to steer or veto it.
 */
#include "ui/PropertyPage.h"

#include <QWidget>

#include "ui/Ids.h"
#include "ui/PropertySheet.h"
#include "ui/WindowImpl.h"

namespace ui {

PropertyPage::PropertyPage(int templateNumber) : Dialog(templateNumber) {}

bool PropertyPage::OnSetActive() {
  // Skips UpdateData(false) on the first activation after each CreateWindowWidget, which sets this
  // flag again.
  if (m_bFirstSetActive) {
    m_bFirstSetActive = false;
  } else {
    UpdateData(false);
  }
  return true;
}

bool PropertyPage::OnKillActive() { return UpdateData(true); }
// kNextInTable moves the sheet one page forward or back in the order the pages were added.
int PropertyPage::OnWizardNext() { return kNextInTable; }
int PropertyPage::OnWizardBack() { return kNextInTable; }
bool PropertyPage::OnWizardFinish() { return true; }
bool PropertyPage::OnQueryCancel() { return true; }
void PropertyPage::OnCancel() {}

bool PropertyPage::OnCommand(int id) { return Window::OnCommand(id); }

void PropertyPage::OnSystemClose() {
  if (m_pSheet) {
    m_pSheet->PostSystemClose();
  }
}

QWidget* PropertyPage::CreateWindowWidget(QWidget* parentWidget) {
  // Null when no template has this number; PropertySheet::CreatePage then fails.
  const DialogTemplate* t = FindTemplate(TemplateNumber());
  if (!t) {
    return nullptr;
  }
  auto* w = new QWidget(parentWidget);
  Impl().Attach(w);
  w->setObjectName(QString::number(TemplateNumber()));
  w->setFixedSize(DialogUnitsToPixelsX(t->width), DialogUnitsToPixelsY(t->height));
  Impl().BuildControls(w, *t);
  m_bFirstSetActive = true;
  return w;
}

} // namespace ui
