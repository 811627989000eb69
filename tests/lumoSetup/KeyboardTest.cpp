// The wizard used with the keyboard only: Enter, Tab, mnemonics, F1.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>

#include "WizardTestSupport.h"
#include "lumoSetup/CPageProxy.h"
#include "lumoSetup/Resource.h"
#include "lumoSetup/WizardHelp.h"
#include "platform/profile/Profile.h"
#include "support/localize/RVLocalize.h"

using namespace wizardtest;
namespace uit = ui::testing;

namespace {

// Walks up from w to the first widget whose object name parses as a nonzero integer and returns
// that number. A child widget therefore reports the id of the control that holds it. The result is
// 0 when w is null or no ancestor carries such a name, because toInt gives 0 for text that is not
// a number.
int IdOf(const QWidget* w) {
  // An IP address field belongs to its control.
  while (w != nullptr && w->objectName().toInt() == 0) w = w->parentWidget();
  return w != nullptr ? w->objectName().toInt() : 0;
}

// Returns 0 when nothing has focus, so a comparison with a control id fails instead of
// dereferencing null.
int Focused() { return IdOf(QApplication::focusWidget()); }

// Keys go to the active window; the headless platform activates it on request.
bool Activate(QWidget* window) {
  window->activateWindow();
  // Gives the window up to 2000 ms to become active and returns false on timeout, so the caller's
  // ASSERT stops the script before any key is lost.
  return QTest::qWaitForWindowActive(window, 2000);
}

void Press(int key) {
  // Sends a press and release to the focus widget, or to the active window when no widget has
  // focus; with neither, the test records a failure and no key is sent.
  QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : QApplication::activeWindow();
  ASSERT_NE(target, nullptr);
  QTest::keyClick(target, static_cast<Qt::Key>(key));
}

// Members are built in declaration order, so env has set up its folders and variables before
// service exists, and they are destroyed in reverse order.
class KeyboardTest : public ::testing::Test {
protected:
  Environment env;
  CountingService service;
};

TEST_F(KeyboardTest, EnterGoesOnFromEveryPageAndNeverCancelsOrOpensHelp) {
  int helps = 0;
  // The opener counts each help request and reports success; helps ending at 0 shows that no Enter
  // press reached Help.
  SetHelpOpener([&](const std::string&, const std::string&) { return ++helps > 0; });
  // The account the login page signs in to later; 0 is the expected result of the call.
  ASSERT_EQ(CreateAccountInService("keys", "pw-keys"), 0u);
  service.delay = std::chrono::milliseconds(400);  // Next stays off while the countries load
  Wizard w;
  const int result = w.Run([&] {
    ASSERT_TRUE(Activate(w.sheet.Widget()));
    EXPECT_EQ(Focused(), ui::kIdWizNext);  // the welcome page has no field
    Press(Qt::Key_Return);
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE10);
    EXPECT_EQ(Focused(), IDC_PAGE10_RADIO_NEW);
    // Down moves the radio selection from the new-account choice to the next one.
    Press(Qt::Key_Down);  // the existing account
    Press(Qt::Key_Return);
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGETARGETS);
    // The countries are still loading under the 400 ms delay in CountingService::Wait, so these
    // Enters must leave the page where it is.
    for (int i = 0; i < 3; ++i) Press(Qt::Key_Return);
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGETARGETS);
    // Returns true only once the targets have loaded, not when an error text appeared.
    ASSERT_TRUE(w.WaitForTargets());
    EXPECT_EQ(Focused(), IDC_TARGETS_COUNTRY);
    Press(Qt::Key_Return);
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE21);
    EXPECT_EQ(Focused(), IDC_PAGE21_LOGIN);
    QTest::keyClicks(QApplication::focusWidget(), "keys");
    Press(Qt::Key_Tab);
    EXPECT_EQ(Focused(), IDC_PAGE21_PASSWORD);
    QTest::keyClicks(QApplication::focusWidget(), "pw-keys");
    Press(Qt::Key_Return);
    // The login goes through the delayed service, so the test polls until page 31 is active and
    // Finish is enabled.
    ASSERT_TRUE(uit::WaitFor([&] { return w.ActiveTemplate() == IDD_PAGE31 && w.ButtonEnabled(ui::kIdWizFinish); }));
    // Next is gone and Help would be the first button left: Enter still finishes.
    Press(Qt::Key_Return);
  });
  // The opener captures helps by reference; clearing it keeps a later help request from reaching
  // this finished test's local variable.
  SetHelpOpener(nullptr);
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(result, ui::kIdWizFinish);
  EXPECT_EQ(helps, 0);
  // The login typed on page 21 is written to the settings file only after Finish.
  EXPECT_EQ(platform::profile::GetString(env.IniPath(), "lumo_Settings", "LogIn"), "keys");
}

TEST_F(KeyboardTest, EnterOnAFocusedButtonStillMeansNext) {
  Wizard w;
  // With m_bDbgPages set, the targets page takes Next without waiting for targets; ToAccountPage
  // relies on this as well.
  w.sheet.m_bDbgPages = true;
  const int result = w.Run([&] {
    ASSERT_TRUE(Activate(w.sheet.Widget()));
    // Even with Cancel focused, Enter must move the wizard from the intro to page 10 rather than
    // end it.
    w.sheet.Control(ui::kIdCancel)->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE10);
    w.sheet.Control(ui::kIdHelp)->setFocus();
    // The keypad Enter key must behave like Return.
    Press(Qt::Key_Enter);
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGETARGETS);
    // The page's own button too.
    w.sheet.m_PageTargets.Control(IDC_TARGETS_PROXY)->setFocus();
    Press(Qt::Key_Return);
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    // Ends the run, so result must be kIdCancel.
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(result, ui::kIdCancel);
}

TEST_F(KeyboardTest, ALeftPagesTimerNoLongerActs) {
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.Type({{IDC_PAGE20_LOGIN, "quick"},
                        {IDC_PAGE20_PASSWORD, "secret-3"},
                        {IDC_PAGE20_PASSWORD2, "secret-3"},
                        {IDC_PAGE20_EMAIL, "quick@example.org"}}));
    ASSERT_TRUE(w.Next());
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE30);
    ASSERT_TRUE(w.Back());  // within the page's 100 ms
    ASSERT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    // 400 ms is well past the 100 ms the left page waits, so any timer of page 30 still armed
    // would have acted by now.
    QTest::qWait(400);
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGE20);
    for (int id : {ui::kIdWizBack, ui::kIdWizNext, ui::kIdCancel}) {
      EXPECT_TRUE(w.ButtonShown(id) && w.ButtonEnabled(id)) << id;
    }
    // periods counts GetServicePeriod calls; 0 shows the left page never reached the service.
    EXPECT_EQ(service.periods, 0);
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
}

// Tab from the first field visits the page in reading order, then the buttons.
std::vector<int> TabCycle(QWidget* window, int steps) {
  // Records the focused control's id, then presses Tab, so the first entry is the start control.
  // It stops early when the window has no focus widget, and returns at most steps ids.
  std::vector<int> ids;
  for (int i = 0; i < steps && window->focusWidget() != nullptr; ++i) {
    ids.push_back(IdOf(window->focusWidget()));
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
  }
  return ids;
}

TEST_F(KeyboardTest, TabFollowsThePageThenTheButtonRowAndF1AsksForHelp) {
  int helps = 0;
  SetHelpOpener([&](const std::string&, const std::string&) { return ++helps > 0; });
  Wizard w;
  w.sheet.m_bDbgPages = true;
  w.Run([&] {
    ASSERT_TRUE(Activate(w.sheet.Widget()));
    ASSERT_TRUE(w.ToAccountPage(IDC_PAGE10_RADIO_NEW));
    // Nine entries: the four fields, the four visible sheet buttons, then the login field again,
    // which proves that Tab wraps around.
    const std::vector<int> expected = {IDC_PAGE20_LOGIN, IDC_PAGE20_PASSWORD, IDC_PAGE20_PASSWORD2, IDC_PAGE20_EMAIL,
                                       ui::kIdWizBack,   ui::kIdWizNext,      ui::kIdCancel,        ui::kIdHelp,
                                       IDC_PAGE20_LOGIN};
    w.sheet.m_Page20.Control(IDC_PAGE20_LOGIN)->setFocus();
    EXPECT_EQ(TabCycle(w.sheet.Widget(), static_cast<int>(expected.size())), expected);
    // F1 must ask for help exactly once.
    Press(Qt::Key_F1);
    EXPECT_EQ(helps, 1);
    // The proxy dialog: its fields, then OK and Cancel.
    CPageProxy dialog(w.sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, &w.sheet.m_PageTargets);
    uit::RunModal(dialog, [&] {
      // Checking the box enables the proxy fields, so Tab can reach them.
      ASSERT_TRUE(uit::Click(dialog, IDC_PAGEPROXY_CHK_PROXY));  // the fields open
      dialog.Control(IDC_PAGEPROXY_CHK_PROXY)->setFocus();
      // The IP address control takes four Tab stops, each reported by IdOf as the control's id,
      // which is why it appears four times in want.
      std::vector<int> ids = TabCycle(dialog.Widget(), 11);
      const std::vector<int> want = {IDC_PAGEPROXY_CHK_PROXY, IDC_PAGEPROXY_IP, IDC_PAGEPROXY_IP, IDC_PAGEPROXY_IP,
                                     IDC_PAGEPROXY_IP,        IDC_PAGEPROXY_PORT, IDC_PAGEPROXY_USER,
                                     IDC_PAGEPROXY_PASSWORD,  ui::kIdOk,        ui::kIdCancel, IDC_PAGEPROXY_CHK_PROXY};
      EXPECT_EQ(ids, want);
      dialog.EndDialog(ui::kIdCancel);
    });
    w.Cancel();
  });
  SetHelpOpener(nullptr);
  EXPECT_FALSE(w.timedOut);
}

// Every labelled field is its label's buddy and named after it; every button,
// choice and labelled field has a mnemonic, unique within its window.
void CheckWindow(const ui::Window& window, const std::vector<const QWidget*>& sheetButtons, const char* language) {
  // Maps each lowercase mnemonic character to the first control that took it, so clashes are found
  // regardless of case.
  std::map<QChar, std::string> used;
  const auto mnemonic = [&](const QString& text, const std::string& what) {
    // The mnemonic is the first '&' followed by a character other than '&'; for "&Next" the key is
    // 'n'.
    const qsizetype at = text.indexOf(QRegularExpression("&[^&]"));
    if (at < 0) {
      ADD_FAILURE() << language << ": no mnemonic in " << what << " \"" << text.toStdString() << "\"";
      return;
    }
    const QChar key = text.at(at + 1).toLower();
    // emplace leaves the map unchanged when the key is taken, and the message names both holders.
    const auto [it, added] = used.emplace(key, what);
    EXPECT_TRUE(added) << language << ": '" << QString(key).toStdString() << "' in " << what << " and " << it->second;
  };
  // Sheet buttons are registered first, so a page control that repeats a button's key is reported
  // against "button". Every widget passed must be a button.
  for (const QWidget* b : sheetButtons) mnemonic(static_cast<const QAbstractButton*>(b)->text(), "button");
  for (int id : window.ControlIds()) {
    const QWidget* w = window.Control(id);
    const std::string what = "control " + std::to_string(id);
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      mnemonic(button->text(), what);
    } else if (const auto* label = qobject_cast<const QLabel*>(w); label != nullptr && label->buddy() != nullptr) {
      mnemonic(label->text(), what);
      EXPECT_FALSE(label->buddy()->accessibleName().isEmpty()) << language << ": " << what;
      EXPECT_FALSE(label->buddy()->accessibleName().contains('&')) << language << ": " << what;
    } else if (w->inherits("QLineEdit") || w->inherits("QComboBox") || w->inherits("ui::IpAddressEdit")) {
      EXPECT_FALSE(w->accessibleName().isEmpty()) << language << ": " << what << " has neither label nor name";
    }
  }
}

TEST_F(KeyboardTest, MnemonicsLabelsAndNamesInEveryLanguage) {
  for (const auto& [languageId, language] : std::vector<std::pair<std::uint16_t, const char*>>{
           {0x0409, "English"}, {0x0407, "German"}, {0x040C, "French"}, {0x040A, "Spanish"}}) {
    // Set before each Wizard is built, so every run starts in the new language.
    RV_GetLocalizer().SetLanguage(languageId);
    Wizard w;
    w.sheet.m_bDbgPages = true;
    w.Run([&] {
      EXPECT_FALSE(w.sheet.Widget()->windowIcon().isNull()) << "the product icon";
      std::vector<ui::PropertyPage*> pages = {&w.sheet.m_Page10, &w.sheet.m_PageTargets, &w.sheet.m_Page20,
                                              &w.sheet.m_Page21, &w.sheet.m_Page30,     &w.sheet.m_Page31};
      for (ui::PropertyPage* page : pages) {
        w.sheet.SetActivePage(w.sheet.FindPageByTemplate(page->TemplateNumber()));
        std::vector<const QWidget*> buttons;
        for (int id : {ui::kIdWizBack, ui::kIdWizNext, ui::kIdWizFinish, ui::kIdCancel, ui::kIdHelp}) {
          // Only visible sheet buttons are gathered, so a hidden button's key cannot clash with a
          // page's.
          if (w.sheet.IsItemVisible(id)) buttons.push_back(w.sheet.Control(id));
        }
        // Adds the page's template number to every failure reported for this page.
        SCOPED_TRACE(page->TemplateNumber());
        CheckWindow(*page, buttons, language);
      }
      CPageProxy dialog(w.sheet.m_LumoSettings.szProxy, LUMO_TEXT_CHARS, &w.sheet.m_PageTargets);
      uit::RunModal(dialog, [&] {
        SCOPED_TRACE("proxy dialog");
        CheckWindow(dialog, {}, language);
        dialog.EndDialog(ui::kIdCancel);
      });
      w.Cancel();
    });
    EXPECT_FALSE(w.timedOut);
  }
  // Restores 0x0409, the value the list names English, so tests that run later in the process do
  // not inherit French or Spanish.
  RV_GetLocalizer().SetLanguage(0x0409);
}

} // namespace
