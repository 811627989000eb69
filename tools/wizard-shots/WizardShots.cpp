// lumo-wizard-shots: walks the wizard headless and saves a picture of every page.
//
//   lumo-wizard-shots [--debug-pages] OUTPUT_FOLDER
//
// By default the walk uses the embedded service on a throwaway store in a
// temporary folder (every folder the wizard uses is redirected there, so no
// settings of the user are read or written; the folder goes when the walk
// ends), or the lumo-serviced that LUMO_SERVICE_URL names. --debug-pages walks
// in the wizard's page-debug mode instead, without any service call.
#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QImage>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "lumoSetup/CPageProxy.h"
#include "lumoSetup/CProgressbar.h"
#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardText.h"
#include "support/text/Text.h"
#include "tools/common/ToolCli.h"
#include "ui/Ids.h"
#include "ui/testing/UiTest.h"

namespace fs = std::filesystem;
namespace uit = ui::testing;

namespace {

struct Shots {
  std::string folder;
  int saved = 0;
  bool ok = true;

  void Save(QWidget* widget, const char* name) {
    const std::string path = folder + "/" + name + ".png";
    // As the user sees it: buttons shown or hidden a moment ago take their place
    // in the row only when the layouts have run.
    if (widget) {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      if (widget->layout()) widget->layout()->activate();
      QCoreApplication::processEvents();
    }
    if (!widget || !widget->grab().toImage().save(QString::fromStdString(path))) {
      std::fprintf(stderr, "lumo-wizard-shots: could not save %s\n", path.c_str());
      ok = false;
      return;
    }
    std::printf("%s\n", path.c_str());
    ++saved;
  }
};

int ActiveTemplate(const Clumo_PropSheet& sheet) {
  const ui::PropertyPage* page = sheet.GetActivePage();
  return page ? page->TemplateNumber() : 0;
}

// Clicks a sheet button and checks where the wizard went.
bool Step(Clumo_PropSheet& sheet, int button, int expectedPage) {
  if (!uit::Click(sheet, button)) {
    std::fprintf(stderr, "lumo-wizard-shots: button %d cannot be pressed on page %d\n", button,
                 ActiveTemplate(sheet));
    return false;
  }
  if (ActiveTemplate(sheet) != expectedPage) {
    std::fprintf(stderr, "lumo-wizard-shots: expected page %d, the wizard shows %d\n", expectedPage,
                 ActiveTemplate(sheet));
    return false;
  }
  return true;
}

// Waits for the country list; false, with the page's reason, when it failed.
bool TargetsLoaded(Clumo_PropSheet& sheet, bool debugPages) {
  CPageTargets& page = sheet.m_PageTargets;
  uit::WaitFor([&] { return debugPages || page.m_bTargetsLoaded || !page.GetDlgItemText(IDC_TARGETS_ERROR).empty(); },
               60000);
  if (debugPages || page.m_bTargetsLoaded) return true;
  std::fprintf(stderr, "lumo-wizard-shots: the countries could not be loaded: %s\n",
               page.GetDlgItemText(IDC_TARGETS_ERROR).c_str());
  return false;
}

void RunSheet(bool debugPages, const std::function<bool(Clumo_PropSheet&)>& walk, Shots& shots) {
  Clumo_PropSheet sheet(LoadString(IDS_CAPTION));
  sheet.m_bDbgPages = debugPages;
  const uit::ModalRun run = uit::RunModal(sheet, [&] {
    if (!walk(sheet)) {
      shots.ok = false;
    }
    uit::Click(sheet, ui::kIdCancel);
    if (sheet.IsCreated()) {
      sheet.PostSystemClose();
    }
  }, 60000);
  if (run.timedOut) {
    shots.ok = false;
  }
}

// Every folder the wizard uses, redirected into a new temporary folder; "" when
// none could be made.
std::string UseThrowawayFolders() {
  std::error_code error;
  std::string pattern = (fs::temp_directory_path(error) / "lumo-wizard-shots-XXXXXX").string();
  if (error || ::mkdtemp(pattern.data()) == nullptr) {
    return {};
  }
  const std::string base(pattern);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
    const std::string folder = base + "/" + name;
    fs::create_directories(folder);
    ::setenv(name, folder.c_str(), 1);
  }
  ::setenv("LUMO_SERVICE_STORE", (base + "/service.sqlite").c_str(), 1);
  ::setenv("LUMO_PASSWORD_ITERATIONS", "1000", 1);
  ::setenv("RV_OPENSNITCH_RULES", (base + "/no-firewall").c_str(), 1);
  ::setenv("RV_COMMON_DATA_DIR", (base + "/common").c_str(), 1);
  return base;
}

} // namespace

int main(int argc, char* argv[]) {
  CLI::App app("Walks the setup wizard headless and saves a picture of every page and dialog (PNG files). "
               "The embedded service runs on a throwaway store in a temporary folder that goes when the walk "
               "ends; LUMO_SERVICE_URL points the walk at a lumo-serviced instead.");
  lumo::tools::SetupApp(app, "lumo-wizard-shots");
  bool debugPages = false;
  std::string folder;
  app.add_flag("--debug-pages", debugPages, "Walk in the page-debug mode, without any service call");
  app.add_option("OUTPUT_FOLDER", folder, "Where the pictures go (made when missing)")->required();
  if (const std::optional<int> done = lumo::tools::ParseArgs(app, argc, argv)) return *done;

  if (!QDir().mkpath(QString::fromStdString(folder))) {
    lumo::tools::PrintError("lumo-wizard-shots", "cannot create " + folder);
    return lumo::tools::kExitFailure;
  }
  const std::string throwaway = UseThrowawayFolders();
  if (throwaway.empty()) {
    lumo::tools::PrintError("lumo-wizard-shots", "cannot make a temporary folder");
    return lumo::tools::kExitFailure;
  }
  // Whatever the walk gives, the temporary folder goes.
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{throwaway};
  uit::EnsureApplication();  // offscreen unless QT_QPA_PLATFORM says otherwise

  Shots shots{folder};
  const char* login = "anna.example";
  const char* password = "lumo-2024!";

  // A new account: intro, the choice, the target page, the proxy dialog, 2.0 (once
  // with a typing error), 3.0.
  RunSheet(debugPages, [&](Clumo_PropSheet& sheet) {
    shots.Save(sheet.Widget(), "1-intro");
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGE10)) return false;
    shots.Save(sheet.Widget(), "2-use-lumo");
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGETARGETS)) return false;
    if (!TargetsLoaded(sheet, debugPages)) return false;
    shots.Save(sheet.Widget(), "3-country");

    textutil::CopyBounded(sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, "192.168.0.10:3128");
    CPageProxy proxy(sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, &sheet.m_PageTargets);
    uit::RunModal(proxy, [&] {
      shots.Save(proxy.Widget(), "4-proxy");
      uit::Click(proxy, ui::kIdCancel);
    });

    if (!Step(sheet, ui::kIdWizNext, IDD_PAGE20)) return false;
    uit::TypeText(sheet.m_Page20, IDC_PAGE20_LOGIN, login);
    uit::TypeText(sheet.m_Page20, IDC_PAGE20_PASSWORD, password);
    uit::TypeText(sheet.m_Page20, IDC_PAGE20_PASSWORD2, password);
    uit::TypeText(sheet.m_Page20, IDC_PAGE20_EMAIL, "anna@example.org");
    shots.Save(sheet.Widget(), "5-new-account");
    // A typing error: the service's text for passwords that differ.
    uit::TypeText(sheet.m_Page20, IDC_PAGE20_PASSWORD2, "lumo-2024?");
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGE20)) return false;
    shots.Save(sheet.Widget(), "6-passwords-differ");
    uit::TypeText(sheet.m_Page20, IDC_PAGE20_PASSWORD2, password);
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGE30)) return false;
    uit::WaitFor([&] { return debugPages ? !sheet.m_Page30.GetDlgItemText(IDC_PAGE30_ERROR).empty()
                                         : sheet.IsItemEnabled(ui::kIdWizFinish); }, 20000);
    shots.Save(sheet.Widget(), "7-account-created");
    return true;
  }, shots);

  // The same account again, as an existing one: 2.1 and 3.1.
  if (shots.ok) RunSheet(debugPages, [&](Clumo_PropSheet& sheet) {
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGE10)) return false;
    uit::Click(sheet.m_Page10, IDC_PAGE10_RADIO_EXISTING);
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGETARGETS)) return false;
    if (!TargetsLoaded(sheet, debugPages)) return false;
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGE21)) return false;
    uit::TypeText(sheet.m_Page21, IDC_PAGE21_LOGIN, login);
    uit::TypeText(sheet.m_Page21, IDC_PAGE21_PASSWORD, password);
    shots.Save(sheet.Widget(), "8-existing-account");
    if (!Step(sheet, ui::kIdWizNext, IDD_PAGE31)) return false;
    uit::WaitFor([&] { return debugPages || sheet.IsItemEnabled(ui::kIdWizFinish); }, 20000);
    shots.Save(sheet.Widget(), "9-account-verified");
    return true;
  }, shots);

  // The waiting dialog, part-way through.
  CProgressbar waiting(IDS_PROGRESS_TARGETS, nullptr);
  uit::RunModal(waiting, [&] {
    waiting.m_nPos = 350;
    waiting.Progress(IDC_PROGRESSBAR).SetPos(waiting.m_nPos);
    shots.Save(waiting.Widget(), "10-waiting");
    waiting.PostSystemClose();
  });

  std::printf("%d pictures in %s\n", shots.saved, folder.c_str());
  return shots.ok ? lumo::tools::kExitOk : lumo::tools::kExitFailure;
}
