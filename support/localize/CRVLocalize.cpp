/*
 * Builds the language menu of CRVLocalize and the native names shown in it. GetLanguageMenu fills
 * the menu on first use from the table rows with nonzero availability. SetModule clears it so it
 * is rebuilt for the new module. SetLanguage and FillLanguageMenu re-mark the checked item through
 * CheckLanguageMenu. RV_NativeLanguageName prefers an ICU name with its region for languages that
 * share a primary language with another row, and otherwise uses the platform's native name.
 */
#include "support/localize/RVLocalize.h"

#include "platform/locale/Locale.h"
#include "support/text/Text.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/utf16.h>

namespace {

// English and Chinese have two rows each; a menu needs the region to tell them apart.
bool SharesPrimaryLanguage(std::uint16_t languageId) {
  int rows = 0;
  for (const RVLanguageRow& row : RV_LanguageTable())
    if (platform::locale::PrimaryLanguage(row.languageId) == platform::locale::PrimaryLanguage(languageId)) ++rows;
  return rows > 1;
}

std::u16string NameWithRegion(std::uint16_t languageId) {
  const std::string posix = platform::locale::PosixFromLanguageId(languageId);
  if (posix.empty()) return {};
  UChar buffer[128];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = uloc_getDisplayName(posix.c_str(), posix.c_str(), buffer, 128, &status);
  // U_USING_DEFAULT_WARNING means ICU had no data for this locale, so that name is dropped like a
  // failure and the caller falls back.
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || n <= 0) return {};
  return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(std::min(n, 127)));
}

} // namespace

std::string RV_NativeLanguageName(std::uint16_t languageId) {
  std::u16string name;
  if (SharesPrimaryLanguage(languageId)) name = NameWithRegion(languageId);
  if (name.empty()) name = textutil::Utf8ToUtf16(platform::locale::NativeLanguageName(languageId));
  if (name.empty()) return {};
  // Upper-case the first character (a whole surrogate pair if it is one).
  UChar32 first = 0;
  int32_t length = 0;
  U16_NEXT(name.data(), length, static_cast<int32_t>(name.size()), first);
  const UChar32 upper = u_toupper(first);
  // The upper-case form replaces the first character only when it takes the same number of UTF-16
  // units, so the rest of the string never shifts. Otherwise the name keeps its original first
  // character.
  if (upper != first && U16_LENGTH(upper) == length) {
    int32_t at = 0;
    UBool error = false;
    U16_APPEND(name.data(), at, length, upper, error);
    if (error) return {};
  }
  return textutil::Utf16ToUtf8(name);
}

CRVLocalize::CRVLocalize() : CRVLocalize(CRVLocalizeSetup::FromSystem()) {}

CRVLocalize::CRVLocalize(const CRVLocalizeSetup& setup) : CRVLocalizeBase(setup) {}

CRVLocalize::~CRVLocalize() = default;

void CRVLocalize::SetLanguage(std::uint16_t languageId) {
  CRVLocalizeBase::SetLanguage(languageId);
  CheckLanguageMenu();
}

void CRVLocalize::SetModule(HRVMODULE module, const char* filePrefix) {
  CRVLocalizeBase::SetModule(module, filePrefix);
  // The availability changed: the menu is made again when next asked for.
  m_LanguageMenu.clear();
  m_bLanguageMenuFilled = false;
}

const std::vector<CRVLanguageMenuItem>& CRVLocalize::GetLanguageMenu() const {
  if (!m_bLanguageMenuFilled) FillLanguageMenu();
  return m_LanguageMenu;
}

void CRVLocalize::FillLanguageMenu() const {
  m_LanguageMenu.clear();
  const auto table = RV_LanguageTable();
  // Row 0 is never offered in the menu.
  for (std::size_t row = 1; row < table.size(); ++row) {
    if (GetAvailability(row) == 0) continue;
    std::string name = RV_NativeLanguageName(table[row].languageId);
    // Without locale data the file name still tells the languages apart.
    if (name.empty()) {
      name = table[row].fileName;
      // Drops the last four characters, so "English.lng" becomes "English".
      name.resize(name.size() - 4);
    }
    m_LanguageMenu.push_back({table[row].languageId, std::move(name), false});
  }
  m_bLanguageMenuFilled = true;
  CheckLanguageMenu();
}

void CRVLocalize::CheckLanguageMenu() const {
  // Items whose id equals the current language are checked, and all others are cleared.
  for (CRVLanguageMenuItem& item : m_LanguageMenu) item.checked = item.languageId == GetLanguageId();
}

CRVLocalize& RV_GetLocalizer() {
  // One localizer serves the whole process; it is built from the system setup on first use.
  static CRVLocalize localizer;
  return localizer;
}
