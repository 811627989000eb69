/*
 * A waiting dialog whose timer advances the bar by 10 of 1000 every 500 ms, wrapping to 0, until a
 * close is requested. OnSystemClose records the request and passes it on, and any later tick posts
 * a system close again instead of moving the bar.
 */
#include "lumoSetup/CProgressbar.h"

#include <QWidget>

#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardTemplates.h"
#include "lumoSetup/WizardText.h"

namespace {

constexpr int kRange = 1000;
constexpr int kStep = 10;
constexpr int kTickMs = 500;

} // namespace

CProgressbar::CProgressbar(int textId, ui::Window* parent)
    : ui::Dialog(IDD_PROGRESSBAR, parent),
      m_nProgressTextId(textId != 0 ? textId : static_cast<int>(IDS_PROGRESS_DEFAULT)) {
  RegisterWizardTemplates();
}

bool CProgressbar::OnInitDialog() {
  ui::Dialog::OnInitDialog();
  Progress(IDC_PROGRESSBAR).SetRange(0, kRange);
  Progress(IDC_PROGRESSBAR).SetPos(0);
  SetWindowText(LoadString(static_cast<unsigned>(m_nProgressTextId)));
  SetTimer(TIMER_PROGRESS, kTickMs);
  return true;
}

void CProgressbar::OnTimer(int number) {
  if (number != TIMER_PROGRESS) {
    return;
  }
  if (!m_bCloseRequested) {
    m_nPos += kStep;
    // From 990 the bar reaches 1000 and stays; the next tick gives 1010, which wraps to 0.
    if (m_nPos > kRange) {
      m_nPos = 0;
    }
    Progress(IDC_PROGRESSBAR).SetPos(m_nPos);
    if (Widget()) {
      Widget()->update();
    }
  } else {
    // Posted again on each tick for as long as the dialog still receives ticks.
    PostSystemClose();
  }
}

void CProgressbar::OnSystemClose() {
  m_bCloseRequested = true;
  ui::Dialog::OnSystemClose();
}
