// The command-line conventions every tool follows: CLI11 subcommands, --help and
// --version, errors on stderr as "<tool>: <text>", exit 0 success, 1 failure,
// 2 wrong usage.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace lumo::tools {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// The product version the tools report.
const char* Version();

// Adds --version and the exit-status footer to APP, named NAME in every message.
void SetupApp(CLI::App& app, const std::string& name);

// Parses the command line. Returns nothing when the tool goes on; otherwise the exit
// code to return: 0 after --help or --version, 2 after a usage error (reported on
// stderr with a hint to --help).
std::optional<int> ParseArgs(CLI::App& app, int argc, char** argv);

// "<tool>: <text>" on stderr.
void PrintError(const std::string& tool, const std::string& text);

// "<tool>: warning: <text>" on stderr.
void PrintWarning(const std::string& tool, const std::string& text);

// Reports a usage error found after parsing, as ParseArgs would; returns kExitUsage.
int UsageError(const std::string& tool, const std::string& text);

} // namespace lumo::tools
