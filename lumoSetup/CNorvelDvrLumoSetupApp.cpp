/*
 * Starts and ends the setup wizard program. RegisterSystemFacts hands the settings layer two
 * callbacks: the localiser's language and the Qt screen list. InitInstance then opens the trace
 * log, asks for a firewall entry, reads the debug switches from the command line and runs the
 * property sheet modally, keeping its result. ExitInstance stops tracing for the current thread,
 * clears the wizard log file name and turns the kept sheet result into the exit status, so it must
 * run after InitInstance.
 */
#include "lumoSetup/CNorvelDvrLumoSetupApp.h"

#include <utility>

#include <QGuiApplication>
#include <QScreen>

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardOptions.h"
#include "lumoSetup/WizardText.h"
#include "lumoSetup/WizardTrace.h"
#include "settings/ProxyAndFolders.h"
#include "settings/SettingsEnvironment.h"
#include "support/firewall/CRVWindowsFirewall.h"
#include "support/localize/RVLocalize.h"
#include "support/trace/RVTrace.h"

namespace {

constexpr char kProgramFile[] = "lumo_Wizard.exe";
constexpr char kFirewallSuffix[] = "(lumo Setup)";

std::uint16_t CurrentUiLanguage() { return RV_GetLocalizer().GetLanguageId(); }

// Without a running Qt application this returns false and leaves out as it was. Otherwise out is
// rebuilt with one entry per screen, and the result is false only when no screen is listed.
bool ScreensOfTheDisplay(RV_SCREEN_INFO& out) {
  if (QGuiApplication::instance() == nullptr) return false;
  out.monitors.clear();
  QList<QScreen*> screens = QGuiApplication::screens();
  // The primary screen comes first, as the settings expect.
  if (QScreen* primary = QGuiApplication::primaryScreen()) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  for (const QScreen* screen : screens) {
    const QRect all = screen->geometry();
    const QRect work = screen->availableGeometry();
    // QRect's right() and bottom() are inclusive, so 1 is added to get exclusive edges. For
    // example, a 1920-pixel-wide screen at x 0 has right() 1919 and is stored with right edge
    // 1920.
    out.monitors.push_back({{all.left(), all.top(), all.right() + 1, all.bottom() + 1},
                            {work.left(), work.top(), work.right() + 1, work.bottom() + 1}});
  }
  return !out.monitors.empty();
}

} // namespace

void CNorvelDvrLumoSetupApp::RegisterSystemFacts() {
  RV_SetUiLanguageProvider(&CurrentUiLanguage);
  RV_SetScreenInfoProvider(&ScreensOfTheDisplay);
}

// Each switch is a plain substring search. Only a normal run takes its caption from the string
// table; both debug modes replace it with a fixed marker text.
WizardCommandLine ParseWizardCommandLine(std::string_view commandLine) {
  WizardCommandLine result;
  if (commandLine.find("-DbgPages") != std::string_view::npos) {
    result.dbgPages = true;
    result.caption = "DEBUG VERSION";
  } else if (commandLine.find("-DbgSleep") != std::string_view::npos) {
    result.dbgSleep = true;
    result.caption = "SLEEP VERSION";
  } else {
    result.caption = LoadString(IDS_CAPTION);
  }
  return result;
}

CNorvelDvrLumoSetupApp::CNorvelDvrLumoSetupApp(std::string commandLine)
    : m_strCommandLine(std::move(commandLine)) {}

std::string CNorvelDvrLumoSetupApp::LogFilePath() {
  std::string folder;
  if (!GetLogFolder(folder, false, true)) {
    return {};
  }
  // Named after the program as Windows knows it, with the log's extension.
  std::string path = folder + "/" + kProgramFile;
  // The last dot of the path is always inside kProgramFile, because the program name follows the
  // folder, so "lumo_Wizard.exe" becomes "lumo_Wizard.log" even when the folder name contains
  // dots.
  path.replace(path.rfind('.'), std::string::npos, ".log");
  return path;
}

bool CNorvelDvrLumoSetupApp::InitInstance() {
  // The settings stored on Finish take their language and screen defaults from here.
  RegisterSystemFacts();
  const std::string logFile = LogFilePath();
  // The path is handed to SetWizardLogFile only when there is a log folder and the trace setup
  // reports 1.
  if (!logFile.empty() &&
      TraceInitEx(1, RVDEBUG_OUT_DEBUGGER | RVDEBUG_OUT_FILE, logFile.c_str(), 1, 2, RVDEBUG_CTX_ALL, 0, 0) == 1) {
    SetWizardLogFile(logFile);
  }
  TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard\n");

  const std::string dvrName = DvrName();
  AuthorizeThisProgram(dvrName.c_str(), kFirewallSuffix, true);  // a failure changes nothing here

  const WizardCommandLine options = ParseWizardCommandLine(m_strCommandLine);
  if (options.dbgPages) {
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: Run DEBUG Mode!\n");
  } else if (options.dbgSleep) {
    TracePrint(5, RVDEBUG_CTX_WIZARD, "lumo setup wizard: Run SLEEP Mode!\n");
  }

  Clumo_PropSheet sheet(options.caption, nullptr, 0);
  sheet.m_bDbgPages = options.dbgPages;
  sheet.m_bDbgSleep = options.dbgSleep;
  m_nSheetResult = sheet.DoModal();
  // m_nSheetResult keeps the sheet's result for ExitInstance, which turns it into the exit code.
  return false;
}

int CNorvelDvrLumoSetupApp::ExitInstance() {
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  SetWizardLogFile({});
  return WizardExitCode(m_nSheetResult);
}
