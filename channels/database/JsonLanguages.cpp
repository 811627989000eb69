/*
 * Converts between the language codes of the channel files, numeric language ids and native
 * language names, using one table whose first code per row is the one written back. Code look-ups
 * trim blank padding and compare without case. Name look-ups compare case-folded text against
 * native names, which are fetched once from the platform locale and capitalised. "ltz" and its
 * name are handled outside the table by fixed text.
 */
#include "channels/database/JsonLanguages.h"

#include "platform/locale/Locale.h"
#include "support/text/Text.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <iterator>

namespace {

struct LanguageRow {
  std::uint16_t id;
  const char* codes[6];  // the first is the one written
};

// The codes the files use, with every form readers have met.
constexpr LanguageRow kLanguages[] = {
    {0x0405, {"ces", "cs", "cze"}},
    {0x0406, {"dan", "da"}},
    {0x0407, {"deu", "de", "ger"}},
    {0x0425, {"est", "et"}},
    {0x0809, {"eng", "en"}},
    {0x040A, {"spa", "es", "esl"}},
    {0x040C, {"fra", "fr", "fre"}},
    {0x041A, {"hrv", "hr", "scr"}},
    {0x0410, {"ita", "it", "it1"}},
    {0x0426, {"lav", "lv"}},
    {0x0427, {"lit", "lt"}},
    {0x0413, {"nld", "nl", "nla", "dut"}},
    {0x040E, {"hun", "hu"}},
    {0x0414, {"nor", "no", "nb", "nob", "nn", "nno"}},
    {0x0415, {"pol", "pl"}},
    {0x0816, {"por"}},
    {0x0418, {"ron", "ro", "rum"}},
    {0x041B, {"slk", "sk", "slo"}},
    {0x0424, {"slv", "sl"}},
    {0x040B, {"fin", "fi"}},
    {0x041D, {"swe", "sv", "sve"}},
    {0x041F, {"tur", "tr"}},
    {0x0408, {"ell", "el", "gre"}},
    {0x0419, {"rus", "ru"}},
    {0x0804, {"zho", "zh", "chi"}},
    {0x0401, {"ara", "ar"}},
    {0x0402, {"bul", "bg"}},
    {0x040D, {"heb", "he"}},
    {0x0411, {"jpn", "ja"}},
    {0x042A, {"vie", "vi"}},
    {0x0421, {"ind", "id"}},
    {0x0403, {"cat", "ca"}},
    {0x0423, {"bel", "be"}},
    {0x0412, {"kor", "ko"}},
};
constexpr std::size_t kRows = std::size(kLanguages);

// Codes come padded with blanks to three characters; the padding is not part of them.
std::string_view Trimmed(std::string_view code) {
  while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
  while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
  return code;
}

const LanguageRow* RowOfCode(std::string_view code) {
  code = Trimmed(code);
  // Codes longer than three characters after trimming never match, so "deu " finds the 0x0407 row
  // but "deut" finds nothing.
  if (code.empty() || code.size() > 3) return nullptr;
  for (const LanguageRow& row : kLanguages) {
    for (const char* c : row.codes) {
      // Unused code slots are null and skipped, and the first row holding a matching code wins.
      if (c != nullptr && textutil::EqualsNoCase(c, code)) return &row;
    }
  }
  return nullptr;
}

std::string Capitalised(const std::string& name) {
  std::u16string text = textutil::Utf8ToUtf16(name);
  if (text.empty()) return name;
  UChar32 first = 0;
  std::size_t width = 1;
  // A lead surrogate without a following unit is uppercased as a single unit.
  if (U16_IS_LEAD(text[0]) && text.size() > 1) {
    first = U16_GET_SUPPLEMENTARY(text[0], text[1]);
    width = 2;
  } else {
    first = text[0];
  }
  // The first code point is uppercased and re-encoded, which may change its width between one and
  // two UTF-16 units.
  const UChar32 upper = u_toupper(first);
  std::u16string head;
  if (upper > 0xFFFF) {
    head += static_cast<char16_t>(U16_LEAD(upper));
    head += static_cast<char16_t>(U16_TRAIL(upper));
  } else {
    head += static_cast<char16_t>(upper);
  }
  return textutil::Utf16ToUtf8(head + text.substr(width));
}

// The names do not change while the program runs; ICU is asked once per language.
const std::array<std::string, kRows>& NativeNames() {
  // The lambda runs once, on the first call, under the rules for function-local statics.
  static const std::array<std::string, kRows> names = [] {
    std::array<std::string, kRows> all;
    for (std::size_t i = 0; i < kRows; ++i) all[i] = Capitalised(platform::locale::NativeLanguageName(kLanguages[i].id));
    return all;
  }();
  return names;
}

bool SameName(std::string_view a, std::string_view b) {
  const std::u16string ua = textutil::Utf8ToUtf16(a), ub = textutil::Utf8ToUtf16(b);
  return u_strCaseCompare(reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                          reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()),
                          U_FOLD_CASE_DEFAULT, nullptr) == 0;
}

} // namespace

std::uint16_t RV_LanguageIdFromCode(std::string_view code) {
  const LanguageRow* row = RowOfCode(code);
  return row != nullptr ? row->id : 0;
}

const char* RV_CodeFromLanguageId(std::uint16_t id) {
  for (const LanguageRow& row : kLanguages) {
    // An id not in the table gives an empty string, not null.
    if (row.id == id) return row.codes[0];
  }
  return "";
}

std::string RV_LanguageNameFromCode(std::string_view code) {
  // "ltz" is not in the table, so it is answered here before RowOfCode is consulted.
  if (textutil::EqualsNoCase(Trimmed(code), "ltz")) return "L\xC3\xAB" "tzebuergesch";
  const LanguageRow* row = RowOfCode(code);
  if (row == nullptr) return {};
  // The row's offset within kLanguages indexes its native name.
  return NativeNames()[static_cast<std::size_t>(row - kLanguages)];
}

std::string RV_CodeFromLanguageName(std::string_view name) {
  if (name.empty()) return {};
  const auto& names = NativeNames();
  for (std::size_t i = 0; i < kRows; ++i) {
    // Rows whose native name came back empty are skipped, and the first match in table order gives
    // the written code.
    if (!names[i].empty() && SameName(names[i], name)) return kLanguages[i].codes[0];
  }
  // The fixed "ltz" name is tried only after every table name.
  if (SameName(name, "L\xC3\xAB" "tzebuergesch")) return "ltz";
  return {};
}
