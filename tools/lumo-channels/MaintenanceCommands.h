// The commands that change a channel database: import a scan, merge another
// database, clean up, remove a system, renumber, check the station ids.
#pragma once

#include <CLI/CLI.hpp>

// Registers the commands on APP; their callbacks set exitCode (0, 1 or 2).
void AddMaintenanceCommands(CLI::App& app, int& exitCode);
