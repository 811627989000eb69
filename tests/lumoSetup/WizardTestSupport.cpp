/*
 * Builds the harness the wizard tests share. Environment points HOME, the XDG folders and the
 * program's own variables at a fresh temporary tree and clears service, language and proxy
 * variables, so each test starts from the same empty state. CountingService counts each service
 * call and can delay it, run a hook first or change a reported count, then hands it on to
 * CRedIviReService. Wizard runs the property sheet modally while a script drives it page by page,
 * and WaitingDialogWatch counts shows of the progress window through an application-wide event
 * filter. Tests build Environment before any widget, since its constructor also makes sure the
 * application object exists.
 */
#include "WizardTestSupport.h"

#include <QApplication>
#include <QEvent>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "lumoSetup/Resource.h"
#include "platform/folders/Folders.h"
#include "settings/ProxyAndFolders.h"
#include "support/text/Text.h"

namespace fs = std::filesystem;
namespace uit = ui::testing;

namespace wizardtest {

Environment::Environment() {
  char pattern[] = "/tmp/lumo-wizard-test-XXXXXX";
  // mkdtemp replaces the XXXXXX with a unique name and creates the folder.
  m_strRoot = ::mkdtemp(pattern);
  for (const char* sub : {"config", "state", "data", "run", "common", "registry"}) {
    fs::create_directories(m_strRoot + "/" + sub);
  }
  // The runtime folder is made owner-only, as the XDG runtime directory rules require.
  fs::permissions(m_strRoot + "/run", fs::perms::owner_all, fs::perm_options::replace);
  // The trace suffix includes the process id, so separate test processes do not share trace
  // memory.
  const std::pair<const char*, std::string> variables[] = {
      {"HOME", m_strRoot},
      {"XDG_CONFIG_HOME", m_strRoot + "/config"},
      {"XDG_STATE_HOME", m_strRoot + "/state"},
      {"XDG_DATA_HOME", m_strRoot + "/data"},
      {"XDG_RUNTIME_DIR", m_strRoot + "/run"},
      {"RV_COMMON_DATA_DIR", m_strRoot + "/common"},
      {"RV_REGISTRY_DIR", m_strRoot + "/registry"},
      {"RV_OPENSNITCH_RULES", m_strRoot + "/no-firewall"},
      {"RV_TRACE_SHM_SUFFIX", "wizardtest_" + std::to_string(::getpid())},
      {"LUMO_SERVICE_STORE", m_strRoot + "/service.sqlite"},
      {"LUMO_PASSWORD_ITERATIONS", "1000"},
      {"LANG", "en_US.UTF-8"},
  };
  for (const auto& [name, value] : variables) {
    ::setenv(name, value.c_str(), 1);
  }
  // Cleared so values from the shell, or set by an earlier test's SetUp, cannot reach this test.
  for (const char* name : {"LUMO_SERVICE_URL", "LUMO_SERVICE_DATA", "LUMO_ACCOUNT_KEY", "LANGUAGE", "LC_ALL",
                           "LC_MESSAGES", "http_proxy", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY",
                           "no_proxy", "NO_PROXY"}) {
    ::unsetenv(name);
  }
  uit::EnsureApplication();
}

Environment::~Environment() {
  RVEPG_CloseLumo();  // the next test's service starts on its own store
  std::error_code ignored;
  // Removal errors are ignored, so a leftover file cannot make the destructor throw.
  fs::remove_all(m_strRoot, ignored);
}

std::string Environment::IniPath() const {
  std::string path;
  // The path is resolved when called, after the constructor has set the variables.
  GetIniFilePath(path, false);
  return path;
}

// Copies the two shipped files and writes targets.xml with one element per pair, for example
// {"ch","ch.lumo.example"}. Values are written as given, and a second call overwrites the files.
std::string Environment::MakeServiceData(const std::vector<std::pair<std::string, std::string>>& targets) const {
  const std::string folder = m_strRoot + "/service-data";
  fs::create_directories(folder);
  const std::string shipped = platform::folders::ExecutableFolder() + "/service";
  for (const char* file : {"stations.xml", "channelguides.xml"}) {
    fs::copy_file(shipped + "/" + file, folder + "/" + file, fs::copy_options::overwrite_existing);
  }
  std::ofstream out(folder + "/targets.xml");
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<targets>\n";
  for (const auto& [country, site] : targets) {
    out << "  <target country=\"" << country << "\" homeWebsite=\"" << site << "\"/>\n";
  }
  out << "</targets>\n";
  return folder;
}

// Each counted call below sleeps and then runs the hook before reaching the real service; InitLumo
// and CloseLumo only count.
void CountingService::Wait() {
  if (delay.count() > 0) {
    std::this_thread::sleep_for(delay);
  }
  if (beforeCall) {
    beforeCall();
  }
}

std::uint32_t CountingService::InitLumo() {
  ++inits;
  return CRedIviReService::InitLumo();
}

void CountingService::CloseLumo() {
  ++closes;
  CRedIviReService::CloseLumo();
}

std::uint32_t CountingService::GetTargetSystems(LUMO_SETTINGS settings, LUMO_TARGET* list, std::int32_t* count) {
  ++targets;
  Wait();
  const std::uint32_t result = CRedIviReService::GetTargetSystems(settings, list, count);
  // Runs after the real call, so a test can change the count the wizard sees.
  if (adjustCount) {
    adjustCount(count);
  }
  return result;
}

std::uint32_t CountingService::LoginLumo(const char16_t* loginFolder, LUMO_SETTINGS settings) {
  ++logins;
  // A null folder is recorded as an empty string.
  lastLoginFolder = loginFolder ? textutil::Utf16ToUtf8(loginFolder) : std::string();
  Wait();
  return CRedIviReService::LoginLumo(loginFolder, settings);
}

std::uint32_t CountingService::CreateLumoAccount(LUMO_SETTINGS settings, const char16_t* key) {
  ++creations;
  Wait();
  return CRedIviReService::CreateLumoAccount(settings, key);
}

std::uint32_t CountingService::GetServicePeriod(std::int64_t* validUntil) {
  ++periods;
  Wait();
  return CRedIviReService::GetServicePeriod(validUntil);
}

Wizard::Wizard(const std::string& caption) : sheet(caption) {}

int Wizard::ActiveTemplate() const {
  const ui::PropertyPage* page = sheet.GetActivePage();
  return page ? page->TemplateNumber() : 0;
}

bool Wizard::WaitForTargets() {
  // Stops polling on loaded targets or on an error text. The return value is the loaded flag, so
  // an error or a WaitFor timeout both give false.
  uit::WaitFor([&] {
    return sheet.m_PageTargets.m_bTargetsLoaded || !Text(sheet.m_PageTargets, IDC_TARGETS_ERROR).empty();
  });
  return sheet.m_PageTargets.m_bTargetsLoaded;
}

bool Wizard::ToTargets(int choice) {
  // From the intro it presses Next first. It must then be on page 10, where it clicks the choice
  // and moves on; starting on any other page fails.
  if (ActiveTemplate() == IDD_PAGEINTRO && !Next()) {
    return false;
  }
  if (ActiveTemplate() != IDD_PAGE10 || !uit::Click(sheet.m_Page10, choice) || !Next()) {
    return false;
  }
  return ActiveTemplate() == IDD_PAGETARGETS;
}

bool Wizard::ToAccountPage(int choice) {
  // With m_bDbgPages set, targets are not awaited.
  if (!ToTargets(choice) || (!sheet.m_bDbgPages && !WaitForTargets()) || !Next()) {
    return false;
  }
  // A new account must arrive on page 20 and an existing one on page 21.
  return ActiveTemplate() == (choice == IDC_PAGE10_RADIO_NEW ? IDD_PAGE20 : IDD_PAGE21);
}

bool Wizard::Type(const std::vector<std::pair<int, std::string>>& entries) {
  const ui::PropertyPage* page = sheet.GetActivePage();
  for (const auto& [id, text] : entries) {
    // Stops at the first entry that cannot be typed, and entries already typed stay in place; an
    // empty list returns true.
    if (!page || !uit::TypeText(*page, id, text)) {
      return false;
    }
  }
  return true;
}

int Wizard::Run(const std::function<void()>& script) {
  // A script that stopped early (a failed ASSERT) leaves the sheet open: close it.
  const uit::ModalRun run = uit::RunModal(sheet, [&] {
    script();
    if (sheet.IsCreated()) {
      sheet.PostSystemClose();
    }
  }, 60000);
  timedOut = run.timedOut;
  return run.result;
}

WaitingDialogWatch::WaitingDialogWatch() { qApp->installEventFilter(this); }
WaitingDialogWatch::~WaitingDialogWatch() { qApp->removeEventFilter(this); }

bool WaitingDialogWatch::eventFilter(QObject* watched, QEvent* event) {
  // Only the top-level window named with IDD_PROGRESSBAR's number is watched.
  if (watched->isWidgetType() && watched->objectName() == QString::number(IDD_PROGRESSBAR) &&
      static_cast<QWidget*>(watched)->isWindow()) {
    // visible stops a repeated Show while the window is already shown from counting twice.
    if (event->type() == QEvent::Show && !visible) {
      ++shows;
      visible = true;
      shownAt = std::chrono::steady_clock::now();
      if (onShow) {
        onShow();
      }
    } else if (event->type() == QEvent::Hide) {
      visible = false;
    }
  }
  // Passes every event on, so watching never swallows one.
  return QObject::eventFilter(watched, event);
}

std::uint32_t CreateAccountInService(const std::string& login, const std::string& password) {
  // Builds a full account with a fixed product and target, opening and closing the service around
  // the single create call, and returns the service's code.
  LUMO_SETTINGS settings{};
  textutil::CopyBounded(settings.szLogin, LUMO_TEXT_CHARS, login);
  textutil::CopyBounded(settings.szPassword, LUMO_TEXT_CHARS, password);
  textutil::CopyBounded(settings.szProduct, LUMO_TEXT_CHARS, "55");
  textutil::CopyBounded(settings.szTarget, LUMO_TEXT_CHARS, "de.lumo.example");
  textutil::CopyBounded(settings.szEmail, LUMO_TEXT_CHARS, login + "@example.org");
  RVEPG_InitLumo();
  const std::uint32_t result = RVEPG_CreateLumoAccount(settings, RVEPG_DEFAULT_ACCOUNT_KEY);
  RVEPG_CloseLumo();
  return result;
}

std::string Text(const ui::Window& window, int id) { return window.GetDlgItemText(id); }

std::string ProxyOf(const Clumo_PropSheet& sheet) {
  return textutil::BufferToUtf8(sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS);
}

} // namespace wizardtest
