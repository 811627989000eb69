// What the localiser asks of the system (internal).
#pragma once

#include <cstdint>
#include <string>

namespace localize_system {

std::uint16_t ThreadLanguageId();          // 0 when the thread has no locale of its own
std::uint16_t UserDefaultUILanguageId();
void SetThreadLanguageId(std::uint16_t languageId);
// The C runtime's locale for every category, by the C runtime's language name.
void SetCRuntimeLocale(const char* name);
std::string ProgramFolder();

} // namespace localize_system
