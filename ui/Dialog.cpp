/*
 * Runs a template-built dialog modally and routes its window events back to the owning Dialog.
 * DoModal builds the DialogWidget and lets OnInitDialog fill the controls. It then runs
 * QDialog::exec, unless EndDialog was already called. EndDialog records the result and ends exec
 * only while exec is running. The widget turns Escape and the close box into OnEscape and a system
 * close for the owner. The widget is deleted after each run, and the destructor deletes any widget
 * still left.
 */
#include "ui/Dialog.h"

#include <QCloseEvent>

#include "support/trace/RVTrace.h"
#include "ui/DialogWidget.h"
#include "ui/Ids.h"
#include "ui/TabOrder.h"
#include "ui/WindowImpl.h"

namespace ui {

DialogWidget::DialogWidget(Dialog& owner, QWidget* parent) : QDialog(parent), m_rOwner(owner) {}

// QDialog::reject is not called, so Escape alone never closes the window; the owner decides in
// OnEscape.
void DialogWidget::reject() { m_rOwner.OnEscape(); }

void DialogWidget::closeEvent(QCloseEvent* event) {
  // The close box is a system command for the owner to handle; EndDialog hides us.
  event->ignore();
  m_rOwner.Impl().DeliverSystemClose();
}

Dialog::Dialog(int templateNumber, Window* parent) : m_nTemplate(templateNumber), m_pParent(parent) {}

Dialog::~Dialog() {
  // While the derived parts still exist, in case the widget reports its end.
  delete Impl().widget.data();
}

int Dialog::DoModal() {
  // Re-entry is refused: m_bRunning covers the exec loop, and IsCreated covers a window that
  // already exists.
  if (m_bRunning || IsCreated()) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "ui::Dialog::DoModal() - dialog %d is already running\n", m_nTemplate);
    return -1;
  }
  QWidget* parentWidget = m_pParent ? m_pParent->Widget() : nullptr;
  if (parentWidget) {
    // The dialog is parented to the top-level window of the parent's widget, not to the child
    // widget itself.
    parentWidget = parentWidget->window();
  }
  QWidget* w = CreateWindowWidget(parentWidget);
  // A derived CreateWindowWidget may return null or a widget that is not a dialog; both end the
  // call with -1.
  auto* dialog = dynamic_cast<QDialog*>(w);
  if (!dialog) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "ui::Dialog::DoModal() - no dialog template %d\n", m_nTemplate);
    delete w;
    return -1;
  }
  // The flags are reset before OnInitDialog, so an EndDialog made during initialisation is noticed
  // and exec is skipped.
  m_bEndRequested = false;
  m_nResult = 0;
  OnInitDialog();
  if (!m_bEndRequested) {
    m_bRunning = true;
    const int result = dialog->exec();
    m_bRunning = false;
    if (!m_bEndRequested) {
      m_nResult = result;  // ended by someone else than EndDialog
    }
  }
  // The widget is destroyed after every run; the member fields keep whatever values UpdateData
  // last wrote.
  delete Impl().widget.data();
  return m_nResult;
}

void Dialog::EndDialog(int result) {
  m_nResult = result;
  m_bEndRequested = true;
  auto* dialog = qobject_cast<QDialog*>(Impl().widget.data());
  // Before exec starts, only the result is stored, and DoModal then skips exec.
  if (m_bRunning && dialog) {
    dialog->done(result);
  }
}

bool Dialog::UpdateData(bool saveAndValidate) {
  if (!IsCreated()) {
    return false;
  }
  DataExchange dx(*this, saveAndValidate);
  DoDataExchange(dx);
  // The id is stored before the check, so a successful exchange resets it to 0.
  m_nFailedControl = dx.FailedId();
  if (dx.Failed()) {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "ui::Dialog::UpdateData() - control %d of dialog %d holds no valid value\n",
               dx.FailedId(), m_nTemplate);
    SetItemFocus(dx.FailedId());
    return false;
  }
  return true;
}

bool Dialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnOK() {
  if (UpdateData(true)) {
    EndDialog(kIdOk);
  }
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

bool Dialog::OnCommand(int id) {
  if (id == kIdOk) {
    OnOK();
    return true;
  }
  if (id == kIdCancel) {
    OnCancel();
    return true;
  }
  return false;
}

void Dialog::OnSystemClose() { EndDialog(kIdCancel); }

void Dialog::OnEscape() {
  // A dialog with no Cancel control still cancels on Escape.
  if (!Control(kIdCancel) || IsItemEnabled(kIdCancel)) {
    OnCommand(kIdCancel);
  }
}

QWidget* Dialog::CreateWindowWidget(QWidget* parentWidget) {
  const DialogTemplate* t = FindTemplate(m_nTemplate);
  if (!t) {
    return nullptr;
  }
  auto* w = new DialogWidget(*this, parentWidget);
  Impl().Attach(w);
  ApplyDialogFont(w);
  w->setObjectName(QString::number(m_nTemplate));
  w->setWindowTitle(QString::fromStdString(t->caption));
  // The window gets a fixed pixel size converted from the template's dialog units.
  w->setFixedSize(DialogUnitsToPixelsX(t->width), DialogUnitsToPixelsY(t->height));
  Impl().BuildControls(w, *t);
  // Fields first, in reading order, then the push buttons.
  std::vector<QWidget*> fields, buttons;
  for (const ControlRecord& r : Impl().controls) {
    const bool push = r.kind == ControlKind::Button || r.kind == ControlKind::DefaultButton;
    (push ? buttons : fields).push_back(r.widget);
  }
  SetTabOrder(fields, InReadingOrder(buttons));
  // Focus goes to the field that FirstField picks, if there is one.
  if (QWidget* first = FirstField(fields, w)) first->setFocus(Qt::OtherFocusReason);
  return w;
}

} // namespace ui
