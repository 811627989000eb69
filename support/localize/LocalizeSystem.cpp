/*
 * Thin wrappers that route the localiser's system queries and settings to the platform locale and
 * folder functions.
 */
#include "support/localize/LocalizeSystem.h"

#include "platform/folders/Folders.h"
#include "platform/locale/Locale.h"

namespace localize_system {

// Only the low 16 bits of the thread locale are kept as the language id.
std::uint16_t ThreadLanguageId() { return static_cast<std::uint16_t>(platform::locale::GetThreadLocale() & 0xFFFF); }

std::uint16_t UserDefaultUILanguageId() { return platform::locale::GetUserDefaultUILanguage(); }

void SetThreadLanguageId(std::uint16_t languageId) { platform::locale::SetThreadLocale(languageId); }

void SetCRuntimeLocale(const char* name) { platform::locale::SetCRuntimeLocale(name); }

std::string ProgramFolder() { return platform::folders::ExecutableFolder(); }

} // namespace localize_system
