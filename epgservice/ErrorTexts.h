// The texts of the service result codes in English, German, French and Spanish.
#pragma once

#include <cstdint>
#include <string>

namespace epgservice {

// German, French or Spanish for their primary languages (0x07, 0x0C, 0x0A),
// English for every other language id and for a text a language lacks. An
// unknown code gets a text that names it.
std::string ErrorText(std::uint32_t code, std::uint16_t languageId);
bool IsKnownCode(std::uint32_t code);

} // namespace epgservice
