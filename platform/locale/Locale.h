// Languages and locales as Windows numbers them. Windows language ids (LANGID,
// 0x0407 German/Germany, 0x0C07 German/Austria, 0x0809 English/UK, ...) stay the
// program's currency; they are read from and mapped to POSIX locale names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::locale {

using LangId = std::uint16_t;
using Lcid = std::uint32_t;  // language id in the low 16 bits, sort id 0

constexpr LangId PrimaryLanguage(LangId id) { return id & 0x3FF; }
constexpr LangId SubLanguage(LangId id) { return id >> 10; }
constexpr LangId MakeLangId(LangId primary, LangId sub) { return static_cast<LangId>((sub << 10) | primary); }

constexpr LangId kEnglishUs = 0x0409;

// "de_AT.UTF-8@euro" -> 0x0C07. A name without a country takes the language's
// main country ("de" -> 0x0407). 0 for "C", "POSIX" and unknown names.
LangId LanguageIdFromPosix(std::string_view posixName);
// 0x0C07 -> "de_AT"; "" when unknown.
std::string PosixFromLanguageId(LangId id);
// The language's name in itself ("Deutsch", "fran\u00e7ais"); "" when unknown.
std::string NativeLanguageName(LangId id);

// The user's interface language: the first usable entry of LANGUAGE (only when
// a locale is set, as gettext does), else LC_ALL, LC_MESSAGES, LANG; 0x0409
// when none names a language.
LangId GetUserDefaultUILanguage();
// The user's locale: LC_ALL, LC_MESSAGES, LANG; 0x0409 when none names one.
Lcid GetUserDefaultLCID();
// The Windows nation id (GEOID) of the country of the user's locale; -1 when
// the locale names no country we know.
int GetUserGeoID();
// "DE" -> 94, "at" -> 14; -1 when unknown.
int GeoIdFromCountry(std::string_view iso3166Alpha2);

// The calling thread's locale. It starts as the user's interface language (on
// Linux the language the user asked for, LANGUAGE included).
Lcid GetThreadLocale();
// false (and nothing changed) for an id no locale answers to.
bool SetThreadLocale(Lcid lcid);

// The C runtime locale by language name: a Windows runtime name from the
// language table ("german", "english", "chinese-traditional_taiwan.950", ...)
// or a POSIX name ("de_AT"). Sets LC_ALL to an installed locale of that
// language, else C.UTF-8, and returns the name set. Process-wide, not thread-safe.
std::string SetCRuntimeLocale(std::string_view languageName);
// The installed-locale names tried for a language name, in order.
std::vector<std::string> CRuntimeLocaleCandidates(std::string_view languageName);

} // namespace platform::locale
