/*
 * Reads and writes typed settings values (strings, 32-bit and byte integers used as flags,
 * rectangles and scrambled strings) in an INI profile through platform::profile::Batch. It works
 * in three layers. Section reads work on an IniSection. The batch forms take a section and key,
 * then build an IniSection or call Set. The file forms open a fresh Batch for one key per call.
 * Writes only change the batch, and the file is written by CommitIni; the file-level writes go
 * through WriteOne, which prepares the file mode, sets the value and commits. Failures are traced
 * at level 2 and returned as 0, and reads fall back to the caller's default.
 */
#include "settings/CRVSettingsEx.h"

#include "platform/profile/Profile.h"
#include "settings/ScrambledText.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsGeometry.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

using platform::profile::Batch;
using platform::profile::Result;

// Builds the trace name, so section "Main" and key "Port" give "Main/Port".
std::string Name(std::string_view section, std::string_view key) {
  std::string name(section);
  name += '/';
  name += key;
  return name;
}

// Returns 1 when the batch accepted the value and 0, with a trace, otherwise; nothing is committed
// here.
int SetValue(Batch& ini, std::string_view section, std::string_view key, std::string_view value) {
  const Result result = ini.Set(section, key, value);
  if (result == Result::Ok) return 1;
  TracePrint(2, RVDEBUG_CTX_SETTINGS, "CRVSettingsEx::Write() - %s not written: %s\n", Name(section, key).c_str(),
             platform::profile::ResultText(result));
  return 0;
}

// One write on its own: the file prepared, one batch, one commit.
template <typename Write>
int WriteOne(const std::string& iniPath, Write write) {
  // An empty path means there is no settings file: 0, and nothing is opened.
  if (iniPath.empty()) return 0;
  CRVSettingsEx::PrepareIniForWrite(iniPath);
  Batch ini(iniPath);
  // If the callback fails, the batch is dropped without a commit, so a failed part of a rectangle
  // leaves the file unchanged.
  if (!write(ini)) return 0;
  return CRVSettingsEx::CommitIni(ini);
}

// Appends the part with a dot, so key "Window" and part "left" give "Window.left".
std::string RectKey(std::string_view key, const char* part) {
  std::string name(key);
  name += '.';
  name += part;
  return name;
}

} // namespace

void CRVSettingsEx::GetIniPath(char16_t* out, std::size_t capacity) const {
  // A null buffer or zero capacity leaves the caller's buffer untouched; otherwise the copy is cut
  // to fit capacity.
  if (out != nullptr && capacity > 0) textutil::CopyBounded(out, capacity, m_szIniPath);
}

void CRVSettingsEx::SetIniPath(std::string path) {
  // A cut path would name some other file.
  if (textutil::Utf16Length(path) >= RV_SETTINGS_PATH) {
    TracePrint(2, RVDEBUG_CTX_SETTINGS, "CRVSettingsEx::SetIniPath() - path too long: %s\n", path.c_str());
    path.clear();
  }
  m_szIniPath = std::move(path);
}

bool CRVSettingsEx::PrepareIniForWrite(const std::string& iniPath) {
  struct stat st{};
  // A missing file or a non-regular file is left alone and counts as success.
  if (stat(iniPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  // The mask keeps the permission bits with setuid, setgid and sticky. For example, a file at 0644
  // is changed to 0600 and traced as "from 0644".
  const mode_t mode = st.st_mode & 07777;
  if (mode == 0600) return true;
  if (chmod(iniPath.c_str(), 0600) != 0) {
    TracePrint(2, RVDEBUG_CTX_SETTINGS, "CRVSettingsEx::PrepareIniForWrite() - chmod %s FAILED: %s\n",
               iniPath.c_str(), std::strerror(errno));
    return false;
  }
  TracePrint(5, RVDEBUG_CTX_SETTINGS, "CRVSettingsEx::PrepareIniForWrite() - mode of %s changed from %04o to 0600\n",
             iniPath.c_str(), static_cast<unsigned>(mode));
  return true;
}

int CRVSettingsEx::CommitIni(Batch& ini) {
  const Result result = ini.Commit();
  if (result == Result::Ok) return 1;
  TracePrint(2, RVDEBUG_CTX_SETTINGS, "CRVSettingsEx::CommitIni() - writing %s FAILED: %s\n", ini.Path().c_str(),
             platform::profile::ResultText(result));
  return 0;
}

// ---- reads on a batch

void CRVSettingsEx::ReadString(const IniSection& ini, std::string_view key, const char16_t* def,
                               char16_t* out, std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  const std::optional<std::string_view> value = ini.ini.Find(ini.ref, key);
  // A key that is present but empty is treated like a missing key and gets the default.
  if (value && !value->empty()) {
    textutil::CopyBounded(out, capacity, *value);
  } else if (def != out) {
    // A null default yields an empty string.
    textutil::CopyBounded(out, capacity, std::u16string_view(def != nullptr ? def : u""));
  } else {
    const std::u16string fallback(def != nullptr ? def : u"");  // def may be out itself
    textutil::CopyBounded(out, capacity, std::u16string_view(fallback));
  }
}

void CRVSettingsEx::ReadInt(const IniSection& ini, std::string_view key, std::int32_t def,
                            std::int32_t* out) {
  if (out != nullptr) *out = ini.ini.GetInt(ini.ref, key, def);
}

void CRVSettingsEx::ReadBool(const IniSection& ini, std::string_view key, std::int32_t def,
                             std::int32_t* out) {
  // Any nonzero stored number reads as 1, so "5" and "-1" both give 1.
  if (out != nullptr) *out = ini.ini.GetInt(ini.ref, key, def) != 0 ? 1 : 0;
}

void CRVSettingsEx::ReadByteBool(const IniSection& ini, std::string_view key, std::uint8_t def,
                                 std::uint8_t* out) {
  if (out != nullptr) *out = ini.ini.GetInt(ini.ref, key, def) != 0 ? 1 : 0;
}

void CRVSettingsEx::ReadRect(const IniSection& ini, std::string_view key, const RV_RECT* def,
                             RV_RECT* out) {
  if (out == nullptr) return;
  // Without a caller default, the fallback is the default window rectangle for the current screen.
  const RV_RECT fallback = def != nullptr ? *def : RV_DefaultWindowRect(RV_GetScreenInfo());
  RV_RECT rc;
  // Each edge falls back on its own. If the combined rectangle is not usable, the whole fallback
  // replaces it rather than a mix.
  rc.left = ini.ini.GetInt(ini.ref, RectKey(key, "left"), fallback.left);
  rc.top = ini.ini.GetInt(ini.ref, RectKey(key, "top"), fallback.top);
  rc.right = ini.ini.GetInt(ini.ref, RectKey(key, "right"), fallback.right);
  rc.bottom = ini.ini.GetInt(ini.ref, RectKey(key, "bottom"), fallback.bottom);
  *out = RV_RectIsUsable(rc) ? rc : fallback;
}

void CRVSettingsEx::ReadScrambledString(const IniSection& ini, std::string_view key,
                                        const char16_t* def, const char16_t* keyText, char16_t* out,
                                        std::size_t capacity) {
  if (out == nullptr || capacity == 0) return;
  const std::u16string fallback(def != nullptr ? def : u"");
  const std::optional<std::string_view> raw = ini.ini.Find(ini.ref, key);
  const std::string fallbackUtf8 = textutil::Utf16ToUtf8(fallback);
  // A stored value equal to the default's UTF-8 text is returned as the default without
  // unscrambling it.
  if (!raw || raw->empty() || *raw == fallbackUtf8) {
    textutil::CopyBounded(out, capacity, std::u16string_view(fallback));
    return;
  }
  std::string value;
  const std::string keyUtf8 = keyText != nullptr ? textutil::Utf16ToUtf8(keyText) : std::string();
  // The output capacity is passed so the result can be bounded. Any failure is traced and gives
  // the default instead.
  const RVScrambleResult result = RV_UnscrambleText(*raw, keyUtf8, capacity, value);
  if (result != RVScrambleResult::Ok) {
    TracePrint(2, RVDEBUG_CTX_SETTINGS, "CRVSettingsEx::ReadScrambledString() - %s not read: %s\n",
               Name(ini.name, key).c_str(), RV_ScrambleResultText(result));
    textutil::CopyBounded(out, capacity, std::u16string_view(fallback));
    return;
  }
  textutil::CopyBounded(out, capacity, value);
}


// The batch forms find the section for one key.
void CRVSettingsEx::ReadString(const Ini& ini, std::string_view section, std::string_view key, const char16_t* def,
                               char16_t* out, std::size_t capacity) {
  // Each call builds a new IniSection, so reading several keys this way looks up the section once
  // per key.
  ReadString(IniSection(ini, section), key, def, out, capacity);
}

void CRVSettingsEx::ReadInt(const Ini& ini, std::string_view section, std::string_view key, std::int32_t def,
                            std::int32_t* out) {
  ReadInt(IniSection(ini, section), key, def, out);
}

void CRVSettingsEx::ReadBool(const Ini& ini, std::string_view section, std::string_view key, std::int32_t def,
                             std::int32_t* out) {
  ReadBool(IniSection(ini, section), key, def, out);
}

void CRVSettingsEx::ReadByteBool(const Ini& ini, std::string_view section, std::string_view key, std::uint8_t def,
                                 std::uint8_t* out) {
  ReadByteBool(IniSection(ini, section), key, def, out);
}

void CRVSettingsEx::ReadRect(const Ini& ini, std::string_view section, std::string_view key, const RV_RECT* def,
                             RV_RECT* out) {
  ReadRect(IniSection(ini, section), key, def, out);
}

void CRVSettingsEx::ReadScrambledString(const Ini& ini, std::string_view section, std::string_view key,
                                        const char16_t* def, const char16_t* keyText, char16_t* out,
                                        std::size_t capacity) {
  ReadScrambledString(IniSection(ini, section), key, def, keyText, out, capacity);
}

// ---- writes on a batch

int CRVSettingsEx::WriteString(Ini& ini, std::string_view section, std::string_view key, const char16_t* value) {
  return SetValue(ini, section, key, textutil::Utf16ToUtf8(value != nullptr ? value : u""));
}

int CRVSettingsEx::WriteInt(Ini& ini, std::string_view section, std::string_view key, std::int32_t value) {
  return SetValue(ini, section, key, textutil::Format("%d", value));
}

int CRVSettingsEx::WriteBool(Ini& ini, std::string_view section, std::string_view key, std::int32_t value) {
  // Only exactly 1 is stored as "1". Every other value, such as 2 or -1, is stored as "0".
  return SetValue(ini, section, key, value == 1 ? "1" : "0");
}

int CRVSettingsEx::WriteByteBool(Ini& ini, std::string_view section, std::string_view key, std::uint8_t value) {
  return SetValue(ini, section, key, value == 1 ? "1" : "0");
}

int CRVSettingsEx::WriteRect(Ini& ini, std::string_view section, std::string_view key, const RV_RECT& value) {
  // With &=, all four edges are still set after a failure, and the result is 1 only if all four
  // were accepted.
  int ok = WriteInt(ini, section, RectKey(key, "left"), value.left);
  ok &= WriteInt(ini, section, RectKey(key, "top"), value.top);
  ok &= WriteInt(ini, section, RectKey(key, "right"), value.right);
  ok &= WriteInt(ini, section, RectKey(key, "bottom"), value.bottom);
  return ok;
}

int CRVSettingsEx::WriteScrambledString(Ini& ini, std::string_view section, std::string_view key,
                                        const char16_t* value, const char16_t* keyText) {
  std::string hex;
  const RVScrambleResult result =
      RV_ScrambleText(textutil::Utf16ToUtf8(value != nullptr ? value : u""),
                      textutil::Utf16ToUtf8(keyText != nullptr ? keyText : u""), hex);
  // When scrambling fails, the key is left as it was in the batch and 0 is returned.
  if (result != RVScrambleResult::Ok) {
    TracePrint(2, RVDEBUG_CTX_SETTINGS, "CRVSettingsEx::WriteScrambledString() - %s not written: %s\n",
               Name(section, key).c_str(), RV_ScrambleResultText(result));
    return 0;
  }
  return SetValue(ini, section, key, hex);
}

// ---- single keys on a file

int CRVSettingsEx::ReadString(const std::string& iniPath, std::string_view section, std::string_view key,
                              const char16_t* def, char16_t* out, std::size_t capacity) {
  // The file forms read through a temporary Batch and always return 1. An absent value shows up
  // only as the default in out.
  ReadString(Batch(iniPath), section, key, def, out, capacity);
  return 1;
}

int CRVSettingsEx::ReadInt(const std::string& iniPath, std::string_view section, std::string_view key,
                           std::int32_t def, std::int32_t* out) {
  ReadInt(Batch(iniPath), section, key, def, out);
  return 1;
}

int CRVSettingsEx::ReadBool(const std::string& iniPath, std::string_view section, std::string_view key,
                            std::int32_t def, std::int32_t* out) {
  ReadBool(Batch(iniPath), section, key, def, out);
  return 1;
}

int CRVSettingsEx::ReadByteBool(const std::string& iniPath, std::string_view section, std::string_view key,
                                std::uint8_t def, std::uint8_t* out) {
  ReadByteBool(Batch(iniPath), section, key, def, out);
  return 1;
}

int CRVSettingsEx::ReadRect(const std::string& iniPath, std::string_view section, std::string_view key,
                            const RV_RECT* def, RV_RECT* out) {
  ReadRect(Batch(iniPath), section, key, def, out);
  return 1;
}

int CRVSettingsEx::ReadScrambledString(const std::string& iniPath, std::string_view section, std::string_view key,
                                       const char16_t* def, const char16_t* keyText, char16_t* out,
                                       std::size_t capacity) {
  ReadScrambledString(Batch(iniPath), section, key, def, keyText, out, capacity);
  return 1;
}

int CRVSettingsEx::WriteString(const std::string& iniPath, std::string_view section, std::string_view key,
                               const char16_t* value) {
  // Returns 0 for an empty path, a rejected value or a failed commit, and 1 once the commit
  // succeeds.
  return WriteOne(iniPath, [&](Batch& ini) { return WriteString(ini, section, key, value); });
}

int CRVSettingsEx::WriteInt(const std::string& iniPath, std::string_view section, std::string_view key,
                            std::int32_t value) {
  return WriteOne(iniPath, [&](Batch& ini) { return WriteInt(ini, section, key, value); });
}

int CRVSettingsEx::WriteBool(const std::string& iniPath, std::string_view section, std::string_view key,
                             std::int32_t value) {
  return WriteOne(iniPath, [&](Batch& ini) { return WriteBool(ini, section, key, value); });
}

int CRVSettingsEx::WriteByteBool(const std::string& iniPath, std::string_view section, std::string_view key,
                                 std::uint8_t value) {
  return WriteOne(iniPath, [&](Batch& ini) { return WriteByteBool(ini, section, key, value); });
}

int CRVSettingsEx::WriteRect(const std::string& iniPath, std::string_view section, std::string_view key,
                             const RV_RECT& value) {
  // All four edges go into one batch and one commit, so the file gets either the whole rectangle
  // or none of it.
  return WriteOne(iniPath, [&](Batch& ini) { return WriteRect(ini, section, key, value); });
}

int CRVSettingsEx::WriteScrambledString(const std::string& iniPath, std::string_view section, std::string_view key,
                                        const char16_t* value, const char16_t* keyText) {
  return WriteOne(iniPath, [&](Batch& ini) { return WriteScrambledString(ini, section, key, value, keyText); });
}
