/*
 * Holds the first choice of the wizard: create a new account, use an existing one, or decide
 * later. Each radio command stores its control number in m_nChoice. Next then either ends the
 * sheet for "later", or marks the sheet for a new or an existing account, copies the system proxy
 * into the sheet's lumo settings and moves on to the targets page. Back is hidden and disabled
 * whenever this page becomes active.
 */
#include "lumoSetup/CPage10.h"

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

namespace {

constexpr int kSystemProxyChars = 128;

} // namespace

CPage10::CPage10() : CPageBase(IDD_PAGE10), m_nChoice(IDC_PAGE10_RADIO_NEW) {}

bool CPage10::OnInitDialog() {
  CPageBase::OnInitDialog();
  CheckItem(IDC_PAGE10_RADIO_NEW, true);
  // Set together with the check so that Next sees the new-account choice even when no radio
  // command arrives.
  m_nChoice = IDC_PAGE10_RADIO_NEW;
  return true;
}

bool CPage10::OnCommand(int id) {
  switch (id) {
  case IDC_PAGE10_RADIO_NEW:
  case IDC_PAGE10_RADIO_EXISTING:
  case IDC_PAGE10_RADIO_LATER:
    m_nChoice = id;
    return true;
  default:
    return CPageBase::OnCommand(id);
  }
}

bool CPage10::OnSetActive() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard CPage10::OnSetActive()\n");
  m_pSheet->EnableItem(ui::kIdWizBack, false);
  m_pSheet->ShowItem(ui::kIdWizBack, false);
  m_pSheet->EnableItem(ui::kIdWizNext, true);
  return CPageBase::OnSetActive();
}

int CPage10::OnWizardNext() {
  // Any choice other than LATER or NEW, which in practice is EXISTING, takes the default branch.
  switch (m_nChoice) {
  case IDC_PAGE10_RADIO_LATER:
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: Do not use lumo!\n");
    // The sheet is ended with result 0, and kStayOnPage keeps the page from advancing in the
    // meantime.
    m_pSheet->EndDialog(0);
    return ui::kStayOnPage;
  case IDC_PAGE10_RADIO_NEW:
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: create new account\n");
    m_pSheet->m_bNewAccount = true;
    break;
  default:
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: use existing account\n");
    m_pSheet->m_bNewAccount = false;
    break;
  }
  // Every pass forward takes the system proxy again, replacing one set before.
  char16_t proxy[kSystemProxyChars] = {};
  // The buffer is zero-filled, so an empty proxy text is copied when nothing is written into it.
  m_pSheet->GetSystemProxyString(proxy, kSystemProxyChars);
  textutil::CopyBounded(m_pSheet->m_LumoSettings.szProxy, LUMO_TEXT_CHARS,
                        textutil::BufferView(proxy, kSystemProxyChars));
  // The flag is set to 1 even when the copied proxy text is empty.
  m_pSheet->m_LumoSettings.bProxyEnabled = 1;
  return IDD_PAGETARGETS;
}

int CPage10::OnWizardBack() { return ui::kStayOnPage; }
