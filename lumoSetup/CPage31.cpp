/*
 * Holds the result page for an existing account. It shows the login and valid-until text already
 * held by the sheet, without querying the service itself, and sets the buttons from the sheet's
 * confirmed-service flag. Finish stores the settings; Back restores Next and Cancel and returns to
 * page 2.1.
 */
#include "lumoSetup/CPage31.h"

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

CPage31::CPage31() : CPageBase(IDD_PAGE31) {}

void CPage31::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_PAGE31_LOGIN, m_strLogin);
  dx.Text(IDC_PAGE31_VALID, m_strValidUntil);
}

bool CPage31::OnInitDialog() {
  CPageBase::OnInitDialog();
  SetDlgItemText(IDC_FINISH_TEXT, LoadStringWithDvrName(IDS_FINISH_TEXT));
  return true;
}

bool CPage31::OnSetActive() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard CPage31::OnSetActive()\n");
  m_strLogin = textutil::BufferToUtf8(m_pSheet->m_LumoSettings.szLogin, LUMO_TEXT_CHARS);
  m_strValidUntil = m_pSheet->m_strValidUntil;
  UpdateData(false);
  ShowResultButtons(m_pSheet->m_bServiceValid);
  return CPageBase::OnSetActive();
}

int CPage31::OnWizardNext() { return ui::kStayOnPage; }

int CPage31::OnWizardBack() {
  m_pSheet->ShowItem(ui::kIdWizFinish, false);
  m_pSheet->EnableItem(ui::kIdWizFinish, false);
  // Back is not touched here; page 2.1 enables it itself when it becomes active.
  for (int id : {ui::kIdWizNext, ui::kIdCancel}) {
    m_pSheet->ShowItem(id, true);
    m_pSheet->EnableItem(id, true);
  }
  return IDD_PAGE21;
}

bool CPage31::OnWizardFinish() { return StoreOnFinish(); }
