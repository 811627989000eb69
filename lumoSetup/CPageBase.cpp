/*
 * Shared behaviour of all wizard pages. OnInitDialog has to run first, because it sets m_pSheet,
 * which the other methods use. Long service calls go through StartDelayedProgress: it hands the
 * call to RunOffGuiThread with a one-second delay before ProgressThreadProc may show the waiting
 * dialog, plus a completion step that ends the wait cursor, sets m_bCheckDone and closes the
 * dialog. CheckValidity and the pages build on this. Login and GetErrorText reach the service
 * through LumoService.
 */
#include "lumoSetup/CPageBase.h"

#include <chrono>
#include <thread>

#include "lumoSetup/CProgressbar.h"
#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/LumoService.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardHelp.h"
#include "lumoSetup/WizardText.h"
#include "lumoSetup/WizardTrace.h"
#include "platform/folders/Folders.h"
#include "settings/ProxyAndFolders.h"
#include "support/localize/RVLocalize.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "ui/Ids.h"
#include "ui/LocalizableWindow.h"
#include "ui/OffGuiThread.h"
#include "ui/WaitCursor.h"

namespace {

constexpr int kProgressDelayMs = 1000;
constexpr auto kDebugSleep = std::chrono::milliseconds(6000);

} // namespace

CPageBase::CPageBase(int templateNumber)
    : ui::PropertyPage(templateNumber), m_nProgressTextId(IDS_PROGRESS_DEFAULT) {}

bool CPageBase::OnInitDialog() {
  // The cast presumes that every page's sheet is a Clumo_PropSheet.
  m_pSheet = static_cast<Clumo_PropSheet*>(GetSheet());
  m_pProgressDlg = nullptr;
  ui::LocalizableWindow texts(*this);
  RV_GetLocalizer().LocalizeDialog(&texts, 0);
  return ui::PropertyPage::OnInitDialog();
}

bool CPageBase::StoreOnFinish() {
  // On failure false is returned, so the wizard stays open, and the finish text control shows the
  // failure message instead.
  if (m_pSheet->StoreSettings()) return true;
  SetDlgItemText(IDC_FINISH_TEXT, LoadStringWithDvrName(IDS_STORE_FAILED));
  return false;
}

bool CPageBase::OnKillActive() {
  // m_pSheet is null until OnInitDialog has run.
  if (m_pSheet) m_pSheet->InitLumoOnce();
  return ui::PropertyPage::OnKillActive();
}

bool CPageBase::OnCommand(int id) {
  if (id == ui::kCommandHelp) {
    OpenHelp();
    return true;
  }
  return ui::PropertyPage::OnCommand(id);
}

void CPageBase::StartDelayedProgress(int textId, const std::function<void()>& call) {
  // Reset before every call, so that a finished earlier call does not suppress the waiting dialog
  // for this one.
  m_bCheckDone = false;
  m_nProgressTextId = textId;
  m_bProgressRunning = true;
  const bool sleepAfterCall = m_pSheet && m_pSheet->m_bDbgSleep;

  ui::BeginWaitCursor();
  // The work holds call by reference, so the call object must stay alive until the work has run.
  auto work = [&call, sleepAfterCall] {
    CWorkerTrace trace;
    call();
    if (sleepAfterCall) {
      std::this_thread::sleep_for(kDebugSleep);
    }
  };
  auto done = [this] {
    ui::EndWaitCursor();
    m_bCheckDone = true;
    if (m_pProgressDlg) {
      m_pProgressDlg->PostSystemClose();
    }
  };
  // The progress step is given kProgressDelayMs, so a call that returns within a second never
  // shows the dialog, because ProgressThreadProc finds m_bCheckDone already set.
  if (ui::RunOffGuiThread(work, kProgressDelayMs, [this] { ProgressThreadProc(); }, done)) {
    TracePrint(5, RVDEBUG_CTX_WIZARD, "successfully created new thread for delayed progress on CheckValidity\n");
  } else {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "could not create new thread for delayed progress on CheckValidity\n");
    // When no thread can be made, the call runs here on the GUI thread, followed by the same debug
    // sleep and completion step but without the waiting dialog.
    call();
    if (sleepAfterCall) {
      std::this_thread::sleep_for(kDebugSleep);
    }
    done();
  }
  m_bProgressRunning = false;
}

void CPageBase::ProgressThreadProc() {
  if (m_bCheckDone) {
    return;
  }
  CProgressbar dialog(m_nProgressTextId, this);
  // m_pProgressDlg points to this stack object only while DoModal runs, which lets the completion
  // step post its close.
  m_pProgressDlg = &dialog;
  dialog.DoModal();
  m_pProgressDlg = nullptr;
}

std::uint32_t CPageBase::CheckValidity(int textId) {
  std::uint32_t result = 0;
  std::int64_t validUntil = 0;
  StartDelayedProgress(textId, [&] { result = m_pSheet->QueryServicePeriod(&validUntil); });
  // The sheet receives the code even on failure; validUntil then stays 0 unless the query wrote
  // it.
  m_pSheet->SetServicePeriod(result, validUntil);
  return result;
}

std::string CPageBase::GetErrorText(std::uint32_t code) {
  // The buffer is zero-filled, so the conversion ends at the terminator even when the service
  // writes nothing.
  char16_t buffer[RVEPG_ERROR_TEXT_CHARS] = {};
  LumoService().GetErrorString(code, RV_GetLocalizer().GetLanguageId(), buffer, RVEPG_ERROR_TEXT_CHARS);
  return textutil::BufferToUtf8(buffer, RVEPG_ERROR_TEXT_CHARS);
}

std::uint32_t Login(LUMO_SETTINGS* settings) {
  std::string folder;
  // Without a settings folder, folder stays empty and an empty path is passed to LoginLumo.
  if (GetSettingsFolder(folder, false, true)) {
    folder += "/lumo";
    if (!platform::folders::CreateFolderTree(folder)) {
      // A failure to create the folder is only traced; the login still goes ahead.
      TracePrint(2, RVDEBUG_CTX_WIZARD, "Login() - could not create %s\n", folder.c_str());
    }
  } else {
    TracePrint(2, RVDEBUG_CTX_WIZARD, "Login() - no settings folder\n");
  }
  const std::u16string wide = textutil::Utf8ToUtf16(folder);
  return LumoService().LoginLumo(wide.c_str(), *settings);
}

void CPageBase::ShowResultButtons(bool serviceValid) {
  m_pSheet->ShowItem(ui::kIdWizNext, false);
  m_pSheet->EnableItem(ui::kIdWizNext, false);
  m_pSheet->ShowItem(ui::kIdWizFinish, true);
  m_pSheet->EnableItem(ui::kIdWizFinish, serviceValid);
  for (int id : {ui::kIdWizBack, ui::kIdCancel}) {
    m_pSheet->ShowItem(id, !serviceValid);
    m_pSheet->EnableItem(id, !serviceValid);
  }
}
