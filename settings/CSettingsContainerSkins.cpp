/*
 * Resolves files of the active skin below the Skinz folder of the program folder, and reads values
 * from that skin's Skin.ini. A relative path is tried as given first. It is then tried in the
 * configured skin, the default skin for the OEM category, and "Default", in that order. The
 * splash, background and ini getters all go through this lookup. The string, int and colour
 * readers look the ini file up again on every call.
 */
#include "settings/CSettingsContainer.h"

#include "platform/files/Files.h"
#include "platform/profile/Profile.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <algorithm>
#include <cstdio>

std::string CSettingsContainer::GetSkinsFolder() const {
  // An empty program folder gives an empty result, and Skin_GetFullPath then skips the skin
  // folders entirely.
  if (m_Environment.strProgramFolder.empty()) return {};
  return m_Environment.strProgramFolder + "/Skinz";
}

std::string CSettingsContainer::Skin_GetFullPath(std::string_view relativePath) const {
  const std::string given(relativePath);
  // A path that already exists as given, absolute or relative to the working directory, wins over
  // any skin folder.
  if (!given.empty() && platform::files::Exists(given)) return given;
  const std::string folder = GetSkinsFolder();
  if (!folder.empty() && !given.empty()) {
    const std::string skins[] = {textutil::BufferToUtf8(m_Settings.main.szSkin, RV_SETTINGS_TEXT),
                                 DefaultSkinForCategory(m_Environment.iOemCategory), "Default"};
    for (const std::string& skin : skins) {
      // Names that are empty, "..", or contain a separator are skipped so the lookup stays below
      // the skins folder. For example, skin "Blue" with "Skin.ini" tries <folder>/Blue/Skin.ini.
      if (skin.empty() || skin == ".." || skin.find_first_of("/\\") != std::string::npos) continue;
      const std::string path = folder + "/" + skin + "/" + given;
      if (platform::files::Exists(path)) return path;
    }
  }
  TracePrint(2, RVDEBUG_CTX_SKINS, "%s() - '%s' doesn't exist!\n", "CSettingsContainer::Skin_GetFullPath",
             given.c_str());
  return {};
}

std::string CSettingsContainer::Skin_GetSplashImage() const { return Skin_GetFullPath("Bitmaps/Splash.jpg"); }
std::string CSettingsContainer::Skin_GetControlBackground() const { return Skin_GetFullPath("Bitmaps/Background.bmp"); }
std::string CSettingsContainer::Skin_GetDisplayBackground() const {
  return Skin_GetFullPath("Bitmaps/DisplayBackground.bmp");
}
std::string CSettingsContainer::Skin_GetIniFile() const { return Skin_GetFullPath("Skin.ini"); }

std::string CSettingsContainer::GetSkinString(std::string_view section, std::string_view key,
                                              std::string_view def) const {
  const std::string ini = Skin_GetIniFile();
  if (ini.empty()) return std::string(def);
  const std::optional<std::string> value = platform::profile::GetValue(ini, section, key);
  // An empty value counts as missing, so the default is returned both for an absent key and for
  // "key=".
  return value && !value->empty() ? *value : std::string(def);
}

std::int32_t CSettingsContainer::GetSkinInt(std::string_view section, std::string_view key, std::int32_t def) const {
  const std::string ini = Skin_GetIniFile();
  return ini.empty() ? def : platform::profile::GetInt(ini, section, key, def);
}

std::uint32_t CSettingsContainer::GetSkinColor(std::string_view section, std::string_view key,
                                               std::uint32_t defaultColor) const {
  // Red sits in the low byte. For example, 0x0000FF80 gives 128,255,0 and the default text
  // "128,255,000". sscanf reads at most three digits per component and leaves unparsed components
  // at these defaults, so "10,20" keeps the default blue.
  int rgb[3] = {static_cast<int>(defaultColor & 0xFF), static_cast<int>((defaultColor >> 8) & 0xFF),
                static_cast<int>((defaultColor >> 16) & 0xFF)};
  const std::string def = textutil::Format("%03d,%03d,%03d", rgb[0], rgb[1], rgb[2]);
  const std::string text = GetSkinString(section, key, def);
  std::sscanf(text.c_str(), "%03d,%03d,%03d", &rgb[0], &rgb[1], &rgb[2]);
  // A component outside 0 ... 255 would spill into its neighbour.
  for (int& c : rgb) c = std::clamp(c, 0, 255);
  // For example, 10,20,30 packs to 10 + 20*256 + 30*65536 = 1971210.
  return static_cast<std::uint32_t>(rgb[0]) + static_cast<std::uint32_t>(rgb[1]) * 256u +
         static_cast<std::uint32_t>(rgb[2]) * 65536u;
}
