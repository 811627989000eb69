// Start-up pieces of the wizard: command line, help file, texts, trace log.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "WizardTestSupport.h"
#include "lumoSetup/CNorvelDvrLumoSetupApp.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardHelp.h"
#include "lumoSetup/WizardOptions.h"
#include "tests/common/TestSupport.h"
#include "lumoSetup/WizardText.h"
#include "platform/folders/Folders.h"
#include "settings/SettingsEnvironment.h"
#include "support/localize/RVLocalize.h"
#include "support/trace/RVTrace.h"

using namespace wizardtest;
namespace fs = std::filesystem;
namespace uit = ui::testing;

namespace {

// Each row feeds ParseWizardCommandLine a whole command line and gives the two flags and the
// caption it must produce. With both switches present, the page flag is set and the sleep flag is
// not, so the caption is the debug one. A switch is found even inside another word, and it must
// match in case.
TEST(WizardCommandLine, ModesAndCaptions) {
  Environment env;
  struct Case {
    const char* commandLine;
    bool dbgPages;
    bool dbgSleep;
    const char* caption;
  };
  const Case cases[] = {
      {"lumo_Wizard", false, false, "lumo Setup"},
      {"lumo_Wizard -DbgPages", true, false, "DEBUG VERSION"},
      {"lumo_Wizard -DbgSleep -DbgPages", true, false, "DEBUG VERSION"},
      {"lumo_Wizard x-DbgSleepy", false, true, "SLEEP VERSION"},  // inside another word too
      {"lumo_Wizard -dbgsleep -DBGPAGES", false, false, "lumo Setup"},  // case matters
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failed check with the command line of the row that produced it.
    SCOPED_TRACE(c.commandLine);
    const WizardCommandLine parsed = ParseWizardCommandLine(c.commandLine);
    EXPECT_EQ(parsed.dbgPages, c.dbgPages);
    EXPECT_EQ(parsed.dbgSleep, c.dbgSleep);
    EXPECT_EQ(parsed.caption, c.caption);
  }
}

// Three help files are created in a temporary folder, and HelpFilePath is asked about a range of
// language identifiers. The result is the program path plus "_<code>.<ext>". A compiled .chm file
// comes first, then the .html page. English is used when a language has no file or no code.
TEST(WizardHelp, FileFollowsTheLanguageWithEnglishForTheRest) {
  // The process id in the folder name keeps test runs that happen at the same time from sharing
  // files.
  const fs::path dir = fs::temp_directory_path() / ("lumo-help-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string program = (dir / "lumo_Wizard").string();
  // The content is a single byte and does not matter here; the test only needs the files to exist.
  for (const char* file : {"lumo_Wizard_deu.chm", "lumo_Wizard_fra.html", "lumo_Wizard_eng.html"})
    std::ofstream(dir / file) << "x";

  EXPECT_EQ(HelpFilePath(1031, program), program + "_deu.chm");
  EXPECT_EQ(HelpFilePath(2055, program), program + "_deu.chm");   // Swiss German: German
  EXPECT_EQ(HelpFilePath(1036, program), program + "_fra.html");  // no compiled help: the page
  EXPECT_EQ(HelpFilePath(3084, program), program + "_fra.html");  // Canadian French
  EXPECT_EQ(HelpFilePath(1040, program), program + "_eng.html");  // Italian ships no help: English
  EXPECT_EQ(HelpFilePath(1039, program), program + "_eng.html");  // a language without a code
  // A trailing ".exe" on the program path is dropped before the language suffix is added, so the
  // result matches the one for the bare path.
  EXPECT_EQ(HelpFilePath(2057, program + ".exe"), program + "_eng.html");
  EXPECT_STREQ(GetLanguageCode(1043), "nla");
  EXPECT_STREQ(GetLanguageCode(2052), "zho");
  // Language 1039 has no code, so GetLanguageCode returns null. This is why 1039 falls back to
  // English above.
  EXPECT_EQ(GetLanguageCode(1039), nullptr);
  // Only EXPECT checks come before this line, so the temporary folder is removed even when one of
  // them fails.
  fs::remove_all(dir);
}

// Checks the help pages next to the test executable. Each of the four pages must be a regular file
// containing an html tag with a lang attribute. The ASSERT ends the test at the first page that is
// missing.
TEST(WizardHelp, EveryShippedLanguageHasItsPage) {
  const fs::path folder = fs::path(platform::folders::ExecutableFolder());
  for (const char* code : {"eng", "deu", "fra", "esl"}) {
    const fs::path page = folder / (std::string("lumo_Wizard_") + code + ".html");
    ASSERT_TRUE(fs::is_regular_file(page)) << page;
    std::ifstream in(page);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<html lang=\""), std::string::npos) << page;
  }
  // Spanish as most users have it (modern sort) finds its page too.
  EXPECT_EQ(fs::path(HelpFilePath(3082, (folder / "lumo_Wizard").string())).filename(), "lumo_Wizard_esl.html");
}

// The help opener is replaced by a recorder. Help is pressed on the first page and again on the
// targets page. Both presses must hand over the same file, and the folder argument must be that
// file's parent directory.
TEST(WizardHelp, EveryPageAndTheSheetOpenTheSameFile) {
  Environment env;
  std::vector<std::string> opened;
  SetHelpOpener([&](const std::string& file, const std::string& folder) {
    opened.push_back(file);
    EXPECT_EQ(folder, fs::path(file).parent_path().string());
    return true;
  });
  Wizard w;
  // Page debug mode lets the sheet reach the targets page without any service call.
  w.sheet.m_bDbgPages = true;
  w.Run([&] {
    uit::Click(w.sheet, ui::kIdHelp);
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_EXISTING));
    uit::Click(w.sheet, ui::kIdHelp);
    // PostSystemClose ends the modal sheet so that Run returns.
    w.sheet.PostSystemClose();
  });
  // Resets the opener so that later tests get the default behaviour again.
  SetHelpOpener(nullptr);
  EXPECT_FALSE(w.timedOut);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], opened[1]);
  EXPECT_EQ(fs::path(opened[0]).filename(), "lumo_setup_test_eng.html");
}

// FormatText puts the argument in place of the first %s only. Later %s, %d and %n stay as written,
// %% becomes %, and a lone % at the end is kept. Traced: "%s %s %d %n 100%%" with "A" gives "A %s
// %d %n 100%".
TEST(WizardText, FormatTakesOnlyTheFirstStringArgument) {
  EXPECT_EQ(FormatText("Set up lumo for %s", "Palisade"), "Set up lumo for Palisade");
  EXPECT_EQ(FormatText("%s %s %d %n 100%%", "A"), "A %s %d %n 100%");
  EXPECT_EQ(FormatText("no argument", "A"), "no argument");
  EXPECT_EQ(FormatText("ends in %", "A"), "ends in %");
}

// The close box is used after the intro has been left. Run must return kIdCancel, the service must
// be closed exactly once, and no settings file may appear.
TEST(WizardSheet, TheCloseBoxClosesTheLibraryAndStoresNothing) {
  Environment env;
  CountingService service;
  Wizard w;
  const int result = w.Run([&] {
    // Leaving the intro opens the service, so the close box then has a library to close.
    ASSERT_TRUE(w.Next());
    w.sheet.Widget()->close();  // the title bar's close box
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(result, ui::kIdCancel);
  EXPECT_EQ(service.closes, 1);
  EXPECT_FALSE(fs::exists(env.IniPath()));
}

// Checks the banner and header pictures, the page header texts and the button labels. Page 1.0's
// title comes from a format with the product name filled in.
TEST(WizardSheet, HeadersButtonsAndPictures) {
  Environment env;
  Wizard w;
  // The banner ships beside the program, the header bitmap inside it.
  EXPECT_TRUE(w.sheet.HasWatermark());
  EXPECT_TRUE(w.sheet.HasHeaderBitmap());
  EXPECT_TRUE(w.sheet.m_PageIntro.IsExterior());
  EXPECT_EQ(w.sheet.m_Page10.HeaderTitle(), "Set up lumo for Palisade");
  EXPECT_EQ(w.sheet.m_PageTargets.HeaderSubTitle(), LoadString(IDS_SUBTITLE_TARGETS));
  EXPECT_EQ(w.sheet.m_Page31.HeaderSubTitle(), LoadString(IDS_SUBTITLE_EXISTING));
  // Window and button texts are read inside Run, while the sheet is on screen.
  w.Run([&] {
    EXPECT_EQ(w.sheet.GetDlgItemText(ui::kIdWizNext), "&Next >");
    EXPECT_EQ(w.sheet.GetWindowText(), "lumo Setup");
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// Runs the real lumo_Wizard through sh with both display variables removed. Each of --help, -h and
// --version must exit 0 and print its text. WizardExitCode then maps Finish to 0 and cancel, 0 or
// -1 to 1.
TEST(WizardApp, HelpAndVersionWithoutADisplayAndTheExitStatus) {
  Environment env;
  const std::string err = env.Root() + "/stderr.txt";
  // No display at all: the answers must come before the window system is asked.
  const std::string program = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " +
                              testsupport::ShellQuote(platform::folders::ExecutableFolder() + "/lumo_Wizard");
  for (const char* option : {"--help", "-h", "--version"}) {
    SCOPED_TRACE(option);
    const testsupport::ToolRun run = testsupport::RunProgram("sh", {"-c", program + " " + option}, err);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (std::string(option) == "--version") {
      // rfind with position 0 tests that the output starts with "lumo_Wizard ".
      EXPECT_EQ(run.out.rfind("lumo_Wizard ", 0), 0u) << run.out;
    } else {
      for (const char* part : {"Usage: lumo_Wizard", "-DbgPages", "-DbgSleep", "--version", "Exit status: 0 after Finish"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part;
    }
  }
  EXPECT_EQ(WizardExitCode(ui::kIdWizFinish), 0);
  for (int left : {ui::kIdCancel, 0, -1}) EXPECT_EQ(WizardExitCode(left), 1) << left;
}

// Checks the log path first: lumo_Wizard.log under the environment's state folder. It then runs
// the application's own start-up with the sheet closed at once, writes a trace line and looks for
// that line in the log.
TEST(WizardApp, StartUpWritesItsTraceLog) {
  Environment env;
  const std::string log = CNorvelDvrLumoSetupApp::LogFilePath();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(fs::path(log).filename(), "lumo_Wizard.log");
  EXPECT_EQ(log.rfind(env.Root() + "/state/", 0), 0u) << log;

  // The program's own start-up, with the sheet ended by the close box at once.
  uit::OnNextModal([](QWidget* sheet) { sheet->close(); });
  CNorvelDvrLumoSetupApp app("lumo_Wizard -DbgPages");
  // InitInstance returns false because the sheet was closed rather than finished.
  EXPECT_FALSE(app.InitInstance());
  // Level 2: only failures are written; the firewall is missing here.
  TracePrint(2, RVDEBUG_CTX_WIZARD, "marker line\n");
  EXPECT_EQ(app.ExitInstance(), 1);  // left without storing
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("marker line"), std::string::npos);

  // The settings layer now sees the wizard's language and the display's screen.
  RV_GetLocalizer().SetLanguage(0x0407);
  EXPECT_EQ(RV_GetUiLanguage(), 0x0407);
  RV_GetLocalizer().SetLanguage(0x0409);
  EXPECT_EQ(RV_GetUiLanguage(), 0x0409);
  const RV_SCREEN_INFO screens = RV_GetScreenInfo();
  ASSERT_FALSE(screens.monitors.empty());
  const QRect primary = QGuiApplication::primaryScreen()->geometry();
  // Only the width of the first monitor is compared with the primary screen's geometry.
  EXPECT_EQ(screens.monitors[0].rcMonitor.right - screens.monitors[0].rcMonitor.left, primary.width());
}

} // namespace
