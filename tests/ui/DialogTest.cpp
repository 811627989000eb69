/*
 * Exercises the Qt-backed dialog layer through one registered template: controls, data exchange,
 * timers, the IP address field, a sorted drop-down list, a progress bar, the ways a dialog closes,
 * and localisation by control id. FormDialog derives from Dialog, records every command, change,
 * timer tick and system close that reaches it, and lets each test plug in code for initialisation
 * and timer ticks. uit::RunModal shows the dialog modally, runs a script while it is open, and
 * returns the result and whether it timed out. Each test then checks the recorded vectors and
 * fields after the window is gone.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <QTemporaryDir>
#include <fstream>
#include <thread>
#include <vector>

#include "ui/Dialog.h"
#include "ui/LocalizableWindow.h"
#include "ui/Ids.h"
#include "ui/testing/UiTest.h"

using namespace ui;
namespace uit = ui::testing;

namespace {

// Template id; the localisation file keys the window title by the same number, 9001.
constexpr int kForm = 9001;
// Consecutive ids from 100, e.g. kName 100, kHidden 105, kStatic 106, kCountries 112; the
// localisation test's file uses these numbers, so reordering the list breaks it.
enum : int {
  kName = 100, kPassword, kReadOnly, kPort, kUse, kHidden, kStatic,
  kRadioA, kRadioB, kRadioC, kRadioX, kRadioY, kCountries, kAddress, kBar,
};

void RegisterForm() {
  using K = ControlKind;
  // Rectangles are in dialog units, which DialogUnitsToPixelsX and Y turn into the pixel geometry
  // checked later. style::Group starts a radio group: A, B and C form one group, X and Y the next.
  RegisterTemplate({kForm, "Form", 200, 160, {
      {kStatic, K::Static, {5, 5, 150, 8}, "_label", style::Sunken},
      {kName, K::Edit, {5, 15, 100, 12}, ""},
      {kPassword, K::Edit, {5, 30, 100, 12}, "", style::Password},
      {kReadOnly, K::Edit, {5, 45, 100, 12}, "fixed", style::ReadOnly | style::Centred},
      {kPort, K::Edit, {110, 15, 40, 12}, ""},
      {kUse, K::CheckBox, {110, 30, 60, 10}, "_use"},
      {kHidden, K::Button, {110, 45, 50, 14}, "_hidden", style::Hidden | style::Disabled},
      {kRadioA, K::RadioButton, {5, 60, 60, 10}, "a", style::Group},
      {kRadioB, K::RadioButton, {5, 70, 60, 10}, "b"},
      {kRadioC, K::RadioButton, {5, 80, 60, 10}, "c"},
      {kRadioX, K::RadioButton, {80, 60, 60, 10}, "x", style::Group},
      {kRadioY, K::RadioButton, {80, 70, 60, 10}, "y"},
      {kCountries, K::DropDownList, {5, 95, 60, 80}, "", style::Sorted},
      {kAddress, K::IpAddress, {80, 95, 100, 12}, ""},
      {kBar, K::ProgressBar, {5, 115, 150, 10}, ""},
      {kIdOk, K::DefaultButton, {40, 140, 50, 14}, "OK"},
      {kIdCancel, K::Button, {100, 140, 50, 14}, "Cancel"},
  }});
}

// A dialog that records what reaches it and lets each test script its handlers.
class FormDialog : public Dialog {
public:
  FormDialog() : Dialog(kForm) {}

  // Fields that DoDataExchange ties to controls; their starting values are what the controls show
  // after initialisation, e.g. m_dwIP reads 192.168.0.1.
  std::string m_strName = "initial";
  std::string m_strPassword;
  int m_nPort = 8080;
  bool m_bUse = true;
  std::uint32_t m_dwIP = 0xC0A80001;

  // Ids in arrival order: commands from OnCommand, changes from OnChange, timer numbers from
  // OnTimer.
  std::vector<int> commands, changes, timers;
  int systemCloses = 0;
  // Thread that ran OnSystemClose, compared with the test thread.
  std::thread::id closeThread;
  std::function<void()> onInit;
  std::function<void(int)> onTimer;

protected:
  // The base runs first, so the controls already hold the fields' values and onInit can overwrite
  // them or end the dialog.
  bool OnInitDialog() override {
    Dialog::OnInitDialog();
    if (onInit) {
      onInit();
    }
    return true;
  }
  // Each call ties one control to one field, and the same list serves both directions; a port text
  // that does not parse stops OK, as the data-exchange test shows.
  void DoDataExchange(DataExchange& dx) override {
    dx.Text(kName, m_strName);
    dx.Text(kPassword, m_strPassword);
    dx.Text(kPort, m_nPort);
    dx.Check(kUse, m_bUse);
    dx.IpAddress(kAddress, m_dwIP);
  }
  // Recorded before the base handles it, so OK and Cancel are recorded too.
  bool OnCommand(int id) override {
    commands.push_back(id);
    return Dialog::OnCommand(id);
  }
  void OnChange(int id) override { changes.push_back(id); }
  void OnTimer(int n) override {
    timers.push_back(n);
    if (onTimer) {
      onTimer(n);
    }
  }
  // The base ends the dialog with kIdCancel, as the close tests expect.
  void OnSystemClose() override {
    ++systemCloses;
    closeThread = std::this_thread::get_id();
    Dialog::OnSystemClose();
  }
};

class DialogTest : public ::testing::Test {
protected:
  // Runs once for the suite: the application must exist before any widget, and the template before
  // any FormDialog.
  static void SetUpTestSuite() {
    uit::EnsureApplication();
    RegisterForm();
  }
};

TEST_F(DialogTest, ControlsFollowTheirTemplate) {
  FormDialog dlg;
  auto run = uit::RunModal(dlg, [&] {
    // Every control is found by its id as object name, with the template's state.
    for (int id : dlg.ControlIds()) {
      ASSERT_NE(dlg.Widget()->findChild<QWidget*>(QString::number(id)), nullptr) << id;
    }
    EXPECT_EQ(dlg.GetWindowText(), "Form");
    EXPECT_EQ(dlg.GetDlgItemText(kStatic), "_label");
    EXPECT_EQ(dlg.GetDlgItemText(kReadOnly), "fixed");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(dlg.Control(kReadOnly))->isReadOnly());
    EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.Control(kPassword))->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(dlg.IsItemVisible(kHidden));
    EXPECT_FALSE(dlg.IsItemEnabled(kHidden));
    // A hidden, disabled control takes no click and records no command; kHidden enters the command
    // list only through the click after it is shown and enabled.
    EXPECT_FALSE(uit::Click(dlg, kHidden));
    EXPECT_EQ(dlg.Control(kName)->geometry(),
              QRect(DialogUnitsToPixelsX(5), DialogUnitsToPixelsY(15), DialogUnitsToPixelsX(100),
                    DialogUnitsToPixelsY(12)));

    EXPECT_TRUE(dlg.ShowItem(kHidden, true));
    EXPECT_TRUE(dlg.EnableItem(kHidden, true));
    EXPECT_TRUE(uit::Click(dlg, kHidden));
    EXPECT_TRUE(dlg.SetDlgItemText(kHidden, "shown"));
    EXPECT_EQ(dlg.GetDlgItemText(kHidden), "shown");
    // An id not in the template: setting fails and Control returns null.
    EXPECT_FALSE(dlg.SetDlgItemText(4711, "x"));
    EXPECT_EQ(dlg.Control(4711), nullptr);

    // Radio buttons: two groups, each exclusive; a click is a command.
    EXPECT_TRUE(uit::Click(dlg, kRadioB));
    EXPECT_TRUE(uit::Click(dlg, kRadioX));
    EXPECT_TRUE(dlg.IsItemChecked(kRadioB));
    EXPECT_TRUE(dlg.IsItemChecked(kRadioX));
    // CheckItem clears B within its own group and leaves X in the other; a check by program is no
    // command, so only the clicks appear in the list.
    dlg.CheckItem(kRadioC, true);
    EXPECT_FALSE(dlg.IsItemChecked(kRadioB));
    EXPECT_TRUE(dlg.IsItemChecked(kRadioX));
    dlg.CheckItem(kRadioC, false);
    EXPECT_FALSE(dlg.IsItemChecked(kRadioC));
    dlg.EndDialog(77);
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, 77);
  EXPECT_EQ(dlg.commands, (std::vector<int>{kHidden, kRadioB, kRadioX}));
  // The window is gone after the run; the handles fail instead of crashing.
  EXPECT_FALSE(dlg.IsCreated());
  EXPECT_EQ(dlg.GetDlgItemText(kName), "");
  EXPECT_EQ(dlg.Combo(kCountries).AddString("de"), -1);
}

TEST_F(DialogTest, DataExchangeMovesFieldsBothWaysAndRefusesBadNumbers) {
  FormDialog dlg;
  auto run = uit::RunModal(dlg, [&] {
    // OnInitDialog put the fields into the controls.
    EXPECT_EQ(dlg.GetDlgItemText(kName), "initial");
    EXPECT_EQ(dlg.GetDlgItemText(kPort), "8080");
    EXPECT_TRUE(dlg.IsItemChecked(kUse));
    EXPECT_EQ(dlg.GetDlgItemText(kAddress), "192.168.0.1");

    uit::TypeText(dlg, kName, "Jürgen");
    uit::TypeText(dlg, kPassword, "secret");
    uit::Click(dlg, kUse);
    // 80x is no whole number, so the OK click below must not end the dialog.
    uit::TypeText(dlg, kPort, "80x");
    EXPECT_TRUE(uit::Click(dlg, kIdOk));
    // The port does not parse: OK keeps the dialog, focus goes to the port, and
    // no field has been half-updated by the dialog ending.
    EXPECT_TRUE(dlg.IsCreated());
    EXPECT_EQ(dlg.Widget()->focusWidget(), dlg.Control(kPort));
    // Surrounding blanks are accepted and the port reads 3128.
    uit::TypeText(dlg, kPort, " 3128 ");
    EXPECT_TRUE(uit::Click(dlg, kIdOk));
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, kIdOk);
  EXPECT_EQ(dlg.m_strName, "Jürgen");
  EXPECT_EQ(dlg.m_strPassword, "secret");
  EXPECT_EQ(dlg.m_nPort, 3128);
  EXPECT_FALSE(dlg.m_bUse);
  // The address was not edited, so its value comes back unchanged.
  EXPECT_EQ(dlg.m_dwIP, 0xC0A80001u);
  // Typing into the edits was reported as changes of those ids.
  for (int id : {kName, kPassword, kPort}) {
    EXPECT_NE(std::find(dlg.changes.begin(), dlg.changes.end(), id), dlg.changes.end()) << id;
  }
}

TEST_F(DialogTest, TimersFireByNumberUntilKilled) {
  FormDialog dlg;
  int fastAfterKill = 0;
  bool killed = false;
  // Both timers start in onInit, while the window exists; timer 1 is killed on its third tick, and
  // the dialog ends once timer 2 has ticked at least 8 times after that.
  dlg.onInit = [&] {
    dlg.SetTimer(1, 5);
    dlg.SetTimer(2, 5);
  };
  dlg.onTimer = [&](int n) {
    if (n == 1 && killed) {
      ++fastAfterKill;
    }
    if (n == 1 && !killed && std::count(dlg.timers.begin(), dlg.timers.end(), 1) == 3) {
      EXPECT_TRUE(dlg.KillTimer(1));
      // The second KillTimer fails because timer 1 is already gone.
      EXPECT_FALSE(dlg.KillTimer(1));
      killed = true;
    }
    // Timer 2 keeps going; after a few more of it, timer 1 has stayed quiet.
    if (n == 2 && killed && std::count(dlg.timers.begin(), dlg.timers.end(), 2) >= 8) {
      dlg.EndDialog(kIdOk);
    }
  };
  auto run = uit::RunModal(dlg, [] {});
  EXPECT_FALSE(run.timedOut);
  // Exactly three ticks of timer 1, none of them after the kill.
  EXPECT_EQ(std::count(dlg.timers.begin(), dlg.timers.end(), 1), 3);
  EXPECT_EQ(fastAfterKill, 0);
  EXPECT_FALSE(dlg.SetTimer(3, 5));  // no window, no timer
}

TEST_F(DialogTest, IpAddressControlReportsUserEditsOnly) {
  FormDialog dlg;
  // The control starts empty.
  dlg.m_dwIP = 0;
  auto run = uit::RunModal(dlg, [&] {
    const IpAddress ip = dlg.Ip(kAddress);
    std::uint32_t address = 1;
    dlg.changes.clear();
    // Setting and clearing by program reports no change and leaves the control blank, with no
    // non-blank field.
    ip.SetAddress(0x01020304);
    ip.ClearAddress();
    EXPECT_TRUE(dlg.changes.empty());  // setting by program is no user change
    EXPECT_EQ(ip.GetAddress(address), 0);
    EXPECT_TRUE(ip.IsBlank());

    struct Row { const char* typed; std::uint32_t address; int nonBlank; };
    const Row rows[] = {
        {"10.0.0.1", 0x0A000001, 4},
        {"192168001002", 0xC0A80102, 4},  // three digits move on by themselves
        {"999.1", 0xFF010000, 2},          // a field holds at most 255; blanks read 0
    };
    for (const Row& r : rows) {
      dlg.changes.clear();
      ASSERT_TRUE(uit::TypeText(dlg, kAddress, r.typed));
      EXPECT_EQ(ip.GetAddress(address), r.nonBlank) << r.typed;
      EXPECT_EQ(address, r.address) << r.typed;
      EXPECT_FALSE(dlg.changes.empty()) << r.typed;
      // Every change recorded comes from the address control.
      EXPECT_EQ(std::count(dlg.changes.begin(), dlg.changes.end(), kAddress),
                static_cast<long>(dlg.changes.size()));
    }
    // OK stores the typed address into m_dwIP through data exchange.
    uit::TypeText(dlg, kAddress, "10.0.0.1");
    uit::Click(dlg, kIdOk);
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(dlg.m_dwIP, 0x0A000001u);
}

TEST_F(DialogTest, SortedDropDownListKeepsItemData) {
  FormDialog dlg;
  auto run = uit::RunModal(dlg, [&] {
    const ComboBox combo = dlg.Combo(kCountries);
    const char* codes[] = {"de", "ch", "nl", "De"};
    for (int i = 0; i < 4; ++i) {
      // AddString returns where the sorted list placed the string, and later strings can move it
      // with its data: de gets data 0 at index 0, then ch goes in front and de moves to index 1.
      const int at = combo.AddString(codes[i]);
      ASSERT_GE(at, 0);
      combo.SetItemData(at, i);
    }
    ASSERT_EQ(combo.GetCount(), 4);
    // 'de' before 'De' shows the order is not by byte value, where capitals would come first.
    const std::pair<std::string, std::intptr_t> expected[] = {{"ch", 1}, {"de", 0}, {"De", 3}, {"nl", 2}};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(combo.GetItemText(i), expected[i].first);
      EXPECT_EQ(combo.GetItemData(i), expected[i].second);
    }
    // An index past the end reads -1.
    EXPECT_EQ(combo.GetItemData(4), -1);

    dlg.changes.clear();
    // Selecting by program reports no change; selecting as a user does, with the combo's id last.
    combo.SetCurSel(0);
    EXPECT_TRUE(dlg.changes.empty());
    ASSERT_TRUE(uit::SelectComboItem(dlg, kCountries, 3));
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_EQ(dlg.GetDlgItemText(kCountries), "nl");
    EXPECT_FALSE(dlg.changes.empty());
    EXPECT_EQ(dlg.changes.back(), kCountries);

    // After ResetContent nothing is selected.
    EXPECT_TRUE(combo.ResetContent());
    EXPECT_EQ(combo.GetCurSel(), -1);
    dlg.EndDialog(kIdCancel);
  });
  EXPECT_FALSE(run.timedOut);
}

TEST_F(DialogTest, ProgressBarKeepsItsPositionInRange) {
  FormDialog dlg;
  auto run = uit::RunModal(dlg, [&] {
    const ProgressBar bar = dlg.Progress(kBar);
    EXPECT_TRUE(bar.SetRange(0, 1000));
    // SetPos returns the previous position, 0.
    EXPECT_EQ(bar.SetPos(500), 0);
    EXPECT_EQ(bar.GetPos(), 500);
    EXPECT_TRUE(bar.SetRange(0, 100));  // shrinking clamps instead of resetting
    EXPECT_EQ(bar.GetPos(), 100);
    // kName is an edit, not a progress bar: Exists is false and SetPos returns -1.
    EXPECT_FALSE(dlg.Progress(kName).Exists());
    EXPECT_EQ(dlg.Progress(kName).SetPos(1), -1);
    dlg.EndDialog(0);
  });
  EXPECT_FALSE(run.timedOut);
}

TEST_F(DialogTest, SystemCloseFromAnotherThreadRunsOnTheGuiThread) {
  FormDialog dlg;
  std::thread poster;
  // The close is posted from a second thread while the dialog runs, yet OnSystemClose must run on
  // the test thread that runs the dialog and end it with kIdCancel.
  auto run = uit::RunModal(dlg, [&] { poster = std::thread([&] { dlg.PostSystemClose(); }); });
  // The script only starts the poster, so it is joined after the run.
  poster.join();
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, kIdCancel);
  EXPECT_EQ(dlg.systemCloses, 1);
  EXPECT_EQ(dlg.closeThread, std::this_thread::get_id());
}

TEST_F(DialogTest, CloseBoxAndEscapeEndTheDialog) {
  FormDialog closed;
  // Closing the window goes through OnSystemClose once; Escape instead arrives as a kIdCancel
  // command.
  auto run = uit::RunModal(closed, [&] { closed.Widget()->close(); });
  EXPECT_EQ(run.result, kIdCancel);
  EXPECT_EQ(closed.systemCloses, 1);

  FormDialog escaped;
  run = uit::RunModal(escaped, [&] { QTest::keyClick(escaped.Widget(), Qt::Key_Escape); });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, kIdCancel);
  EXPECT_EQ(escaped.commands, std::vector<int>{kIdCancel});
}

TEST_F(DialogTest, CloseRequestedBeforeTheWindowExistsIsNotLost) {
  // A waiting dialog whose call ends while it is still being opened must close too.
  FormDialog dlg;
  // Posted before DoModal creates the window; the request must be kept and acted on once the
  // dialog runs, well within the 5000 time-out given to RunModal.
  dlg.PostSystemClose();
  auto run = uit::RunModal(dlg, [] {}, 5000);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, kIdCancel);
  EXPECT_EQ(dlg.systemCloses, 1);
}

TEST_F(DialogTest, MissingTemplateOrEndDuringInitNeverShows) {
  Dialog missing(424242);
  // A template id that was never registered makes DoModal return -1.
  EXPECT_EQ(missing.DoModal(), -1);

  // Counts Show events of top-level widgets in the whole application while it is installed.
  struct ShowCounter : QObject {
    int shows = 0;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) {
        ++shows;
      }
      return false;
    }
  } counter;
  qApp->installEventFilter(&counter);
  FormDialog dlg;
  // EndDialog during initialisation ends DoModal with 5 before any window is shown.
  dlg.onInit = [&] { dlg.EndDialog(5); };
  EXPECT_EQ(dlg.DoModal(), 5);
  // Delivers pending events, so a late show would still be counted.
  QApplication::processEvents();
  qApp->removeEventFilter(&counter);
  EXPECT_EQ(counter.shows, 0);
}

TEST_F(DialogTest, LocaliserSetsTextsByControlId) {
  QTemporaryDir folder;
  // Keys are control ids, 9001 the window title; 112 names the combo, which has no text to take.
  std::ofstream(folder.filePath("German.lng").toStdString())
      << "[Strings]\n9001=Formular\n100=Name\n105=versteckt\n106=Beschriftung\n112=de\n";
  static const RVStringModule kNoTables = {"none", nullptr, 0};
  CRVLocalizeSetup setup;
  setup.programFolder = folder.path().toStdString();
  setup.threadLanguageId = 0x0407;
  setup.module = &kNoTables;
  setup.registerFileType = false;
  CRVLocalizeBase localize(setup);

  FormDialog dlg;
  // Data exchange puts Anna into kName first; the localiser runs afterwards in onInit and replaces
  // it.
  dlg.m_strName = "Anna";
  dlg.onInit = [&] {
    LocalizableWindow texts(dlg);
    localize.LocalizeDialog(&texts, kForm);
  };
  auto run = uit::RunModal(dlg, [&] {
    EXPECT_EQ(dlg.GetWindowText(), "Formular");
    EXPECT_EQ(dlg.GetDlgItemText(kName), "Name");     // an edit takes it as its text
    EXPECT_EQ(dlg.GetDlgItemText(kHidden), "versteckt");
    EXPECT_EQ(dlg.GetDlgItemText(kStatic), "Beschriftung");
    EXPECT_EQ(dlg.GetDlgItemText(kUse), "_use");     // no text for it: the template's stays
    EXPECT_EQ(dlg.Combo(kCountries).GetCount(), 0);  // a list has no text to set
    dlg.EndDialog(0);
  });
  EXPECT_FALSE(run.timedOut);
  // A LocalizableWindow made after the run finds no window.
  LocalizableWindow gone(dlg);
  EXPECT_FALSE(gone.IsWindow());
}

} // namespace
