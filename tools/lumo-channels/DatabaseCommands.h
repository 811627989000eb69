// The commands over a whole channel database file: show, list, convert, check.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

// Registers the commands and the tool-wide --db option on APP; their callbacks
// set exitCode (0, 1 or 2).
void AddDatabaseCommands(CLI::App& app, int& exitCode);

// The database a command works on: FILE when given, else --db (or
// LUMO_CHANNEL_DB), else the TV application's database. For other command groups.
std::string ChosenDatabaseFile(const std::string& file);

// Loads PATH for a command; on failure says why (and where) on stderr and
// returns false.
class CRVChannelDatabase;
bool LoadDatabaseForCommand(const std::string& path, CRVChannelDatabase& db);
