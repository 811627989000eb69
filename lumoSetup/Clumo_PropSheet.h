// The wizard sheet: owns the pages and the account block they fill in, makes
// the service calls the pages ask for, and stores the result on Finish.
#pragma once

#include <cstdint>
#include <string>

#include "epgservice/RedIviRe.h"
#include "lumoSetup/CPage10.h"
#include "lumoSetup/CPage20.h"
#include "lumoSetup/CPage21.h"
#include "lumoSetup/CPage30.h"
#include "lumoSetup/CPage31.h"
#include "lumoSetup/CPageIntro.h"
#include "lumoSetup/CPageTargets.h"
#include "ui/PropertySheet.h"

class Clumo_PropSheet : public ui::PropertySheet {
public:
  explicit Clumo_PropSheet(const std::string& caption, ui::Window* parent = nullptr, int startPage = 0);
  ~Clumo_PropSheet() override;

  // capacity in, number delivered out. Any thread.
  std::uint32_t GetTargetSystems(LUMO_TARGET* targets, int* count);
  // The period query; m_strValidUntil holds its text afterwards.
  std::uint32_t GetServicePeriod();
  // The two halves of GetServicePeriod: the query (any thread) and its text
  // (user-interface thread: the localiser and the C runtime locale live there).
  std::uint32_t QueryServicePeriod(std::int64_t* validUntil);
  void SetServicePeriod(std::uint32_t result, std::int64_t validUntil);
  // Creates the account of the block. Any thread.
  std::uint32_t CreateAccount();
  // "host:port" of the system proxy into `out` (`size` characters), empty when
  // the system has no enabled proxy.
  void GetSystemProxyString(char16_t* out, int size);
  // Writes the block into the TV application's settings and tells a running TV
  // application about it; false (nothing changed, nobody told) when the
  // settings file could not be written.
  bool StoreSettings();
  // Whether the login, the password and the block's proxy text can be stored as
  // the settings file keeps them (scrambled in Windows-1252).
  bool CanStoreAccount(const std::string& login, const std::string& password) const;
  // Opens the service library the first time a page is left: the intro page needs
  // no service, and opening its store would delay showing it. User-interface thread.
  void InitLumoOnce();

  CPageTargets m_PageTargets;
  CPageIntro m_PageIntro;
  CPage10 m_Page10;
  CPage20 m_Page20;
  CPage21 m_Page21;
  CPage30 m_Page30;
  CPage31 m_Page31;

  LUMO_SETTINGS m_LumoSettings;
  std::string m_strValidUntil;
  bool m_bDbgPages = false;
  bool m_bDbgSleep = false;
  bool m_bNewAccount = false;
  // The service period of the block's account was confirmed.
  bool m_bServiceValid = false;

  // The "%c" text of a point in time in the C runtime's locale, at most 128
  // characters; "" when the time cannot be converted.
  static std::string FormatValidUntil(std::int64_t validUntil);
  // The account-creation key: LUMO_ACCOUNT_KEY, else the product's built-in key.
  static std::u16string AccountKey();

protected:
  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnSystemClose() override;

private:
  bool m_bLumoInitialised = false;
};
