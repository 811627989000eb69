// What the settings container takes from the system: the screen, the folders,
// the OEM switches, the languages and the other facts that some defaults and
// validation rules depend on. FromSystem() asks the system; tests fill one in.
#pragma once

#include "settings/ProxyAndFolders.h"
#include "settings/SettingsRecord.h"

#include <cstdint>
#include <string>
#include <vector>

struct RV_MONITOR {
  RV_RECT rcMonitor;
  RV_RECT rcWork;  // without panels and docks
};

// The screens as a display server knows them; the first is the primary one.
struct RV_SCREEN_INFO {
  std::vector<RV_MONITOR> monitors;
};

// The user interface layer registers a provider when it knows the screens;
// without one (or when it answers false) the connected displays of the kernel's
// DRM interface are used, and without those the fixed fallbacks.
using RVScreenInfoProvider = bool (*)(RV_SCREEN_INFO& out);
void RV_SetScreenInfoProvider(RVScreenInfoProvider provider);
// The provider's answer, else /sys/class/drm; empty when no screen is known.
RV_SCREEN_INFO RV_GetScreenInfo();

// The current user-interface language. The program that owns the localiser
// registers it; without a provider the user's default interface language counts.
using RVUiLanguageProvider = std::uint16_t (*)();
void RV_SetUiLanguageProvider(RVUiLanguageProvider provider);
std::uint16_t RV_GetUiLanguage();

// The key text of the proxy value: $RV_PROXY_SCRAMBLE_KEY when it is a
// non-empty ASCII text, else the built-in 12 characters.
std::string RV_ProxyScrambleKey();

struct CSettingsEnvironment {
  // The settings file; empty = GetIniFilePath (with folder creation).
  std::string strIniPath;

  RV_SCREEN_INFO screen;

  std::uint32_t dwAffinityMask = 1;
  std::int32_t iGeoId = 244;
  std::uint16_t wUILanguage = 0x0409;
  std::uint32_t dwProcessorMHz = 0;
  bool bWindowsVersion60 = false;      // "Details" defaults to 0 there
  bool bWindows61OrLater = true;       // frame around the display window
  bool bHibernationAllowed = false;
  std::string strComputerName;

  std::string strDocumentsFolder;
  std::string strPicturesFolder;
  std::string strVideosFolder;  // "" = asked (GetVideosFolder) when a recording folder is missing
  std::string strExecutableFolder;
  // The TV application's installation folder ("" when it is not registered):
  // skins lie in its "Skinz", encoder profiles in its "Profiles".
  std::string strProgramFolder;
  // Folder of the guide database (created when missing).
  std::string strEpgDatabaseFolder;

  RV_SYSTEM_PROXY systemProxy{};

  // OEM: category and the modes of two features (0 = enabled).
  std::int32_t iOemCategory = -1;
  std::int32_t iSkinsMode = 1;
  std::int32_t iOtherRecordingFormatsMode = 1;

  std::string strProxyScrambleKey;
  std::string strTelnetUser;
  std::string strTelnetPassword;

  static CSettingsEnvironment FromSystem();
};
