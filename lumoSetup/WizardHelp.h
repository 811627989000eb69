// The help command of the sheet and of every page: the help file in the user
// interface's language, opened with the desktop's default program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Three-letter code of a language id, null for ids without one.
const char* GetLanguageCode(std::uint16_t languageId);

// The help file beside the program: "<program>_<code>.chm", else the same name
// with ".html"; when neither exists for the language (or its main form), the
// English one.
std::string HelpFilePath(std::uint16_t languageId, const std::string& programPath);

// Opens the help file for the localiser's current language; true when a program took it.
bool OpenHelp();

// How OpenHelp hands the file to the desktop: (file, working folder) -> opened.
// null restores the default (the desktop's default program).
using HelpOpener = std::function<bool(const std::string& file, const std::string& workingFolder)>;
void SetHelpOpener(HelpOpener opener);
