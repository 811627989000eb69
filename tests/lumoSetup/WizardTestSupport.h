// Shared by the wizard's tests: a private environment (folders, service store,
// trace block) per test, a service that counts and can slow down calls, and
// helpers to walk the real sheet headless.
#pragma once

#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "lumoSetup/Clumo_PropSheet.h"
#include "lumoSetup/LumoService.h"
#include "ui/Ids.h"
#include "ui/testing/UiTest.h"

namespace wizardtest {

// Everything the wizard touches lives under one temporary folder; the service
// library runs embedded on a store there.
class Environment {
public:
  Environment();
  ~Environment();
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  const std::string& Root() const { return m_strRoot; }
  // The TV application's settings file the wizard writes.
  std::string IniPath() const;
  // A service data folder like the shipped one, with these targets (country, home web site).
  std::string MakeServiceData(const std::vector<std::pair<std::string, std::string>>& targets) const;

private:
  std::string m_strRoot;
};

// The library, with every call counted and an optional pause before the call.
class CountingService : public CRedIviReService {
public:
  CountingService() { SetLumoService(this); }
  ~CountingService() override { SetLumoService(nullptr); }

  std::uint32_t InitLumo() override;
  void CloseLumo() override;
  std::uint32_t GetTargetSystems(LUMO_SETTINGS settings, LUMO_TARGET* targets, std::int32_t* count) override;
  std::uint32_t LoginLumo(const char16_t* loginFolder, LUMO_SETTINGS settings) override;
  std::uint32_t CreateLumoAccount(LUMO_SETTINGS settings, const char16_t* key) override;
  std::uint32_t GetServicePeriod(std::int64_t* validUntil) override;

  // Calls that reach the service's accounts or targets (not init, close or texts).
  int ServiceCalls() const { return targets + logins + creations + periods; }

  std::atomic<int> inits{0}, closes{0}, targets{0}, logins{0}, creations{0}, periods{0};
  std::chrono::milliseconds delay{0};
  // Runs on the calling (worker) thread before each counted call, after the delay.
  std::function<void()> beforeCall;
  // Overrides what GetTargetSystems reports back as the count (after the real call).
  std::function<void(std::int32_t*)> adjustCount;
  std::string lastLoginFolder;

private:
  void Wait();
};

// The sheet as the program builds it, with the button clicks of a user.
class Wizard {
public:
  explicit Wizard(const std::string& caption = "lumo Setup");

  Clumo_PropSheet sheet;

  int ActiveTemplate() const;
  bool Next() { return ui::testing::Click(sheet, ui::kIdWizNext); }
  bool Back() { return ui::testing::Click(sheet, ui::kIdWizBack); }
  bool Finish() { return ui::testing::Click(sheet, ui::kIdWizFinish); }
  bool Cancel() { return ui::testing::Click(sheet, ui::kIdCancel); }
  bool ButtonShown(int id) const { return sheet.IsItemVisible(id); }
  bool ButtonEnabled(int id) const { return sheet.IsItemEnabled(id); }
  // Waits until Next can be pressed on the target page (the list loaded) or
  // the load failed; true when it loaded.
  bool WaitForTargets();
  // From the intro to the target page, choosing `choice` on page 1.0.
  bool ToTargets(int choice);
  // On to page 2.0 or 2.1 with the first target of the list.
  bool ToAccountPage(int choice);
  // Types into the edits of the active page, by control id.
  bool Type(const std::vector<std::pair<int, std::string>>& entries);

  // Runs the sheet modally with `script` inside its loop; the sheet's result.
  int Run(const std::function<void()>& script);
  bool timedOut = false;
};

// Records when the waiting dialog is shown and hidden.
class WaitingDialogWatch : public QObject {
public:
  WaitingDialogWatch();
  ~WaitingDialogWatch() override;
  int shows = 0;
  bool visible = false;
  std::chrono::steady_clock::time_point shownAt{};
  std::function<void()> onShow;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// An account made directly through the service library, as another computer
// would have made it; the library is closed again afterwards.
std::uint32_t CreateAccountInService(const std::string& login, const std::string& password);

// The text a control of the page shows.
std::string Text(const ui::Window& window, int id);
std::string ProxyOf(const Clumo_PropSheet& sheet);

} // namespace wizardtest
