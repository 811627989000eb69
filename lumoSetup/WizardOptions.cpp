/*
 * Answers the informational command-line options with ready text, and turns the sheet's result
 * into the program's exit status. Nothing is printed here.
 */
#include "lumoSetup/WizardOptions.h"

#include <string_view>

#include "ui/Ids.h"

namespace {

// Returned whole for -h or --help. The LUMO_VERSION macro is used only for the --version line.
constexpr const char* kHelp =
    R"TXT(Usage: lumo_Wizard [-DbgPages | -DbgSleep]

Connects the TV application to the lumo TV guide: creates a lumo account or
takes an existing one and, on Finish, writes it into the TV application's
settings file and tells a running TV application. Needs a display.

Options:
  -DbgPages    walk every page without asking the lumo service
               (caption "DEBUG VERSION")
  -DbgSleep    keep every waiting window up for six more seconds
               (caption "SLEEP VERSION")
  -h, --help   print this text and exit
  --version    print the version and exit

Environment: LUMO_SERVICE_URL speaks to a lumo-serviced instead of the
embedded service; LANGUAGE, LC_ALL, LC_MESSAGES and LANG choose the language.

Exit status: 0 after Finish (the settings were stored), 1 when the wizard was
left without storing (Cancel, "later", the close box).
)TXT";

} // namespace

// Scanning starts at argv[1], so the program name is never read as an option. The first matching
// argument decides, so "--version --help" gives the version. Arguments are compared whole, so
// "-help" or "--Help" match nothing.
std::optional<std::string> WizardInfoText(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") return std::string(kHelp);
    if (arg == "--version") return std::string("lumo_Wizard ") + LUMO_VERSION + "\n";
  }
  return std::nullopt;
}

// Only the Finish id maps to 0. Cancel, the close box or any other id gives 1.
int WizardExitCode(int sheetResult) { return sheetResult == ui::kIdWizFinish ? 0 : 1; }
