/*
 * Holds the first page. Its text is the intro string with the DVR name, followed by the four
 * string-table entries after it, each set off by a blank line. Back is hidden and disabled, and
 * Next leads to page 1.0.
 */
#include "lumoSetup/CPageIntro.h"

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"

CPageIntro::CPageIntro() : CPageBase(IDD_PAGEINTRO) {}

bool CPageIntro::OnInitDialog() {
  CPageBase::OnInitDialog();
  std::string text = "\n" + LoadStringWithDvrName(IDS_INTRO_TEXT);
  // With IDS_INTRO_TEXT as n, the entries n+1 through n+4 are loaded.
  for (unsigned id = IDS_INTRO_TEXT + 1; id <= IDS_INTRO_TEXT + 4; ++id) {
    text += "\n\n" + LoadString(id);
  }
  SetDlgItemText(IDC_INTRO_TEXT, text);
  m_pSheet->EnableItem(ui::kIdWizBack, false);
  m_pSheet->ShowItem(ui::kIdWizBack, false);
  return true;
}

bool CPageIntro::OnSetActive() {
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard CPageIntro::OnSetActive()\n");
  return CPageBase::OnSetActive();
}

int CPageIntro::OnWizardNext() { return IDD_PAGE10; }
int CPageIntro::OnWizardBack() { return ui::kStayOnPage; }
