/*
 * Gathers the system facts that settings defaults depend on into one CSettingsEnvironment. Screens
 * and the interface language come from registered providers when present, otherwise from the DRM
 * connector entries in sysfs and the user's default language. The other facts come from the
 * scheduler, sysfs, the host name, the folder functions, the registry proxy, the OEM settings and
 * environment variables. FromSystem keeps the facts that cannot change in function-local statics
 * computed on its first call.
 */
#include "settings/SettingsEnvironment.h"

#include "platform/folders/Folders.h"
#include "platform/locale/Locale.h"
#include "platform/system/SystemInfo.h"
#include "settings/OemFolderNames.h"
#include "settings/CSettingsOem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <string_view>
#include <unistd.h>

namespace {

std::atomic<RVScreenInfoProvider> g_screenProvider{nullptr};
std::atomic<RVUiLanguageProvider> g_uiLanguageProvider{nullptr};

// Built-in key text of the proxy value (12 ASCII characters).
constexpr const char* kProxyScrambleKey = "Lumo#Prx#K3y";
constexpr const char* kTelnetUser = "user";
constexpr const char* kTelnetPassword = "access";

std::string FirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  // A missing or unreadable file gives an empty line.
  std::getline(in, line);
  return line;
}

// "1920x1080" (the preferred mode comes first).
bool ParseMode(std::string_view mode, int& width, int& height) {
  const std::size_t x = mode.find('x');
  if (x == std::string_view::npos) return false;
  // atoi stops at the first non-digit, so "1920x1080i" still gives 1080; the bounds refuse zero,
  // negative and absurd sizes.
  width = std::atoi(std::string(mode.substr(0, x)).c_str());
  height = std::atoi(std::string(mode.substr(x + 1)).c_str());
  return width > 0 && height > 0 && width < 100000 && height < 100000;
}

// Connected displays side by side, in the kernel's order; no panels known.
RV_SCREEN_INFO ScreenFromDrm() {
  RV_SCREEN_INFO info;
  const char* root = "/sys/class/drm";
  DIR* dir = opendir(root);
  if (dir == nullptr) return info;
  std::vector<std::string> connectors;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    // Only connector entries such as "card0-HDMI-A-1" are kept; the bare "card0" has no '-'.
    if (name.substr(0, 4) == "card" && name.find('-') != std::string_view::npos) connectors.emplace_back(name);
  }
  closedir(dir);
  // Sorting by name fixes the left-to-right order from run to run.
  std::sort(connectors.begin(), connectors.end());
  int left = 0;
  for (const std::string& connector : connectors) {
    const std::string base = std::string(root) + "/" + connector;
    if (FirstLine(base + "/status") != "connected") continue;
    int width = 0, height = 0;
    if (!ParseMode(FirstLine(base + "/modes"), width, height)) continue;
    // Screens are laid side by side from x 0: a 1920-wide display then a 1280-wide one span 0 to
    // 1920 and 1920 to 3200; the work area equals the whole screen.
    const RV_RECT rc{left, 0, left + width, height};
    info.monitors.push_back({rc, rc});
    left += width;
  }
  return info;
}

std::string EnvText(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? std::string(value) : std::string(fallback);
}

std::uint32_t AffinityMask() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Only CPUs 0 to 31 fit the 32-bit mask; a failed query or an empty result gives CPU 0 alone
  // (mask 1).
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
  std::uint32_t mask = 0;
  for (int cpu = 0; cpu < 32; ++cpu) {
    if (CPU_ISSET(cpu, &set)) mask |= 1u << cpu;
  }
  return mask != 0 ? mask : 1;
}

bool HibernationAllowed() {
  const std::string states = FirstLine("/sys/power/state");
  // Padding with spaces matches "disk" as a whole word, as in "freeze mem disk".
  return (" " + states + " ").find(" disk ") != std::string::npos;
}

std::string ComputerName() {
  char name[256] = {};
  // Passing one byte less than the zero-filled array keeps a terminator even when the name is cut.
  if (gethostname(name, sizeof(name) - 1) != 0) return {};
  return name;
}

} // namespace

void RV_SetScreenInfoProvider(RVScreenInfoProvider provider) { g_screenProvider.store(provider); }

RV_SCREEN_INFO RV_GetScreenInfo() {
  if (RVScreenInfoProvider provider = g_screenProvider.load()) {
    RV_SCREEN_INFO info;
    // A provider that answers true with no monitors still falls back to the DRM scan.
    if (provider(info) && !info.monitors.empty()) return info;
  }
  return ScreenFromDrm();
}

void RV_SetUiLanguageProvider(RVUiLanguageProvider provider) { g_uiLanguageProvider.store(provider); }

std::uint16_t RV_GetUiLanguage() {
  if (RVUiLanguageProvider provider = g_uiLanguageProvider.load()) {
    // An answer of 0 counts as no answer.
    if (const std::uint16_t id = provider(); id != 0) return id;
  }
  return platform::locale::GetUserDefaultUILanguage();
}

std::string RV_ProxyScrambleKey() {
  const char* value = std::getenv("RV_PROXY_SCRAMBLE_KEY");
  if (value == nullptr || value[0] == '\0') return kProxyScrambleKey;
  for (const char* c = value; *c != '\0'; ++c) {
    // Any control or non-ASCII byte rejects the whole variable, not just that character.
    if (static_cast<unsigned char>(*c) < 0x20 || static_cast<unsigned char>(*c) > 0x7E) return kProxyScrambleKey;
  }
  return value;
}

CSettingsEnvironment CSettingsEnvironment::FromSystem() {
  CSettingsEnvironment env;
  env.screen = RV_GetScreenInfo();
  env.dwAffinityMask = AffinityMask();
  const int geo = platform::locale::GetUserGeoID();
  env.iGeoId = geo > 0 ? geo : 244;
  env.wUILanguage = RV_GetUiLanguage();
  // What cannot change while the program runs is asked once.
  static const std::uint32_t processorMHz = [] {
    std::uint32_t memoryMB = 0, mhz = 0;
    GetSystemInfo(&memoryMB, &mhz);
    return mhz;
  }();
  static const bool hibernation = HibernationAllowed();
  static const std::string executableFolder = platform::folders::ExecutableFolder();
  env.dwProcessorMHz = processorMHz;
  const int windowsClass = GetWindowsClass();
  env.bWindowsVersion60 = windowsClass == 3 || windowsClass == 4;
  env.bWindows61OrLater = IsWindowsVersionAtLeast(6, 1);
  env.bHibernationAllowed = hibernation;
  env.strComputerName = ComputerName();

  std::string documents;
  // documents stays "" when the documents folder fails, which tells GetPicturesFolder not to ask
  // again.
  if (GetDocumentsFolder(documents)) env.strDocumentsFolder = documents;
  GetPicturesFolder(env.strPicturesFolder, documents);
  env.strExecutableFolder = executableFolder;
  // On failure the folder stays empty, since the folder functions leave their output alone.
  GetProgramFolder(env.strProgramFolder, false);
  const OemFolderNames names = GetOemFolderNames();
  std::string common;
  // The common data folder is looked up without being created; strVideosFolder is left empty here,
  // so it is asked for only when needed.
  if (GetDataFolder(common, names.companyShortName, names.settingsSubfolder, true, false))
    env.strEpgDatabaseFolder = common + "/EPG";

  // The result is not checked: for a non-null record it is always 1, and the record holds "not
  // found" when nothing usable exists.
  GetSystemProxy(&env.systemProxy);

  const OEM_SETTINGS& oem = RV_GetOemSettings();
  env.iOemCategory = oem.iCategory;
  env.iSkinsMode = oem.iSkinsMode;
  env.iOtherRecordingFormatsMode = oem.iOtherRecordingFormatsMode;

  env.strProxyScrambleKey = RV_ProxyScrambleKey();
  env.strTelnetUser = EnvText("RV_TELNET_DEFAULT_USER", kTelnetUser);
  env.strTelnetPassword = EnvText("RV_TELNET_DEFAULT_PASSWORD", kTelnetPassword);
  return env;
}
