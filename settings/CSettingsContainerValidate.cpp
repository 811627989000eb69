/*
 * Checks an RV_SETTINGS record against the per-key rules of the settings key table, optionally
 * repairing it and listing each change. ValidateSettings walks the key rows and reaches each field
 * through RV_KeyField. It applies the row's check: range, allowed values, quantisation, skin
 * folder, window rectangle or directory. It then applies a quiet rule that can reset a passing
 * value to its default, depending on the environment. Repairs come from m_Defaults or from a
 * computed value. The two short overloads forward with no change list.
 */
#include "settings/CSettingsContainer.h"

#include "settings/SettingsGeometry.h"
#include "settings/SettingsKeyTable.h"
#include "settings/SettingsValueText.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <sys/stat.h>

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Contains(std::span<const std::int32_t> values, std::int32_t value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Reads a 4-byte field through memcpy, so the field needs no int alignment.
std::int32_t GetInt(const void* field) {
  std::int32_t value;
  std::memcpy(&value, field, sizeof(value));
  return value;
}

// Rounds up to the first step that is at least as large, and anything above the second-to-last
// step becomes the last step. For example, steps {64,128,256} turn 100 into 128 and 300 into 256.
// A value of 0 stays 0.
std::uint32_t Quantised(std::uint32_t value, std::span<const std::int32_t> steps) {
  if (value == 0 || steps.empty()) return value;
  for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
    if (value <= static_cast<std::uint32_t>(steps[i])) return static_cast<std::uint32_t>(steps[i]);
  }
  return static_cast<std::uint32_t>(steps.back());
}

bool RectEquals(const RV_RECT& a, const RV_RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

int CSettingsContainer::ValidateSettings(void* settings, int correct) {
  return ValidateSettings(static_cast<RV_SETTINGS*>(settings), correct, nullptr);
}

int CSettingsContainer::ValidateSettings(RV_SETTINGS* settings, int correct) {
  return ValidateSettings(settings, correct, nullptr);
}

bool CSettingsContainer::SkinExists(const char16_t* skin) const {
  const std::string name = textutil::BufferToUtf8(skin, RV_SETTINGS_TEXT);
  // A skin is a folder name: nothing that leads out of the skins folder.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return false;
  // The name must exist as a directory below the skins folder; a plain file of that name does not
  // count.
  const std::string folder = GetSkinsFolder();
  return !folder.empty() && IsDirectory(folder + "/" + name);
}

// Returns 0 for a null record or when any failing rule fired, and 1 otherwise. Only correct == 1
// writes repairs; any other value just reports. Adjustments such as quantising, fitting a
// rectangle or a quiet reset never make the record invalid.
int CSettingsContainer::ValidateSettings(RV_SETTINGS* settings, int correct, std::vector<RVSettingsChange>* changes) {
  // %p of glibc has its own "0x"; the address is printed the way Windows prints %p.
  TracePrint(6, RVDEBUG_CTX_SETTINGS, "%s(0x%016" PRIXPTR ", %s)\n", "CSettingsContainer::ValidateSettings",
             reinterpret_cast<std::uintptr_t>(settings), correct == 1 ? "TRUE" : "FALSE");
  if (settings == nullptr) return 0;
  RV_SETTINGS& record = *settings;
  const bool repair = correct == 1;
  bool valid = true;

  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    const RVKeyRule& rule = row.rule;
    // Rows with neither a check nor a quiet rule are skipped. The "before" text is only built when
    // changes are collected.
    if (rule.check == RVCheck::None && rule.quietWhen == RVQuietWhen::Never) continue;
    void* field = RV_KeyField(record, row);
    const void* def = RV_KeyField(m_Defaults, row);
    const std::string before = changes != nullptr ? RV_SettingsValueText(record, row) : std::string();

    // A rule fired: the default back (or `apply`), reported and, for a failure, the record invalid.
    // Without repairing, the repair is made to see its result and then undone.
    auto fire = [&](bool failure, auto apply) {
      if (failure) valid = false;
      // With no repair and no change list nothing would be observable, so the field is left
      // untouched.
      if (!repair && changes == nullptr) return;
      std::vector<unsigned char> saved;
      if (!repair) saved.assign(static_cast<unsigned char*>(field), static_cast<unsigned char*>(field) + row.size);
      apply();
      if (changes != nullptr) {
        std::string after = RV_SettingsValueText(record, row);
        if (failure || after != before)  // an adjustment that changes nothing is not listed
          changes->push_back({&row, failure, before, std::move(after)});
      }
      // Restoring the saved bytes makes a report-only run leave the record exactly as it came in.
      if (!repair) std::memcpy(field, saved.data(), saved.size());
    };
    // memmove, because the record may be m_Defaults itself, making field and def the same memory.
    auto putDefault = [&] { std::memmove(field, def, row.size); };

    // Only 4-byte non-text fields have a numeric value. Other fields read as 0, and that 0 is what
    // the OneOf and quiet value lists are matched against.
    const std::int32_t value = row.size == 4 && row.type != RVKeyType::Text ? GetInt(field) : 0;
    bool passed = true;
    switch (rule.check) {
      case RVCheck::None: break;
      case RVCheck::Range:
        if (value < rule.lo || value > rule.hi) {
          passed = false;
          fire(true, putDefault);
        }
        break;
      case RVCheck::OneOf:
      case RVCheck::OneOfQuiet:
        if (!Contains(rule.values, value)) {
          passed = false;
          // OneOfQuiet resets the value without marking the record invalid; Directory and
          // DirectoryQuiet below follow the same split.
          fire(rule.check == RVCheck::OneOf, putDefault);
        }
        break;
      case RVCheck::Quantise: {
        const std::uint32_t q = Quantised(static_cast<std::uint32_t>(value), rule.values);
        if (q != static_cast<std::uint32_t>(value)) fire(false, [&] { std::memcpy(field, &q, sizeof(q)); });
        break;
      }
      case RVCheck::Skin: {
        auto* skin = static_cast<char16_t*>(field);
        if (SkinExists(skin)) break;
        passed = false;
        fire(true, [&] {
          // Fallback order is the defaults' skin, then the category's default skin, then
          // "Default". When none of them exists, "Default" is written anyway.
          const char16_t* candidates[] = {m_Defaults.main.szSkin, nullptr, u"Default"};
          const std::u16string own = textutil::Utf8ToUtf16(DefaultSkinForCategory(m_Environment.iOemCategory));
          // own is declared outside the loop because candidates[1] points into it and must stay
          // valid while the loop runs.
          candidates[1] = own.c_str();
          const char16_t* chosen = u"Default";
          for (const char16_t* candidate : candidates) {
            if (SkinExists(candidate)) {
              chosen = candidate;
              break;
            }
          }
          const std::u16string copy(chosen);  // the defaults' skin may be this very field
          textutil::CopyBounded(skin, row.Capacity(), std::u16string_view(copy));
        });
        break;
      }
      case RVCheck::WindowRect: {
        RV_RECT rc;
        std::memcpy(&rc, field, sizeof(rc));
        RV_RECT base = rc;
        // An unusable rectangle is replaced by the default before fitting. The work area is looked
        // up for the rectangle actually being fitted.
        if (!RV_RectIsUsable(base)) std::memcpy(&base, def, sizeof(base));
        const RV_RECT fitted = RV_FitRectIntoArea(base, RV_WorkAreaFor(m_Environment.screen, base));
        if (!RectEquals(fitted, rc)) fire(false, [&] { std::memcpy(field, &fitted, sizeof(fitted)); });
        break;
      }
      case RVCheck::Directory:
      case RVCheck::DirectoryQuiet:
        if (!IsDirectory(textutil::BufferToUtf8(static_cast<const char16_t*>(field), row.Capacity()))) {
          passed = false;
          fire(rule.check == RVCheck::Directory, putDefault);
        }
        break;
    }

    // The quiet reset only considers values that passed their check and appear in quietValues.
    if (!passed || rule.quietWhen == RVQuietWhen::Never || !Contains(rule.quietValues, value)) continue;
    bool quiet = rule.quietWhen == RVQuietWhen::Always;
    if (rule.quietWhen == RVQuietWhen::NoHibernation) quiet = !m_Environment.bHibernationAllowed;
    // Always stays quiet. NoHibernation and OtherRecordingFormatsDisabled replace that answer with
    // the current environment state.
    if (rule.quietWhen == RVQuietWhen::OtherRecordingFormatsDisabled) quiet = !OtherRecordingFormatsEnabled();
    if (quiet) fire(false, putDefault);
  }

  TracePrint(6, RVDEBUG_CTX_SETTINGS, "CSettingsContainer::ValidateSettings %s\n",
             valid ? "success" : "something CHANGED !!!");
  return valid ? 1 : 0;
}
