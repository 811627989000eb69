// The waiting dialog around long service calls, with a service slowed down by
// the test, never by the product.
#include <gtest/gtest.h>

#include <QApplication>

#include <chrono>

#include "WizardTestSupport.h"
#include "lumoSetup/CProgressbar.h"
#include "lumoSetup/Resource.h"
#include "ui/WaitCursor.h"

using namespace wizardtest;
namespace uit = ui::testing;
using namespace std::chrono_literals;

namespace {

// Each test gets a fresh environment, a counting service and a watch on the waiting dialog. The
// tests check the watch's shows count, shownAt time and onShow hook.
class DelayedProgressTest : public ::testing::Test {
protected:
  Environment env;
  CountingService service;
  WaitingDialogWatch watch;
};

// The waiting dialog is recognised by its object name, which is its resource id written as a
// number, and it must also be visible.
bool WaitingDialogOpen() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == QString::number(IDD_PROGRESSBAR) && w->isVisible()) {
      return true;
    }
  }
  return false;
}

// A load that returns within the second never shows the dialog and leaves no wait cursor behind.
TEST_F(DelayedProgressTest, QuickCallShowsNoWaitingDialog) {
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.WaitForTargets());
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(watch.shows, 0);
  EXPECT_FALSE(ui::IsWaitCursorShown());
}

// The service is slowed to 1.8 s. The dialog must appear once, no sooner than one second after the
// move began. The wait cursor must be on while it shows, and a Back click during it must not take
// the sheet off the targets page.
TEST_F(DelayedProgressTest, SlowCallShowsTheDialogAfterASecondUntilItReturns) {
  service.delay = 1800ms;
  bool cursorWhileWaiting = false;
  bool pageTookInput = false;
  std::chrono::steady_clock::time_point started;
  Wizard w;
  watch.onShow = [&] {
    cursorWhileWaiting = ui::IsWaitCursorShown();
    // The sheet is busy: a click on Back reaches nothing.
    pageTookInput = uit::Click(w.sheet, ui::kIdWizBack) && w.ActiveTemplate() != IDD_PAGETARGETS;
  };
  w.Run([&] {
    started = std::chrono::steady_clock::now();
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.WaitForTargets());
    // The load has returned, and with it the dialog has gone.
    EXPECT_FALSE(WaitingDialogOpen());
    EXPECT_EQ(w.ActiveTemplate(), IDD_PAGETARGETS);
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(watch.shows, 1);
  // started is taken before ToTargets, so this gap also includes the page change.
  EXPECT_GE(watch.shownAt - started, 1000ms);  // never before the second has passed
  EXPECT_TRUE(cursorWhileWaiting);
  EXPECT_FALSE(pageTookInput);
  EXPECT_FALSE(ui::IsWaitCursorShown());
}

// beforeCall holds the service until onShow has fired, or until 10 s have passed. The call
// therefore returns just as the dialog opens, and the dialog must still be closed.
TEST_F(DelayedProgressTest, CallEndingAsTheDialogOpensStillClosesIt) {
  // The service returns the moment the dialog shows.
  std::atomic<bool> shown{false};
  watch.onShow = [&] { shown = true; };
  service.beforeCall = [&] {
    const auto giveUp = std::chrono::steady_clock::now() + 10s;  // the dialog never came: fail, not hang
    while (!shown && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(1ms);
    }
  };
  Wizard w;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    ASSERT_TRUE(w.WaitForTargets());
    EXPECT_FALSE(WaitingDialogOpen());
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(watch.shows, 1);
}

// Sleep mode stretches a quick load to at least six seconds, so the dialog appears once even
// though the service answers at once.
TEST_F(DelayedProgressTest, SleepModeKeepsEvenAQuickCallLongEnoughToSeeTheDialog) {
  Wizard w("SLEEP VERSION");
  w.sheet.m_bDbgSleep = true;
  std::chrono::steady_clock::time_point started, ended;
  w.Run([&] {
    ASSERT_TRUE(w.ToTargets(IDC_PAGE10_RADIO_NEW));
    started = std::chrono::steady_clock::now();
    ASSERT_TRUE(w.WaitForTargets());
    ended = std::chrono::steady_clock::now();
    w.Cancel();
  });
  EXPECT_FALSE(w.timedOut);
  EXPECT_EQ(watch.shows, 1);
  EXPECT_GE(ended - started, 6000ms);
}

// The bar itself: 10 of 1000 per tick, back to empty after full.
class TickingProgressbar : public CProgressbar {
public:
  using CProgressbar::CProgressbar;
  // Calls OnTimer directly, so the bar moves without waiting for a real timer.
  void Tick(int times) {
    for (int i = 0; i < times; ++i) {
      OnTimer(TIMER_PROGRESS);
    }
  }
};

// Each tick adds 10 of 1000, so 50 ticks give 500. After 51 more ticks, 101 in all, the position
// must be 0 again: the 100th tick fills the bar and the next one empties it.
TEST_F(DelayedProgressTest, BarFillsInFiftySecondsAndStartsAgain) {
  TickingProgressbar bar(IDS_PROGRESS_TARGETS, nullptr);
  const uit::ModalRun run = uit::RunModal(bar, [&] {
    EXPECT_EQ(bar.GetWindowText(), "Loading the list of lumo countries...");
    bar.Tick(50);  // 25 seconds
    EXPECT_EQ(bar.m_nPos, 500);
    EXPECT_EQ(bar.Progress(IDC_PROGRESSBAR).GetPos(), 500);
    bar.Tick(51);
    EXPECT_EQ(bar.m_nPos, 0);
    bar.PostSystemClose();
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, ui::kIdCancel);
  // The system close ends the bar with kIdCancel and sets m_bCloseRequested.
  EXPECT_TRUE(bar.m_bCloseRequested);
  // A bar built with text id 0 must end up with this text id instead.
  EXPECT_EQ(CProgressbar(0, nullptr).m_nProgressTextId, 1154);
}

} // namespace
