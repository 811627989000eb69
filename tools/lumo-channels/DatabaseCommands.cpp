/*
 * Adds the show, list, convert and check subcommands and the global --db option to the
 * lumo-channels app. Each subcommand's options live in shared_ptr objects held by its callback.
 * Each callback writes its result into the exitCode that main passed, so that int must outlive
 * parsing. The database file is FILE, else --db or LUMO_CHANNEL_DB, else the default path.
 * ChosenDatabaseFile and LoadDatabaseForCommand give other commands the same choice and loading.
 */
#include "tools/lumo-channels/DatabaseCommands.h"

#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVChannelParser.h"
#include "support/text/Text.h"
#include "tools/common/ToolCli.h"
#include "tools/lumo-channels/ChannelReport.h"
#include "tools/lumo-channels/DefaultDatabase.h"

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr const char* kTool = "lumo-channels";

struct Options {
  std::string db;  // --db, for every command
};
// This is file-level so that the string CLI11 writes --db into still exists when the callbacks and
// ChosenDatabaseFile read it.
Options g_options;

// FILE, else --db, else the TV application's database.
std::string ChosenFile(const std::string& file, const Options& options) {
  // An empty result is possible only when there is no FILE, no --db and no default path.
  if (!file.empty()) return file;
  if (!options.db.empty()) return options.db;
  return DefaultChannelDatabasePath();
}

void PrintProblems(const RVLoadReport& report) {
  for (const std::string& p : report.problems) std::fprintf(stderr, "%s: %s\n", kTool, p.c_str());
}

// Loads PATH; on failure says why (and where) and returns false.
bool Load(const std::string& path, CRVChannelDatabase& db) {
  // Reaching here with an empty path means none of the three sources gave a file.
  if (path.empty()) {
    lumo::tools::PrintError(kTool, "no database file given and no settings folder known");
    return false;
  }
  const int hr = db.LoadFromFile(path.c_str(), 0);
  // Only negative results are failures; zero and positive results count as loaded.
  if (hr >= 0) return true;
  const RVLoadReport& report = db.GetLoadReport();
  // The load report's own error is preferred; otherwise the message reads like "<path>: <result
  // text> (<code>)".
  lumo::tools::PrintError(kTool, !report.error.empty() ? report.error
                                                       : path + ": " + RV_ChannelResultText(hr) + " (" +
                                                             std::to_string(hr) + ")");
  return false;
}

void AddShow(CLI::App& app, int& exitCode, const Options& options) {
  auto* cmd = app.add_subcommand("show", "Tuning spaces, locators and services by system and service class");
  // CLI11 writes into *file and *json during parsing, after AddShow has returned. The shared_ptr
  // copies in the callback keep them alive until then.
  auto file = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  cmd->add_option("FILE", *file, "Channel database (.json or .xml)");
  cmd->add_flag("--json", *json, "Print JSON");
  // exitCode and options are captured by reference, so both must outlive app parsing.
  cmd->callback([&exitCode, &options, file, json] {
    const std::string path = ChosenFile(*file, options);
    CRVChannelDatabase db;
    if (!Load(path, db)) {
      exitCode = lumo::tools::kExitFailure;
      return;
    }
    PrintOverview(stdout, path, db, *json);
    exitCode = lumo::tools::kExitOk;
  });
}

void AddList(CLI::App& app, int& exitCode, const Options& options) {
  auto* cmd = app.add_subcommand("list", "One line per service: key, system, frequency, channel number, station id, name");
  struct ListOptions {
    std::string file, system, serviceClass;
    bool json = false;
  };
  auto o = std::make_shared<ListOptions>();
  cmd->add_option("FILE", o->file, "Channel database (.json or .xml)");
  cmd->add_option("--system", o->system, "Only this system: DVB-S, DVB-C, DVB-T, ATSC, TV-ANALOG, DAB, ...");
  cmd->add_option("--class", o->serviceClass, "Only this service class")->check(CLI::IsMember({"tv", "radio", "data"}));
  cmd->add_flag("--json", o->json, "Print a JSON array");
  cmd->callback([&exitCode, &options, o] {
    // -1 means all systems. A name that no system has gives a negative type, so anything below 1
    // is wrong usage (exit 2).
    std::int32_t mediaType = -1;
    if (!o->system.empty()) {
      mediaType = SystemTypeFromText(o->system);
      if (mediaType < 1) {
        exitCode = lumo::tools::UsageError(kTool, "unknown system '" + o->system + "'");
        return;
      }
    }
    // 0 means no class filter. CLI11's IsMember check has already limited the text to the three
    // names or empty.
    const std::int32_t serviceClass = o->serviceClass == "tv"      ? RV_CLASS_TV
                                      : o->serviceClass == "radio" ? RV_CLASS_RADIO
                                      : o->serviceClass == "data"  ? RV_CLASS_DATA
                                                                   : 0;
    const std::string path = ChosenFile(o->file, options);
    CRVChannelDatabase db;
    if (!Load(path, db)) {
      exitCode = lumo::tools::kExitFailure;
      return;
    }
    CRVChannellist list;
    db.GetChannellist(&list, mediaType, 0, RV_NO_KEY, serviceClass, -1, serviceClass != 0 ? 1 : 0, 0);
    PrintChannels(stdout, list, o->json);
    exitCode = lumo::tools::kExitOk;
  });
}

void AddConvert(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand("convert", "Write a database in the format its new name asks for (.json or .xml)");
  auto in = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  cmd->add_option("IN", *in, "Database to read")->required();
  cmd->add_option("OUT", *out, "Database to write; replaced only when complete")->required();
  cmd->callback([&exitCode, in, out] {
    // The output format comes from OUT's extension alone. It is checked before loading, so a wrong
    // name fails with exit 2 without reading IN.
    const std::string ext = CRVChannelParser::ExtensionOf(*out);
    if (ext != ".json" && ext != ".xml") {
      exitCode = lumo::tools::UsageError(kTool, "OUT must end in .json or .xml: " + *out);
      return;
    }
    CRVChannelDatabase db;
    if (!Load(*in, db)) {
      exitCode = lumo::tools::kExitFailure;
      return;
    }
    // Modified is cleared so that destroying the database does not save it back; only SaveToFile
    // writes OUT.
    db.Modified = 0;
    if (!db.GetLoadReport().problems.empty()) {
      lumo::tools::PrintWarning(kTool, std::to_string(db.GetLoadReport().problems.size()) +
                                           " records of the input were left out or replaced (see 'check')");
    }
    // SaveToFile takes 1 for JSON and 0 for XML here.
    const int format = ext == ".json" ? 1 : 0;
    if (format == 1) {
      std::size_t dropped = 0;
      // Services with a media type outside 3 to 6 are the ones the warning names. They are only
      // counted; the save still goes ahead.
      for (const auto& [key, t] : db.Tunerequests) dropped += (t.MediaType < 3 || t.MediaType > 6) ? 1 : 0;
      if (dropped != 0) {
        lumo::tools::PrintWarning(kTool, std::to_string(dropped) +
                                             " analogue, DAB, file or streaming services are not kept by JSON files");
      }
    }
    const int hr = db.SaveToFile(format, out->c_str());
    // Unlike loading, any nonzero save result is a failure.
    if (hr != 0) {
      lumo::tools::PrintError(kTool, *out + ": " + RV_ChannelResultText(hr) + " (" + std::to_string(hr) + ")");
      exitCode = lumo::tools::kExitFailure;
      return;
    }
    std::printf("%s: %zu tuning spaces, %zu locators, %zu services\n", out->c_str(), db.Tuningspaces.size(),
                db.Locators.size(), db.Tunerequests.size());
    exitCode = lumo::tools::kExitOk;
  });
}

// Every stored record validates again and hangs on a stored parent.
std::size_t CheckStoredRecords(const CRVChannelDatabase& db) {
  // Counts records that fail validation and records whose parent key is not stored; each one gets
  // its own line on stderr.
  std::size_t problems = 0;
  auto report = [&](const char* what, std::uint64_t key, const std::string& name, const char* why) {
    std::fprintf(stderr, "%s: %s %016llX \"%s\": %s\n", kTool, what, static_cast<unsigned long long>(key),
                 name.c_str(), why);
    ++problems;
  };
  for (const auto& [key, ts] : db.Tuningspaces) {
    // Validate is called on a copy, because the database is only reached through a const
    // reference. A result of 0 counts as not valid.
    CRVTuningspace copy = ts;
    if (copy.Validate() == 0) report("tuning space", key, ts.Name.str(), "not valid");
  }
  for (const auto& [key, loc] : db.Locators) {
    CRVLocator copy = loc;
    if (copy.Validate() == 0) report("locator", key, loc.Name.str(), "not valid");
    // A locator whose tuning space is missing is reported even when it validates, so one record
    // can add two problems.
    if (db.Tuningspaces.count(loc.TuningspaceKey) == 0) report("locator", key, loc.Name.str(), "no tuning space");
  }
  for (const auto& [key, t] : db.Tunerequests) {
    CRVTunerequest copy = t;
    if (copy.Validate() == 0) report("service", key, t.Name.str(), "not valid");
    if (db.Locators.count(t.LocatorKey) == 0) report("service", key, t.Name.str(), "no locator");
  }
  return problems;
}

void AddCheck(CLI::App& app, int& exitCode, const Options& options) {
  auto* cmd = app.add_subcommand("check", "Report what does not load or validate; exit status 1 when anything does not");
  auto file = std::make_shared<std::string>();
  cmd->add_option("FILE", *file, "Channel database (.json or .xml)");
  cmd->callback([&exitCode, &options, file] {
    const std::string path = ChosenFile(*file, options);
    CRVChannelDatabase db;
    // With no path at all, Load prints the shared error and check exits with 1.
    if (path.empty()) {
      exitCode = Load(path, db) ? lumo::tools::kExitOk : lumo::tools::kExitFailure;
      return;
    }
    // The database is loaded here directly instead of through Load, so that a parse error can
    // still go on to the record checks.
    const int hr = db.LoadFromFile(path.c_str(), 0);
    const RVLoadReport& report = db.GetLoadReport();
    if (hr < 0) {
      const std::string error = !report.error.empty() ? report.error : path + ": " + RV_ChannelResultText(hr);
      // A file that loaded in part (a system left out) is checked as far as it
      // loaded; the record that failed is among the problems listed below.
      lumo::tools::PrintError(kTool, hr == RVCH_E_PARSE ? error.substr(0, error.find('\n')) : error);
      // Only a parse error goes on, with its message cut to the first line. Any other load error
      // lists the problems and stops with 1.
      if (hr != RVCH_E_PARSE) {
        PrintProblems(report);
        exitCode = lumo::tools::kExitFailure;
        return;
      }
    }
    PrintProblems(report);
    // A failed load with no problem listed still counts as one, so a failed load never reports 0
    // problems. For example, 2 listed problems and 1 locator without a tuning space give 3 and
    // exit 1.
    const std::size_t problems =
        report.problems.size() + CheckStoredRecords(db) + (hr < 0 && report.problems.empty() ? 1 : 0);
    std::printf("%s: %zu tuning spaces, %zu locators, %zu services loaded; %zu problems\n", path.c_str(),
                db.Tuningspaces.size(), db.Locators.size(), db.Tunerequests.size(), problems);
    exitCode = problems == 0 ? lumo::tools::kExitOk : lumo::tools::kExitFailure;
  });
}

} // namespace

// Lets other lumo-channels commands choose the file the same way as these subcommands, including
// the shared --db.
std::string ChosenDatabaseFile(const std::string& file) { return ChosenFile(file, g_options); }

// Gives other commands the same load and error reporting as show, list and convert.
bool LoadDatabaseForCommand(const std::string& path, CRVChannelDatabase& db) { return Load(path, db); }

// The subcommands get options by reference, so they see --db as parsed. convert takes no options:
// it reads only its own IN and OUT.
void AddDatabaseCommands(CLI::App& app, int& exitCode) {
  Options& options = g_options;
  app.add_option("--db", options.db, "Channel database to use when a command names none")
      ->envname("LUMO_CHANNEL_DB");
  AddShow(app, exitCode, options);
  AddList(app, exitCode, options);
  AddConvert(app, exitCode);
  AddCheck(app, exitCode, options);
}
