/*
 * Holds the page where the user creates a new account. An edit in any of the four fields clears
 * the error display. Next reads the fields, checks that the two passwords match and that the sheet
 * can store login and password, copies the values into the sheet's lumo settings and then creates
 * the account under the delayed progress. On success the wizard goes to page 3.0. If the account
 * already exists and its period query succeeds, it is logged in and treated as an existing account
 * on page 3.1. Any other result shows the service's error text and keeps the page.
 */
#include "lumoSetup/CPage20.h"

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/LumoService.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

CPage20::CPage20() : CPageBase(IDD_PAGE20) {}

void CPage20::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_PAGE20_LOGIN, m_strLogin);
  dx.Text(IDC_PAGE20_PASSWORD, m_strPassword);
  dx.Text(IDC_PAGE20_PASSWORD2, m_strPassword2);
  dx.Text(IDC_PAGE20_EMAIL, m_strEmail);
}

bool CPage20::OnSetActive() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard CPage20::OnSetActive()\n");
  m_pSheet->EnableItem(ui::kIdWizBack, true);
  m_pSheet->EnableItem(ui::kIdWizNext, true);
  // In page-debug mode the error intro and "try again" texts are shown even though there is no
  // error.
  if (m_pSheet->m_bDbgPages) {
    ShowItem(IDC_PAGE20_ERROR_INTRO, true);
    ShowItem(IDC_PAGE20_TRY_AGAIN, true);
  }
  return CPageBase::OnSetActive();
}

void CPage20::ResetErrorDisplay() {
  ShowItem(IDC_PAGE20_ERROR_INTRO, false);
  ShowItem(IDC_PAGE20_TRY_AGAIN, false);
  SetDlgItemText(IDC_PAGE20_ERROR, "");
  m_pSheet->EnableItem(ui::kIdWizNext, true);
}

int CPage20::ShowError(const std::string& text) {
  ShowItem(IDC_PAGE20_ERROR_INTRO, true);
  ShowItem(IDC_PAGE20_TRY_AGAIN, true);
  SetDlgItemText(IDC_PAGE20_ERROR, text);
  // Next stays disabled until an edit reaches ResetErrorDisplay through OnChange.
  m_pSheet->EnableItem(ui::kIdWizNext, false);
  return ui::kStayOnPage;
}

void CPage20::OnChange(int id) {
  switch (id) {
  case IDC_PAGE20_LOGIN:
  case IDC_PAGE20_PASSWORD:
  case IDC_PAGE20_PASSWORD2:
  case IDC_PAGE20_EMAIL:
    ResetErrorDisplay();
    break;
  default:
    break;
  }
}

int CPage20::OnWizardBack() {
  ResetErrorDisplay();
  return IDD_PAGETARGETS;
}

int CPage20::OnWizardNext() {
  UpdateData(true);
  // The check runs before any copy, so a mismatch leaves the sheet's settings unchanged.
  if (m_strPassword != m_strPassword2) {
    return ShowError(GetErrorText(RVEPG_ERR_PASSWORDS_DIFFER));
  }
  if (!m_pSheet->CanStoreAccount(m_strLogin, m_strPassword)) {
    return ShowError(LoadString(IDS_CANNOT_STORE_CHARACTERS));
  }
  LUMO_SETTINGS& settings = m_pSheet->m_LumoSettings;
  textutil::CopyBounded(settings.szLogin, LUMO_TEXT_CHARS, m_strLogin);
  textutil::CopyBounded(settings.szPassword, LUMO_TEXT_CHARS, m_strPassword);
  textutil::CopyBounded(settings.szEmail, LUMO_TEXT_CHARS, m_strEmail);
  // Page-debug mode skips the service entirely and goes straight to page 3.0 with the copied
  // values.
  if (m_pSheet->m_bDbgPages) {
    return IDD_PAGE30;
  }

  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: try to create new lumo account\n");
  std::uint32_t result = 0;
  // The lambda writes result by reference. Result 0 means the account was created; any other value
  // is a service error code.
  StartDelayedProgress(IDS_PROGRESS_CREATE, [&] { result = m_pSheet->CreateAccount(); });
  if (result == 0) {
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: successfully created new lumo account\n");
    return IDD_PAGE30;
  }
  // The && means the period query runs only when the service reports that the account exists. A
  // failed query falls through to the error display, with the error text taken from the create
  // result.
  if (result == RVEPG_ERR_ACCOUNT_EXISTS && CheckValidity(IDS_PROGRESS_ACCOUNT) == 0) {
    // The account is there and its period runs: take it as an existing account.
    if (LumoService().InitLumo() == 0) {
      Login(&settings);
    }
    m_pSheet->m_bServiceValid = true;
    return IDD_PAGE31;
  }
  const std::string text = GetErrorText(result);
  TracePrint(2, RVDEBUG_CTX_WIZARD, "lumo setup wizard: CreateAccount returned ERROR.\n");
  TracePrint(2, RVDEBUG_CTX_WIZARD, "%s\n", text.c_str());
  return ShowError(text);
}
