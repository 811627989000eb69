/*
 * Holds the result page after a new account is created. OnInitDialog sets the finish text and
 * starts a timer; the timer handler kills it, queries the service period under the delayed
 * progress, and then either shows the valid-until text and enables Finish, or shows the error and
 * keeps Back and Cancel usable. OnSetActive fills login and date from the sheet and, when the
 * service is already valid, calls OnInitDialog again so that the period is queried anew. Finish
 * stores the settings; Back restores the normal buttons and returns to page 2.0.
 */
#include "lumoSetup/CPage30.h"

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

namespace {

constexpr int kPeriodDelayMs = 100;

} // namespace

CPage30::CPage30() : CPageBase(IDD_PAGE30) {}

void CPage30::DoDataExchange(ui::DataExchange& dx) {
  dx.Text(IDC_PAGE30_LOGIN, m_strLogin);
  dx.Text(IDC_PAGE30_VALID, m_strValidUntil);
}

bool CPage30::OnInitDialog() {
  CPageBase::OnInitDialog();
  SetDlgItemText(IDC_FINISH_TEXT, LoadStringWithDvrName(IDS_FINISH_TEXT));
  // The period query runs later from OnTimer, not inside the dialog's initialisation.
  SetTimer(TIMER_PERIOD, kPeriodDelayMs);
  return true;
}

void CPage30::OnTimer(int number) {
  if (number != TIMER_PERIOD) {
    return;
  }
  // The timer is killed first, so each SetTimer leads to exactly one query.
  KillTimer(TIMER_PERIOD);
  const std::uint32_t result = CheckValidity(IDS_PROGRESS_PERIOD);
  const bool valid = result == 0;
  if (valid) {
    m_strValidUntil = m_pSheet->m_strValidUntil;
    SetDlgItemText(IDC_PAGE30_VALID, m_strValidUntil);
    m_pSheet->m_bServiceValid = true;
  } else {
    const std::string text = GetErrorText(result);
    TracePrint(2, RVDEBUG_CTX_WIZARD, "lumo setup wizard: GetServicePeriod returned ERROR.\n");
    TracePrint(2, RVDEBUG_CTX_WIZARD, "%s\n", text.c_str());
    SetDlgItemText(IDC_PAGE30_ERROR, text);
    m_pSheet->m_bServiceValid = false;
  }
  // Once confirmed there is no way back: the account exists.
  m_pSheet->EnableItem(ui::kIdWizFinish, valid);
  // Back and Cancel are hidden and disabled when the period is confirmed, and shown and enabled
  // when it is not.
  for (int id : {ui::kIdWizBack, ui::kIdCancel}) {
    m_pSheet->ShowItem(id, !valid);
    m_pSheet->EnableItem(id, !valid);
  }
}

bool CPage30::OnSetActive() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard CPage30::OnSetActive()\n");
  m_strLogin = textutil::BufferToUtf8(m_pSheet->m_LumoSettings.szLogin, LUMO_TEXT_CHARS);
  m_strValidUntil = m_pSheet->m_strValidUntil;
  UpdateData(false);
  const bool valid = m_pSheet->m_bServiceValid;
  ShowResultButtons(valid);
  if (valid) {
    // This re-runs the base initialisation as well, which localises the texts again and resets
    // m_pProgressDlg, and then restarts the timer.
    OnInitDialog();  // the period is queried once more
  }
  return CPageBase::OnSetActive();
}

int CPage30::OnWizardNext() { return ui::kStayOnPage; }

int CPage30::OnWizardBack() {
  // Undoes what ShowResultButtons and OnTimer may have set: Finish is hidden, and Next, Back and
  // Cancel become usable again for page 2.0.
  m_pSheet->ShowItem(ui::kIdWizFinish, false);
  m_pSheet->EnableItem(ui::kIdWizFinish, false);
  for (int id : {ui::kIdWizNext, ui::kIdWizBack, ui::kIdCancel}) {
    m_pSheet->ShowItem(id, true);
    m_pSheet->EnableItem(id, true);
  }
  SetDlgItemText(IDC_PAGE30_ERROR, "");
  return IDD_PAGE20;
}

bool CPage30::OnWizardFinish() { return StoreOnFinish(); }
