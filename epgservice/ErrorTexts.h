// The texts of the service result codes, English and German.
#pragma once

#include <cstdint>
#include <string>

namespace epgservice {

// German for primary language 0x07, English for every other language id. An
// unknown code gets a text that names it.
std::string ErrorText(std::uint32_t code, std::uint16_t languageId);
bool IsKnownCode(std::uint32_t code);

} // namespace epgservice
