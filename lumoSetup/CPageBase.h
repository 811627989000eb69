// Base of every wizard page: the way to the sheet, localised texts, the help
// command, the delayed progress around long service calls, and error texts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "epgservice/RedIviRe.h"
#include "ui/PropertyPage.h"

class Clumo_PropSheet;
class CProgressbar;

class CPageBase : public ui::PropertyPage {
public:
  explicit CPageBase(int templateNumber);

  // Runs `call` under the delayed progress: on a worker thread while the wizard
  // takes no input, with the waiting dialog (caption text `textId`) once the call
  // has run for a second, until it returns. The wait cursor shows meanwhile.
  void StartDelayedProgress(int textId, const std::function<void()>& call);
  // The service period query under the delayed progress; the sheet's
  // m_strValidUntil holds its text afterwards.
  std::uint32_t CheckValidity(int textId);
  // The service's text for a result code in the user interface's language.
  std::string GetErrorText(std::uint32_t code);

  Clumo_PropSheet* m_pSheet = nullptr;
  // The waiting dialog while it is shown, else null.
  CProgressbar* m_pProgressDlg = nullptr;
  // The running service call has returned.
  std::atomic<bool> m_bCheckDone{false};
  // A delayed progress is running (its call has not returned yet).
  bool m_bProgressRunning = false;
  int m_nProgressTextId;

protected:
  // Sets m_pSheet, localises the page's texts, then the framework's initialisation.
  bool OnInitDialog() override;
  // The help command opens the help file; everything else goes to the framework.
  bool OnCommand(int id) override;
  // Leaving a page opens the service library once per sheet run.
  bool OnKillActive() override;

  // Shows the waiting dialog unless the call has returned meanwhile.
  void ProgressThreadProc();

  // Finish on a result page: the settings stored, or the page says why not and
  // the wizard stays.
  bool StoreOnFinish();

  // The result pages' buttons: no Next; Finish, enabled once the service period is
  // confirmed; Back and Cancel only while it is not (the account exists then).
  void ShowResultButtons(bool serviceValid);
};

// Logs in with the block: the login folder is formed from the per-user settings
// folder. Runs without delayed progress.
std::uint32_t Login(LUMO_SETTINGS* settings);
