/*
 * Shared command-line handling for the tools. SetupApp names the app and adds --version and the
 * exit-status footer. ParseArgs turns CLI11's help, version and parse exceptions into an exit
 * code. The print helpers write "<tool>: <text>" lines to stderr, and UsageError adds the same
 * "--help" hint that a parse error gets.
 */
#include "tools/common/ToolCli.h"

#include <cstdio>

namespace lumo::tools {

const char* Version() { return LUMO_VERSION; }

void SetupApp(CLI::App& app, const std::string& name) {
  app.name(name);
  app.set_version_flag("--version", name + " " + Version());
  app.footer("Exit status: 0 success, 1 failure, 2 wrong usage.");
}

std::optional<int> ParseArgs(CLI::App& app, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // app.exit prints the help or version text and returns CLI11's code for it, which ParseArgs
    // hands back so main can return at once.
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    PrintError(app.get_name(), e.what());
    std::fprintf(stderr, "Try '%s --help'.\n", app.get_name().c_str());
    return kExitUsage;
  }
  return std::nullopt;
}

void PrintError(const std::string& tool, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", tool.c_str(), text.c_str());
}

void PrintWarning(const std::string& tool, const std::string& text) {
  std::fprintf(stderr, "%s: warning: %s\n", tool.c_str(), text.c_str());
}

int UsageError(const std::string& tool, const std::string& text) {
  PrintError(tool, text);
  std::fprintf(stderr, "Try '%s --help'.\n", tool.c_str());
  return kExitUsage;
}

} // namespace lumo::tools
