/*
 * Holds the page where the user logs in with an existing account. Next starts disabled until the
 * first edit of login or password; each such edit also clears the sheet's confirmed-service flag
 * and the error display. Next checks that the sheet can store the values, copies them into the
 * lumo settings and logs in. If the login succeeds or the service reports that the user is already
 * logged in, it queries the service period. Zero marks the service valid and leads to page 3.1;
 * any failure shows the service's text for the failing code and keeps the page.
 */
#include "lumoSetup/CPage21.h"

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

CPage21::CPage21() : CPageBase(IDD_PAGE21) {}

void CPage21::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_PAGE21_LOGIN, m_strLogin);
  dx.Text(IDC_PAGE21_PASSWORD, m_strPassword);
}

bool CPage21::OnSetActive() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard CPage21::OnSetActive()\n");
  m_pSheet->EnableItem(ui::kIdWizBack, true);
  if (m_pSheet->m_bDbgPages) {
    m_pSheet->EnableItem(ui::kIdWizNext, true);
    ShowItem(IDC_PAGE21_TRY_AGAIN, true);
    ShowItem(IDC_PAGE21_ERROR_INTRO, true);
  } else {
    m_pSheet->EnableItem(ui::kIdWizNext, false);  // until the first edit
  }
  return CPageBase::OnSetActive();
}

void CPage21::ResetErrorDisplay() {
  // The two notes that ShowError hides are shown again here.
  ShowItem(IDC_PAGE21_NOTE, true);
  ShowItem(IDC_PAGE21_NOTE2, true);
  ShowItem(IDC_PAGE21_TRY_AGAIN, false);
  ShowItem(IDC_PAGE21_ERROR_INTRO, false);
  SetDlgItemText(IDC_PAGE21_ERROR, "");
  m_pSheet->EnableItem(ui::kIdWizNext, true);
}

int CPage21::ShowError(const std::string& text) {
  ShowItem(IDC_PAGE21_NOTE, false);
  ShowItem(IDC_PAGE21_NOTE2, false);
  ShowItem(IDC_PAGE21_TRY_AGAIN, true);
  ShowItem(IDC_PAGE21_ERROR_INTRO, true);
  SetDlgItemText(IDC_PAGE21_ERROR, text);
  m_pSheet->EnableItem(ui::kIdWizNext, false);
  return ui::kStayOnPage;
}

void CPage21::OnChange(int id) {
  if (id == IDC_PAGE21_LOGIN || id == IDC_PAGE21_PASSWORD) {
    // Page 3.1 enables Finish from this flag, so changed credentials must pass through Next again
    // to confirm the period.
    m_pSheet->m_bServiceValid = false;
    ResetErrorDisplay();
  }
}

int CPage21::OnWizardBack() {
  ResetErrorDisplay();
  return IDD_PAGETARGETS;
}

int CPage21::OnWizardNext() {
  UpdateData(true);
  if (!m_pSheet->CanStoreAccount(m_strLogin, m_strPassword)) {
    return ShowError(LoadString(IDS_CANNOT_STORE_CHARACTERS));
  }
  LUMO_SETTINGS& settings = m_pSheet->m_LumoSettings;
  textutil::CopyBounded(settings.szLogin, LUMO_TEXT_CHARS, m_strLogin);
  textutil::CopyBounded(settings.szPassword, LUMO_TEXT_CHARS, m_strPassword);
  if (m_pSheet->m_bDbgPages) {
    return IDD_PAGE31;
  }

  // result is reused: after a successful login it holds the period query's code, so the error text
  // below names whichever step failed.
  std::uint32_t result = Login(&settings);
  if (result == 0 || result == RVEPG_ERR_ALREADY_LOGGED_IN) {
    result = CheckValidity(IDS_PROGRESS_ACCOUNT);
    if (result == 0) {
      m_pSheet->m_bServiceValid = true;
      return IDD_PAGE31;
    }
    TracePrint(2, RVDEBUG_CTX_WIZARD, "lumo setup wizard: GetServicePeriod returned ERROR.\n");
  } else {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "lumo setup wizard: LoginLumo returned ERROR.\n");
  }
  const std::string text = GetErrorText(result);
  TracePrint(2, RVDEBUG_CTX_WIZARD, "%s\n", text.c_str());
  return ShowError(text);
}
