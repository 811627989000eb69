/*
 * Tests RunOffGuiThread, which runs work on another thread while the calling dialog waits. When
 * the work outlasts the given delay, the delay callback runs, here opening a waiting dialog, and
 * the done callback runs after the work returns. Meanwhile the window that started the call takes
 * no clicks, no close and no timer ticks. RecordingDialog counts what reaches each dialog so the
 * tests can check this afterwards.
 */
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "ui/Dialog.h"
#include "ui/Ids.h"
#include "ui/OffGuiThread.h"
#include "ui/testing/UiTest.h"

using namespace ui;
namespace uit = ui::testing;

namespace {

// Templates: a window with a button and Cancel, and a waiting dialog holding only a progress bar.
constexpr int kBusyWindow = 9101, kWaiting = 9102;
constexpr int kPress = 10, kBar = 11;

class RecordingDialog : public Dialog {
public:
  using Dialog::Dialog;
  std::vector<int> commands;
  int timerTicks = 0, systemCloses = 0;
  std::function<void()> script;

protected:
  bool OnCommand(int id) override {
    commands.push_back(id);
    return Dialog::OnCommand(id);
  }
  void OnTimer(int) override { ++timerTicks; }
  void OnSystemClose() override {
    ++systemCloses;
    Dialog::OnSystemClose();
  }
};

class OffGuiThreadTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    uit::EnsureApplication();
    RegisterTemplate({kBusyWindow, "busy", 120, 60, {
        {kPress, ControlKind::Button, {5, 5, 50, 14}, "press"},
        {kIdCancel, ControlKind::Button, {60, 5, 50, 14}, "Cancel"},
    }});
    RegisterTemplate({kWaiting, "waiting", 120, 30, {
        {kBar, ControlKind::ProgressBar, {5, 5, 110, 10}, ""},
    }});
  }
};

TEST_F(OffGuiThreadTest, QuickCallNeverOpensTheWaitingDialog) {
  RecordingDialog window(kBusyWindow);
  std::thread::id workThread;
  bool delayed = false, done = false;
  auto run = uit::RunModal(window, [&] {
    // The work ends long before the 10000 delay, so only the done callback runs, the work runs on
    // another thread, and nothing stays busy.
    RunOffGuiThread([&] { workThread = std::this_thread::get_id(); }, 10000,
                    [&] { delayed = true; }, [&] { done = true; });
    EXPECT_FALSE(IsBusy());
    window.EndDialog(kIdOk);
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_TRUE(done);
  EXPECT_FALSE(delayed);
  EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST_F(OffGuiThreadTest, SlowCallShowsWaitingDialogUntilItReturnsAndBlocksInput) {
  RecordingDialog window(kBusyWindow);
  RecordingDialog waiting(kWaiting, &window);
  std::promise<void> release;
  std::future<void> released = release.get_future();
  std::vector<std::string> order;

  auto run = uit::RunModal(window, [&] {
    window.SetTimer(1, 5);
    // Runs when the next modal dialog, the waiting one, is shown; only then is the work released.
    uit::OnNextModal([&](QWidget*) {
      order.push_back("waiting shown");
      // The window that started the call takes no clicks and no close meanwhile,
      // and its timer waits; the waiting dialog itself is live.
      const int ticks = window.timerTicks;
      // The click reaches the widget but records no command, and the close box is swallowed as
      // well.
      EXPECT_TRUE(uit::Click(window, kPress));
      window.Widget()->close();
      QTest::qWait(50);
      EXPECT_TRUE(window.commands.empty());
      EXPECT_EQ(window.timerTicks, ticks);
      EXPECT_TRUE(window.IsCreated());
      EXPECT_TRUE(waiting.Progress(kBar).Exists());
      release.set_value();
    });
    RunOffGuiThread(
        [&] {
          released.wait();
          order.push_back("work returned");
        },
        100,
        [&] {
          order.push_back("delay");
          waiting.DoModal();
          order.push_back("waiting closed");
        },
        [&] {
          order.push_back("done");
          // Closing the waiting dialog lets DoModal in the delay callback return, which is why
          // waiting closed follows done.
          waiting.PostSystemClose();
        });
    order.push_back("returned");
    // Afterwards the window works again and its timer resumes.
    const int ticks = window.timerTicks;
    EXPECT_TRUE(uit::WaitFor([&] { return window.timerTicks > ticks; }));
    EXPECT_TRUE(uit::Click(window, kPress));
    window.EndDialog(kIdOk);
  });
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.result, kIdOk);
  // The work returns only after the waiting dialog is shown, and RunOffGuiThread returns only
  // after that dialog has closed.
  EXPECT_EQ(order, (std::vector<std::string>{"delay", "waiting shown", "work returned", "done",
                                             "waiting closed", "returned"}));
  EXPECT_EQ(waiting.systemCloses, 1);
  EXPECT_EQ(window.commands, std::vector<int>{kPress});
  EXPECT_EQ(window.systemCloses, 0);  // the close box during the call was swallowed
}

} // namespace
