// Every setting of the TV application in one record: loaded from its INI file,
// validated against ranges, saved in one replacement of the file, reset, and
// the skin files found. A container lives for one task: construct (defaults,
// then the file or the defaults), change fields, save explicitly or by
// destruction. Nothing is cached between containers. One thread at a time.
#pragma once

#include "settings/CRVSettingsEx.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsRecord.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct RVSettingsKey;

// One rule of the validation that fired on a key.
struct RVSettingsChange {
  const RVSettingsKey* key;
  bool bFailure;       // false: an adjustment that does not make the record invalid
  std::string before;  // values as the tools show them
  std::string after;   // what the repair gives (also when only checking)
};

class CSettingsContainer : public CRVSettingsEx {
public:
  // saveOnDestroy = 1: the destructor saves. loadFromFile = 1: the settings file
  // is read and validated, else the live record holds the defaults.
  CSettingsContainer(int saveOnDestroy, int loadFromFile);
  CSettingsContainer(int saveOnDestroy, int loadFromFile, CSettingsEnvironment environment);
  ~CSettingsContainer() override;

  int SetDefaults() override;
  int LoadSettings() override;
  // 0 when there is no INI path, else the result of one commit of the saved keys
  // whose value differs from what was loaded or that the file lacks ("INI file
  // version" first), so keys other programs changed meanwhile keep their values.
  // A key that cannot be written (a secret the scrambling refuses) fails the whole
  // save and the file stays as it was. A file that was damaged when loaded is first
  // moved aside (see KeptCopy).
  int SaveSettings() override;
  int ValidateSettings(void* settings, int correct) override;
  virtual int SetLiveDefaults();

  int ValidateSettings(RV_SETTINGS* settings, int correct);
  // The same, listing every rule that fired.
  int ValidateSettings(RV_SETTINGS* settings, int correct, std::vector<RVSettingsChange>* changes);

  // Reading every key into the live record, without validating it.
  void ReadSettings();

  // The reset sections back to their defaults, and the settings file deleted (a
  // damaged one moved aside).
  void Reset();

  // Why the file read last could not be read as a settings file (its path, then
  // the place and reason); "" when it was readable or missing.
  const std::string& LoadProblem() const { return m_strLoadProblem; }
  // Where a damaged file was moved before it was replaced; "" when none was.
  const std::string& KeptCopy() const { return m_strKeptCopy; }

  RV_SETTINGS& Settings() { return m_Settings; }
  const RV_SETTINGS& Settings() const { return m_Settings; }
  const RV_SETTINGS& Defaults() const { return m_Defaults; }
  const CSettingsEnvironment& Environment() const { return m_Environment; }
  void SetSaveOnDestroy(int save) { m_bSaveOnDestroy = save; }
  // The OEM feature "skins": Main/Skin is read and written only with it.
  bool SkinsEnabled() const { return m_Environment.iSkinsMode == 0; }

  // Skins: "<installation folder>/Skinz/<skin>".
  std::string GetSkinsFolder() const;
  static const char* DefaultSkinForCategory(std::int32_t category);
  // The path unchanged when it exists, else the first existing of the current
  // skin's, the category's default skin's and the "Default" skin's file; "".
  std::string Skin_GetFullPath(std::string_view relativePath) const;
  std::string Skin_GetSplashImage() const;
  std::string Skin_GetControlBackground() const;
  std::string Skin_GetDisplayBackground() const;
  std::string Skin_GetIniFile() const;
  // From the skin's Skin.ini; a colour as red + green * 256 + blue * 65536.
  std::uint32_t GetSkinColor(std::string_view section, std::string_view key, std::uint32_t defaultColor) const;
  std::string GetSkinString(std::string_view section, std::string_view key, std::string_view def) const;
  std::int32_t GetSkinInt(std::string_view section, std::string_view key, std::int32_t def) const;

  // The key text a scrambled value of the record is written with.
  std::u16string ScrambleKeyText(const RV_SETTINGS& record, const RVSettingsKey& row) const;

private:
  void Construct(int loadFromFile);
  void FillDefaults(RV_SETTINGS& record);
  bool SkinExists(const char16_t* skin) const;
  bool OtherRecordingFormatsEnabled() const { return m_Environment.iOtherRecordingFormatsMode == 0; }
  bool KeyChanged(const platform::profile::Batch& ini, const RVSettingsKey& row) const;
  bool MoveDamagedFileAside();

  CSettingsEnvironment m_Environment;
  RV_SETTINGS m_Settings;
  RV_SETTINGS m_Defaults;
  RV_SETTINGS m_Loaded;        // the record as read, before validation
  bool m_bLoaded = false;      // false: a save writes every key
  std::string m_strLoadProblem;
  std::string m_strKeptCopy;
};
