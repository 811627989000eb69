// Settings kept in an INI file: the file's path, the save-on-destruction flag
// and the typed reads and writes of single keys.
//
// Encoding of the values: texts as they are (missing or empty: the default);
// numbers "%d" (missing, empty or unparsable: the default); switches read as a
// number and stored as (value != 0), written "1" for 1 and "0" otherwise;
// rectangles as the four keys "<key>.left", ".top", ".right", ".bottom" (one
// narrower or lower than 32 pixels gives the default); scrambled texts as in
// ScrambledText.h, a stored text equal to the default being the default itself.
//
// Every write first makes a write-protected file writable, and because the
// file holds scrambled secrets it narrows the file's mode to 0600. Reads and
// writes return 1 on success, 0 on failure (with one trace line).
#pragma once

#include "platform/profile/Profile.h"
#include "settings/CRVSettings.h"
#include "settings/SettingsRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CRVSettingsEx : public CRVSettings {
public:
  CRVSettingsEx() = default;
  ~CRVSettingsEx() override = default;

  void GetIniPath(std::string& out) const override { out = m_szIniPath; }
  // The path as a 260-character buffer.
  void GetIniPath(char16_t* out, std::size_t capacity) const;

  using Ini = platform::profile::Batch;

  // One key of the file at `iniPath`, read or written on its own.
  static int ReadString(const std::string& iniPath, std::string_view section, std::string_view key,
                        const char16_t* def, char16_t* out, std::size_t capacity);
  static int ReadInt(const std::string& iniPath, std::string_view section, std::string_view key, std::int32_t def,
                     std::int32_t* out);
  static int ReadBool(const std::string& iniPath, std::string_view section, std::string_view key, std::int32_t def,
                      std::int32_t* out);
  static int ReadByteBool(const std::string& iniPath, std::string_view section, std::string_view key,
                          std::uint8_t def, std::uint8_t* out);
  // def may be null: 480 x 320 centred on the desktop, clipped to it.
  static int ReadRect(const std::string& iniPath, std::string_view section, std::string_view key,
                      const RV_RECT* def, RV_RECT* out);
  static int ReadScrambledString(const std::string& iniPath, std::string_view section, std::string_view key,
                                 const char16_t* def, const char16_t* keyText, char16_t* out, std::size_t capacity);
  static int WriteString(const std::string& iniPath, std::string_view section, std::string_view key,
                         const char16_t* value);
  static int WriteInt(const std::string& iniPath, std::string_view section, std::string_view key, std::int32_t value);
  static int WriteBool(const std::string& iniPath, std::string_view section, std::string_view key, std::int32_t value);
  static int WriteByteBool(const std::string& iniPath, std::string_view section, std::string_view key,
                           std::uint8_t value);
  static int WriteRect(const std::string& iniPath, std::string_view section, std::string_view key,
                       const RV_RECT& value);
  static int WriteScrambledString(const std::string& iniPath, std::string_view section, std::string_view key,
                                  const char16_t* value, const char16_t* keyText);

  // The same on an open batch: reads see the batch, writes wait for its Commit.
  static void ReadString(const Ini& ini, std::string_view section, std::string_view key, const char16_t* def,
                         char16_t* out, std::size_t capacity);
  static void ReadInt(const Ini& ini, std::string_view section, std::string_view key, std::int32_t def,
                      std::int32_t* out);
  static void ReadBool(const Ini& ini, std::string_view section, std::string_view key, std::int32_t def,
                       std::int32_t* out);
  static void ReadByteBool(const Ini& ini, std::string_view section, std::string_view key, std::uint8_t def,
                           std::uint8_t* out);
  static void ReadRect(const Ini& ini, std::string_view section, std::string_view key, const RV_RECT* def,
                       RV_RECT* out);
  static void ReadScrambledString(const Ini& ini, std::string_view section, std::string_view key,
                                  const char16_t* def, const char16_t* keyText, char16_t* out, std::size_t capacity);
  // One section of a batch for reading many of its keys: the name is looked up
  // once. Valid while the batch is unchanged.
  struct IniSection {
    IniSection(const Ini& batch, std::string_view section)
        : ini(batch), name(section), ref(batch.FindSection(section)) {}
    const Ini& ini;
    std::string_view name;
    platform::profile::SectionRef ref;
  };
  static void ReadString(const IniSection& ini, std::string_view key, const char16_t* def, char16_t* out,
                         std::size_t capacity);
  static void ReadInt(const IniSection& ini, std::string_view key, std::int32_t def, std::int32_t* out);
  static void ReadBool(const IniSection& ini, std::string_view key, std::int32_t def, std::int32_t* out);
  static void ReadByteBool(const IniSection& ini, std::string_view key, std::uint8_t def, std::uint8_t* out);
  static void ReadRect(const IniSection& ini, std::string_view key, const RV_RECT* def, RV_RECT* out);
  static void ReadScrambledString(const IniSection& ini, std::string_view key, const char16_t* def,
                                  const char16_t* keyText, char16_t* out, std::size_t capacity);
  static int WriteString(Ini& ini, std::string_view section, std::string_view key, const char16_t* value);
  static int WriteInt(Ini& ini, std::string_view section, std::string_view key, std::int32_t value);
  static int WriteBool(Ini& ini, std::string_view section, std::string_view key, std::int32_t value);
  static int WriteByteBool(Ini& ini, std::string_view section, std::string_view key, std::uint8_t value);
  static int WriteRect(Ini& ini, std::string_view section, std::string_view key, const RV_RECT& value);
  static int WriteScrambledString(Ini& ini, std::string_view section, std::string_view key, const char16_t* value,
                                  const char16_t* keyText);

  // Before a write: a write-protected file becomes writable, a file open to
  // others is narrowed to 0600. False (traced) when the mode could not be set.
  static bool PrepareIniForWrite(const std::string& iniPath);
  // Writes the batch's changes in one replacement of the file; 1 on success.
  static int CommitIni(Ini& ini);

protected:
  void SetIniPath(std::string path);

  std::string m_szIniPath;     // at most 259 UTF-16 units; a longer path is refused (empty)
  int m_bSaveOnDestroy = 0;    // 1 = save when destroyed
};
