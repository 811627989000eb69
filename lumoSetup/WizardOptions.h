// What the wizard answers on its command line before it opens a window: its
// help and version, and the exit status that tells Finish from leaving.
#pragma once

#include <optional>
#include <string>

// "--help"/"-h" or "--version" among the arguments: the text to print on
// standard output and end with status 0; nothing otherwise (the wizard runs).
std::optional<std::string> WizardInfoText(int argc, const char* const* argv);

// The program's exit status for the sheet's result: 0 after Finish (the
// settings were stored), 1 when the user left without storing.
int WizardExitCode(int sheetResult);
