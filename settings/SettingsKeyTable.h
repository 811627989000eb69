// The one table behind loading, saving, resetting and validating the settings
// container: every key with its section, type, place in the record, default and
// rule, in file order.
#pragma once

#include "settings/SettingsRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class RVKeyType : std::uint8_t {
  Text,       // UTF-16 text of `size / 2` characters
  Int,        // 32-bit, "%d" (the two schedule periods are unsigned in the record)
  Bool,       // 32-bit 0/1
  ByteBool,   // 8-bit 0/1
  Rect,       // four keys "<key>.left", ".top", ".right", ".bottom"
  Scrambled,  // text stored scrambled (see ScrambledText.h)
};

// Defaults that come from the system or from other defaults.
enum class RVSysDefault : std::uint8_t {
  None,
  SkinForCategory,
  UILanguage,
  AffinityMask,
  GeoId,
  StreamLanguage2,
  ControlWindowRect,
  DisplayWindowRect,
  Frame,
  AspectRatioHorz,
  AspectRatioVert,
  SystemProxy,
  SystemProxyEnabled,
  PatchPmt,
  DocumentsFolder,
  Details,
  WmvProfile,
  EnableOtherRecordFormats,
  WmaProfile,
  PicturesFolder,
  MmsProfile,
  AurelServiceName,
  MpegCurProfile,
  TelnetUser,
  TelnetPassword,
};

enum class RVCheck : std::uint8_t {
  None,
  Range,          // lo ... hi, else the default
  OneOf,          // one of `values`, else the default
  OneOfQuiet,     // one of `values`, else the default without marking the record invalid
  Quantise,       // 0 stays; else the first step not below the value (`values`, unsigned), the last above all
  Skin,           // the skin folder must exist; fallbacks
  WindowRect,     // into the work area of its monitor (never invalid)
  Directory,      // must be an existing folder, else the default
  DirectoryQuiet, // the same without marking the record invalid
};

// Values replaced by the default without marking the record invalid, under a
// condition, after the check passed.
enum class RVQuietWhen : std::uint8_t { Never, Always, NoHibernation, OtherRecordingFormatsDisabled };

struct RVKeyRule {
  RVCheck check = RVCheck::None;
  std::int32_t lo = 0;
  std::int32_t hi = 0;
  std::span<const std::int32_t> values;
  RVQuietWhen quietWhen = RVQuietWhen::Never;
  std::span<const std::int32_t> quietValues;
};

// Where a scrambled value's key text comes from.
enum class RVScrambleKey : std::uint8_t { None, LumoLogin, ProxyKey, AurelUser };

// A reading rule: a folder that does not exist is replaced when read.
enum class RVReadRule : std::uint8_t { None, VideosFolder, PicturesFolder };

enum RVKeyFlags : std::uint8_t {
  RV_KEY_LOAD_ONLY = 0x01,  // read, never written
  RV_KEY_SAVE_ONLY = 0x02,  // written, never read
  RV_KEY_SKIN = 0x04,       // only with the OEM feature "skins"
  RV_KEY_SECRET = 0x08,     // never shown by the tools
  RV_KEY_RESET = 0x10,      // Reset puts the default back
};

struct RVSettingsKey {
  std::string section;
  std::string key;
  RVKeyType type;
  std::size_t offset;  // in RV_SETTINGS
  std::size_t size;    // bytes
  std::int32_t defInt = 0;
  std::u16string defText;
  RVSysDefault sys = RVSysDefault::None;
  RVKeyRule rule;
  std::uint8_t flags = 0;
  RVScrambleKey scrambleKey = RVScrambleKey::None;
  RVReadRule readRule = RVReadRule::None;

  std::size_t Capacity() const { return size / sizeof(char16_t); }
  bool Has(RVKeyFlags flag) const { return (flags & flag) != 0; }
};

std::span<const RVSettingsKey> RV_SettingsKeys();
// Case-insensitive look-up; null when the table has no such key. A rectangle
// is found by its key ("Window").
const RVSettingsKey* RV_FindSettingsKey(std::string_view section, std::string_view key);

// Field access by a row.
inline void* RV_KeyField(RV_SETTINGS& record, const RVSettingsKey& row) {
  return reinterpret_cast<unsigned char*>(&record) + row.offset;
}
inline const void* RV_KeyField(const RV_SETTINGS& record, const RVSettingsKey& row) {
  return reinterpret_cast<const unsigned char*>(&record) + row.offset;
}
