// The look-up commands of lumo-channels, for support staff: a frequency's
// channel name, a satellite service's broadcaster, a VPS CNI's station name.
#pragma once

#include <CLI/CLI.hpp>

// Registers "channel-name", "broadcaster" and "cni-name" on app. A command that
// runs sets exitCode: 0 found, 1 nothing found. Usage errors are CLI11's (2).
void AddLookupCommands(CLI::App& app, int& exitCode);
