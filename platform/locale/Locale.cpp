/*
 * Maps POSIX locale names and the locale environment variables to 16-bit language ids and back
 * using ICU, and picks C runtime locales. ParsePosix splits a name, AddLikelyCountry adds a likely
 * country, and the resulting ICU id goes to uloc_getLCID; the reverse goes through
 * uloc_getLocaleForLCID. The user's language comes from LC_ALL, LC_MESSAGES, LANG and LANGUAGE.
 * Each thread keeps its chosen locale in t_threadLocale.
 */
#include "platform/locale/Locale.h"

#include "support/text/Text.h"

#include <unicode/uloc.h>

#include <clocale>
#include <cstdlib>

namespace platform::locale {
namespace {

struct PosixParts {
  std::string language;  // lower case
  std::string country;   // upper case
  std::string script;    // from @latin / @cyrillic
};

// An empty view counts as alphabetic; callers check lengths first.
bool IsAsciiAlpha(std::string_view s) {
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// ll[_CC][.codeset][@modifier]
bool ParsePosix(std::string_view name, PosixParts& parts) {
  // The modifier and codeset are cut off first. For example, "sr_RS.UTF-8@latin" leaves "sr_RS"
  // with modifier "latin", giving language "sr", country "RS" and script "Latn".
  std::string_view modifier;
  if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
    modifier = name.substr(at + 1);
    name = name.substr(0, at);
  }
  name = name.substr(0, name.find('.'));
  std::string_view country;
  // "-" is accepted as well, so "en-US" parses like "en_US".
  if (const std::size_t us = name.find_first_of("_-"); us != std::string_view::npos) {
    country = name.substr(us + 1);
    name = name.substr(0, us);
  }
  if (name.size() < 2 || name.size() > 3 || !IsAsciiAlpha(name)) return false;
  // Only two-letter countries pass; a numeric region such as "419" makes the whole name fail.
  if (!country.empty() && (country.size() != 2 || !IsAsciiAlpha(country))) return false;
  parts.language = textutil::ToLowerAscii(name);
  parts.country = textutil::ToUpperAscii(country);
  parts.script.clear();
  if (modifier == "latin") parts.script = "Latn";
  else if (modifier == "cyrillic") parts.script = "Cyrl";
  return true;
}

// Builds "ll[_Ssss][_CC]", e.g. "sr_Latn_RS", the form ICU's locale calls take.
std::string IcuId(const PosixParts& p) {
  std::string id = p.language;
  if (!p.script.empty()) id += "_" + p.script;
  if (!p.country.empty()) id += "_" + p.country;
  return id;
}

// A language without a country gets its likely one ("de" -> "DE", "en" -> "US").
void AddLikelyCountry(PosixParts& p) {
  if (!p.country.empty()) return;
  char full[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  uloc_addLikelySubtags(IcuId(p).c_str(), full, sizeof full, &status);
  if (U_FAILURE(status)) return;
  char country[ULOC_COUNTRY_CAPACITY];
  status = U_ZERO_ERROR;
  const int32_t n = uloc_getCountry(full, country, sizeof country, &status);
  // Only a two-letter result is taken; otherwise the language stays without a country.
  if (U_SUCCESS(status) && n == 2) p.country = std::string(country, 2);
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// The locale that rules messages: LC_ALL, LC_MESSAGES, LANG.
const char* MessagesLocale() {
  // An empty variable is skipped rather than taken as C.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (const char* value = NonEmptyEnv(name)) return value;
  return nullptr;
}

// "C.UTF-8" counts too, since the codeset is ignored.
bool IsCLocale(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  return base == "C" || base == "POSIX";
}

// One table row; GeoIdFromCountry scans the rows in order and takes the first match.
struct GeoRow { const char* country; int geoId; };
// Windows nation ids of the countries the program is sold and used in.
constexpr GeoRow kGeoIds[] = {
    {"AR", 11},  {"AT", 14},  {"AU", 12},  {"BA", 25},  {"BE", 21},  {"BG", 35},  {"BR", 32},  {"BY", 29},
    {"CA", 39},  {"CH", 223}, {"CN", 45},  {"CY", 59},  {"CZ", 75},  {"DE", 94},  {"DK", 61},  {"EE", 70},
    {"EG", 67},  {"ES", 217}, {"FI", 77},  {"FR", 84},  {"GB", 242}, {"GR", 98},  {"HK", 104}, {"HR", 108},
    {"HU", 109}, {"ID", 111}, {"IE", 68},  {"IL", 117}, {"IN", 113}, {"IS", 110}, {"IT", 118}, {"JP", 122},
    {"KR", 134}, {"LB", 139}, {"LI", 145}, {"LT", 141}, {"LU", 147}, {"LV", 140}, {"MK", 19618},
    {"MT", 163}, {"MX", 166}, {"NL", 176}, {"NO", 177}, {"NZ", 183}, {"PL", 191}, {"PT", 193},
    {"RO", 200}, {"RS", 271}, {"RU", 203}, {"SA", 205}, {"SE", 221}, {"SI", 212}, {"SK", 143},
    {"TR", 235}, {"TW", 237}, {"UA", 241}, {"US", 244}, {"VN", 251}, {"ZA", 209},
};

struct CrtRow { const char* name; const char* posix; };
// The runtime's language names and the POSIX locale each stands for.
constexpr CrtRow kCrtNames[] = {
    {"arabic", "ar_SA"},     {"bulgarian", "bg_BG"},  {"catalan", "ca_ES"},
    {"chinese-traditional_taiwan.950", "zh_TW"},       {"chinese-simplified_pr-china.936", "zh_CN"},
    {"czech", "cs_CZ"},      {"danish", "da_DK"},     {"german", "de_DE"},     {"greek", "el_GR"},
    {"spanish", "es_ES"},    {"finnish", "fi_FI"},    {"french", "fr_FR"},     {"hebrew", "he_IL"},
    {"hungarian", "hu_HU"},  {"italian", "it_IT"},    {"japanese", "ja_JP"},   {"korean", "ko_KR"},
    {"dutch", "nl_NL"},      {"norwegian", "nb_NO"},  {"polish", "pl_PL"},     {"portuguese", "pt_PT"},
    {"romanian", "ro_RO"},   {"russian", "ru_RU"},    {"croatian", "hr_HR"},   {"slovak", "sk_SK"},
    {"swedish", "sv_SE"},    {"turkish", "tr_TR"},    {"indonesian", "id_ID"}, {"belarusian", "be_BY"},
    {"slovenian", "sl_SI"},  {"estonian", "et_EE"},   {"latvian", "lv_LV"},    {"lithuanian", "lt_LT"},
    {"vietnamese", "vi_VN"}, {"english", "en_US"},
};

// Per thread, so SetThreadLocale on one thread leaves the others alone; GetThreadLocale fills it
// lazily.
thread_local Lcid t_threadLocale = 0;  // 0 = not set yet

} // namespace

LangId LanguageIdFromPosix(std::string_view posixName) {
  PosixParts parts;
  if (IsCLocale(posixName) || !ParsePosix(posixName, parts)) return 0;
  AddLikelyCountry(parts);
  // ICU answers 0 for a name it cannot map, so 0 means unknown here too; the mask keeps the low
  // word.
  const uint32_t lcid = uloc_getLCID(IcuId(parts).c_str());
  return static_cast<LangId>(lcid & 0xFFFF);
}

std::string PosixFromLanguageId(LangId id) {
  if (id == 0) return {};
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = uloc_getLocaleForLCID(id, name, sizeof name, &status);
  // ICU gives "root" for an id it does not know, so that counts as failure.
  if (U_FAILURE(status) || n <= 0 || std::string_view(name, n) == "root") return {};
  char language[ULOC_LANG_CAPACITY], country[ULOC_COUNTRY_CAPACITY];
  status = U_ZERO_ERROR;
  uloc_getLanguage(name, language, sizeof language, &status);
  UErrorCode countryStatus = U_ZERO_ERROR;
  // A separate status lets a missing country be ignored, while a failed language lookup still
  // rejects the id.
  const int32_t countryLength = uloc_getCountry(name, country, sizeof country, &countryStatus);
  if (U_FAILURE(status) || language[0] == '\0') return {};
  std::string posix = language;
  if (U_SUCCESS(countryStatus) && countryLength > 0) posix += "_" + std::string(country, countryLength);
  return posix;
}

std::string NativeLanguageName(LangId id) {
  const std::string posix = PosixFromLanguageId(id);
  if (posix.empty()) return {};
  UChar buffer[128];
  UErrorCode status = U_ZERO_ERROR;
  // The name is requested in the language itself, so the result is the language's own name for
  // itself rather than an English one.
  const int32_t n = uloc_getDisplayLanguage(posix.c_str(), posix.c_str(), buffer, 128, &status);
  // ICU answers with the code itself when it has no name.
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || n <= 0) return {};
  std::u16string name(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(n));
  return textutil::Utf16ToUtf8(name);
}

LangId GetUserDefaultUILanguage() {
  const char* messages = MessagesLocale();
  // LANGUAGE is consulted only when the messages locale is set and is not C. Its colon-separated
  // entries are tried in order, and an entry that fails to map is skipped for the next one.
  if (messages != nullptr && !IsCLocale(messages)) {
    if (const char* list = NonEmptyEnv("LANGUAGE")) {
      std::string_view rest(list);
      while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        if (LangId id = LanguageIdFromPosix(rest.substr(0, colon))) return id;
        rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
      }
    }
    if (LangId id = LanguageIdFromPosix(messages)) return id;
  }
  // With no usable setting the result is English (US), never 0.
  return kEnglishUs;
}

// Unlike the UI language, this ignores LANGUAGE and looks only at the messages locale.
Lcid GetUserDefaultLCID() {
  if (const char* messages = MessagesLocale()) {
    if (LangId id = LanguageIdFromPosix(messages)) return id;
  }
  return kEnglishUs;
}

// Case-insensitive; a country missing from the table gives -1.
int GeoIdFromCountry(std::string_view country) {
  for (const GeoRow& row : kGeoIds)
    if (textutil::EqualsNoCase(country, row.country)) return row.geoId;
  return -1;
}

int GetUserGeoID() {
  const char* messages = MessagesLocale();
  PosixParts parts;
  // No likely country is added here, so "de" alone gives -1 while "de_DE" finds the "DE" row.
  if (messages == nullptr || IsCLocale(messages) || !ParsePosix(messages, parts) || parts.country.empty()) return -1;
  return GeoIdFromCountry(parts.country);
}

Lcid GetThreadLocale() {
  // 0 marks an unset thread; the first call fixes the thread's value from the environment.
  if (t_threadLocale == 0) t_threadLocale = GetUserDefaultUILanguage();
  return t_threadLocale;
}

bool SetThreadLocale(Lcid lcid) {
  // Rejects 0, which would mean unset, values over 16 bits, and ids ICU cannot name.
  if (lcid == 0 || lcid > 0xFFFF || PosixFromLanguageId(static_cast<LangId>(lcid)).empty()) return false;
  t_threadLocale = lcid;
  return true;
}

// "german" maps through the table to "de_DE", and "de" gets its likely country, so both yield
// "de_DE.UTF-8", "de_DE.utf8" and "de_DE", tried in that order.
std::vector<std::string> CRuntimeLocaleCandidates(std::string_view languageName) {
  std::string posix;
  for (const CrtRow& row : kCrtNames) {
    if (textutil::EqualsNoCase(languageName, row.name)) {
      posix = row.posix;
      break;
    }
  }
  if (posix.empty()) {
    PosixParts parts;
    if (IsCLocale(languageName) || !ParsePosix(languageName, parts)) return {};
    AddLikelyCountry(parts);
    posix = parts.language + (parts.country.empty() ? "" : "_" + parts.country);
  }
  return {posix + ".UTF-8", posix + ".utf8", posix};
}

std::string SetCRuntimeLocale(std::string_view languageName) {
  for (const std::string& candidate : CRuntimeLocaleCandidates(languageName)) {
    // setlocale changes the whole process, not just this thread; the first candidate the system
    // accepts wins.
    if (const char* set = std::setlocale(LC_ALL, candidate.c_str())) return set;
  }
  // Falls back to C.UTF-8, then plain C; the returned name is the one setlocale reports.
  if (const char* set = std::setlocale(LC_ALL, "C.UTF-8")) return set;
  const char* set = std::setlocale(LC_ALL, "C");
  return set != nullptr ? set : "C";
}

} // namespace platform::locale
