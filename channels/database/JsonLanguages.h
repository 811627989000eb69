// Languages in the JSON channel files: stream languages as ISO 639 codes
// (Windows language ids inside the program), and a service's language code
// with its name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The id of a code ("deu", "ger", "de", ... ASCII case ignored); 0 when unknown.
std::uint16_t RV_LanguageIdFromCode(std::string_view code);
// The ISO 639-2 code of an id ("deu" for 0x0407); "" when the table has none.
const char* RV_CodeFromLanguageId(std::uint16_t id);
// The language's name in itself with a capital first letter ("Deutsch"); "" when
// the code is unknown.
std::string RV_LanguageNameFromCode(std::string_view code);
// The code of the language whose own name is NAME (case ignored); "" when none.
std::string RV_CodeFromLanguageName(std::string_view name);
