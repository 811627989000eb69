// Texts the wizard shows: localised by number, and the TV application's name.
#pragma once

#include <string>
#include <string_view>

// The localised text of that number ("" when no language has it).
std::string LoadString(unsigned id);
// The text with its first "%s" replaced by `argument` and "%%" read as "%".
// Language files are outside input, so their texts never reach printf.
std::string FormatText(std::string_view pattern, std::string_view argument);
// The localised text of that number with the TV application's name for its "%s".
std::string LoadStringWithDvrName(unsigned id);
// The TV application's name from the OEM settings.
std::string DvrName();
