/*
 * Adds the subcommands that change a database: importing a channels.conf scan, merging, cleaning
 * up by date, removing a system, renumbering and repairing station ids. Each callback checks its
 * arguments before reading any file, then resolves the target, locks its folder through
 * CommandDatabase and loads it. It then calls one CRVChannelDatabase operation and saves only when
 * that succeeded (for most commands, only when something changed). Finally it prints plain text or
 * JSON and sets the shared exit code. The option structs live in shared_ptrs captured by the
 * callbacks, since CLI11 fills them after the Add functions return.
 */
#include "tools/lumo-channels/MaintenanceCommands.h"

#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVChannelParser.h"
#include "channels/database/CRVJsonWriter.h"
#include "channels/import/ChannelsConf.h"
#include "channels/import/ChannelsConfImport.h"
#include "platform/files/DirectoryLock.h"
#include "support/text/Text.h"
#include "tools/common/ProgressLine.h"
#include "tools/common/ToolCli.h"
#include "tools/lumo-channels/ChannelReport.h"
#include "tools/lumo-channels/DatabaseCommands.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

// Prefix for every message this file writes to stderr.
constexpr const char* kTool = "lumo-channels";
using lumo::tools::kExitFailure;
using lumo::tools::kExitOk;

// A database a command changed is written by the command or not at all: never
// by the destructor beside its file.
struct CommandDatabase : CRVChannelDatabase {
  // This body runs before the base destructor, so the base already sees Modified cleared.
  ~CommandDatabase() { Modified = 0; }
  // Loads PATH; on failure (said by the loader) sets the failure status.
  bool Load(const std::string& path, int& exitCode) {
    // On success exitCode is left untouched; every caller returns at once on false.
    if (LoadDatabaseForCommand(path, *this)) return true;
    exitCode = kExitFailure;
    return false;
  }
  // Holds the folder of the file this command replaces from before it reads
  // until it has saved, so that two commands changing one database take turns
  // instead of the later save dropping the earlier one's changes.
  void LockFolderOf(const std::string& target) {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    // A bare name such as "channels.xml" has an empty parent, so the current directory is locked.
    // The lock lives in the optional until this object is destroyed, which in every callback is
    // after its Save.
    folderLock.emplace(folder.empty() ? std::string(".") : folder.string());
  }
  std::optional<platform::files::DirectoryLock> folderLock;
};

// FILE and --json, which every command that changes a database takes.
void AddFileAndJson(CLI::App* cmd, std::string& file, bool& json, const char* what = "Database to change") {
  // The help text joins WHAT with the default lookup, for example "Database to check (default:
  // ...)" for check-stations.
  cmd->add_option("FILE", file, std::string(what) + " (default: --db or the TV application's)");
  cmd->add_flag("--json", json, "Print the result as JSON");
}

bool IsDatabaseName(const std::string& path) {
  // Decides only by the extension CRVChannelParser reports; the file need not exist.
  const std::string ext = CRVChannelParser::ExtensionOf(path);
  return ext == ".json" || ext == ".xml";
}

// Saves in the format of the file's name; says why on failure.
bool Save(CRVChannelDatabase& db, const std::string& path) {
  // SaveToFile gets 1 for a .json name and 0 for any other. Callers have already limited names to
  // .json or .xml, so every .xml name takes 0.
  const int hr = db.SaveToFile(CRVChannelParser::ExtensionOf(path) == ".json" ? 1 : 0, path.c_str());
  if (hr == RVCH_OK) return true;
  // The message carries both the result text and the numeric code.
  lumo::tools::PrintError(kTool, path + ": not saved: " + RV_ChannelResultText(hr) + " (" + std::to_string(hr) + ")");
  return false;
}

// --country, else the country of the user's locale ("de_DE.UTF-8" gives DE).
std::string CountryOrLocale(const std::string& given) {
  // An explicit --country wins and is upper-cased, so "gb" becomes "GB"; it is not checked any
  // further.
  if (!given.empty()) return textutil::ToUpperAscii(given);
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    // Unset or empty variables are skipped, so an empty LC_ALL falls through to LC_MESSAGES and
    // then LANG.
    if (value == nullptr || *value == 0) continue;
    // A set variable without a country, such as LC_ALL=C, ends the search with none even when LANG
    // is de_DE.UTF-8.
    const std::string locale = value;
    const std::size_t underscore = locale.find('_');
    // Needs two letters right after the first underscore: "en_US" gives "US", while "fr" has none.
    if (underscore != std::string::npos && locale.size() >= underscore + 3 &&
        std::isalpha(static_cast<unsigned char>(locale[underscore + 1])) &&
        std::isalpha(static_cast<unsigned char>(locale[underscore + 2]))) {
      return locale.substr(underscore + 1, 2);
    }
    break;  // the first variable that is set decides, as for the locale itself
  }
  return {};
}

struct Sizes {
  // Counts of the three levels; services are the tune requests.
  std::size_t tuningspaces, locators, services;
};
Sizes SizesOf(const CRVChannelDatabase& db) {
  return {db.Tuningspaces.size(), db.Locators.size(), db.Tunerequests.size()};
}

void PrintRemoved(const std::string& path, const Sizes& before, const Sizes& after, bool json) {
  // Callers pass sizes from before and after an operation that only removes, so each difference is
  // a count of removed items. For example, 500 services before and 420 after print 80 removed.
  const std::size_t services = before.services - after.services;
  const std::size_t locators = before.locators - after.locators;
  const std::size_t spaces = before.tuningspaces - after.tuningspaces;
  if (json) {
    std::printf("{\"file\": %s, \"removedServices\": %zu, \"removedLocators\": %zu, \"removedTuningspaces\": %zu, "
                "\"services\": %zu}\n",
                CRVJsonWriter::Quoted(path).c_str(), services, locators, spaces, after.services);
  } else {
    std::printf("%s: removed %zu services, %zu locators, %zu tuning spaces; %zu services left\n", path.c_str(),
                services, locators, spaces, after.services);
  }
}

void PrintMerge(const RVMergeReport& r, bool json) {
  // In JSON mode prints one key per level without enclosing braces, and the caller writes the
  // surrounding object; LAST drops the trailing comma.
  auto level = [&](const char* name, const RVMergeReport::Counts& c, bool last) {
    if (json) {
      std::printf("\"%s\": {\"added\": %zu, \"updated\": %zu, \"unchanged\": %zu, \"refused\": %zu}%s", name, c.added,
                  c.updated, c.unchanged, c.refused, last ? "" : ", ");
    } else {
      std::printf("  %-13s %6zu added %6zu updated %6zu unchanged %6zu refused\n", name, c.added, c.updated,
                  c.unchanged, c.refused);
    }
  };
  level("tuningspaces", r.tuningspaces, false);
  level("locators", r.locators, false);
  // The tune-request counts are reported under the key services, as in the other outputs.
  level("services", r.tunerequests, true);
}

// Merges SCAN into DB with a progress line on a terminal.
int MergeWithProgress(CRVChannelDatabase& db, const CRVChannelDatabase& scan, const std::string& country,
                      RVMergeReport& report) {
  lumo::tools::ProgressLine progress("merging");
  // The callback refers to the local progress line, so it is valid only during this Merge call.
  const RVProgress onProgress = [&](std::size_t done, std::size_t total) { progress.Update(done, total); };
  const int hr = db.Merge(&scan, country.c_str(), 1, &report, &onProgress);
  // Finish runs whether or not the merge succeeded, and the merge result is returned unchanged for
  // the caller to judge.
  progress.Finish();
  return hr;
}

std::string MissingCountry() { return "no country given and none in the locale (LANG): use --country CC"; }

void AddImport(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand("import", "Turn a channels.conf scan into a channel database, or merge it into one");
  struct Options {
    std::string scan, out, into, country;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  cmd->add_option("SCAN", o->scan, "channels.conf as the Linux DVB scanners write it")->required();
  cmd->add_option("OUT", o->out, "Database to write (.json or .xml); replaced only when complete")->required();
  cmd->add_option("--into", o->into, "Merge the scan into this database (OUT may be the same file)");
  cmd->add_option("--country", o->country, "Country for broadcaster ids and channel order (default: from LANG)");
  cmd->add_flag("--json", o->json, "Print the result as JSON");
  cmd->callback([&exitCode, o] {
    // Checked first because Save picks the format from OUT's extension; nothing is read before
    // this passes.
    if (!IsDatabaseName(o->out)) {
      exitCode = lumo::tools::UsageError(kTool, "OUT must end in .json or .xml: " + o->out);
      return;
    }
    const std::string country = CountryOrLocale(o->country);
    if (country.empty()) {
      exitCode = lumo::tools::UsageError(kTool, MissingCountry());
      return;
    }
    channels::import::ScanReadResult read;
    std::string error;
    // A file that cannot be read at all is a failure; lines that could not be parsed come back in
    // read.errors and are only reported.
    if (!channels::import::ReadChannelsConfFile(o->scan, read, &error)) {
      lumo::tools::PrintError(kTool, o->scan + ": " + error);
      exitCode = kExitFailure;
      return;
    }
    for (const auto& e : read.errors) {
      std::fprintf(stderr, "%s: %s:%d: skipped: %s\n", kTool, o->scan.c_str(), e.line, e.text.c_str());
    }
    // The services were received when the scan was written.
    struct stat st{};
    // Uses the scan file's modification time, falling back to the current time when stat fails.
    const std::int64_t seen = ::stat(o->scan.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime)
                                                                : static_cast<std::int64_t>(std::time(nullptr));
    // A CommandDatabase too, so its destructor never writes the scan anywhere.
    CommandDatabase scan;
    const channels::import::ImportSummary summary = channels::import::ImportScan(read.services, seen, scan);
    for (const auto& p : summary.problems) {
      std::fprintf(stderr, "%s: %s:%d: skipped: %s\n", kTool, o->scan.c_str(), p.line, p.text.c_str());
    }
    // With no service at all nothing is written, so OUT and any --into database stay as they were.
    if (summary.services == 0) {
      lumo::tools::PrintError(kTool, o->scan + ": no service could be imported");
      exitCode = kExitFailure;
      return;
    }
    CommandDatabase db;
    // Locks OUT's folder, the file this command replaces, before --into is read; this also covers
    // --into naming OUT itself.
    db.LockFolderOf(o->out);
    // Without --into the database starts empty, and the merge turns the scan alone into OUT.
    if (!o->into.empty() && !db.Load(o->into, exitCode)) return;
    RVMergeReport report;
    // A failed merge skips the save, so OUT is not replaced.
    if (MergeWithProgress(db, scan, country, report) != RVCH_OK || !Save(db, o->out)) {
      exitCode = kExitFailure;
      return;
    }
    // Lines the reader could not parse plus services the import rejected: 3 and 2 make 5.
    const std::size_t skipped = read.errors.size() + summary.problems.size();
    if (o->json) {
      std::printf("{\"scan\": %s, \"imported\": %zu, \"skippedLines\": %zu, \"out\": %s, ", CRVJsonWriter::Quoted(o->scan).c_str(),
                  summary.services, skipped, CRVJsonWriter::Quoted(o->out).c_str());
      PrintMerge(report, true);
      std::printf("}\n");
    } else {
      std::printf("%s: %zu services on %zu transponders of %zu sources imported, %zu lines skipped\n",
                  o->scan.c_str(), summary.services, summary.locators, summary.tuningspaces, skipped);
      // In text mode the merge table appears only with --into; the JSON output always carries it.
      if (!o->into.empty()) std::printf("merged into %s:\n", o->into.c_str());
      if (!o->into.empty()) PrintMerge(report, false);
      std::printf("%s: %zu tuning spaces, %zu locators, %zu services\n", o->out.c_str(), db.Tuningspaces.size(),
                  db.Locators.size(), db.Tunerequests.size());
    }
    exitCode = kExitOk;
  });
}

// FILE (or --db, or the TV application's database) that a command changes in
// place. NEEDS names what the command relies on that JSON files do not keep;
// such a command refuses them rather than work on what is missing.
bool ChangeableFile(const std::string& given, std::string& path, int& exitCode, const char* needs = nullptr) {
  // ChosenDatabaseFile may yield an empty path when no default is known; that is not refused here
  // and is left to loading.
  path = ChosenDatabaseFile(given);
  if (!path.empty() && !IsDatabaseName(path)) {
    exitCode = lumo::tools::UsageError(kTool, "the database must end in .json or .xml: " + path);
    return false;
  }
  // Only JSON files are refused for NEEDS, for example with "JSON databases keep no channel
  // numbers" for renumber; XML passes. A wrong extension is a usage error, a JSON refusal a plain
  // failure.
  if (needs != nullptr && CRVChannelParser::ExtensionOf(path) == ".json") {
    lumo::tools::PrintError(kTool, path + ": JSON databases keep no " + needs +
                                       "; convert it to .xml first ('lumo-channels convert FILE.json FILE.xml')");
    exitCode = kExitFailure;
    return false;
  }
  return true;
}

void AddMerge(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand("merge", "Take over what another database (a fresh scan) adds or changes");
  struct Options {
    std::string other, file, country;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  cmd->add_option("OTHER", o->other, "Database to take over from (.json or .xml)")->required();
  cmd->add_option("FILE", o->file, "Database to change (default: --db or the TV application's)");
  cmd->add_option("--country", o->country, "Country for broadcaster ids and channel order (default: from LANG)");
  cmd->add_flag("--json", o->json, "Print the result as JSON");
  cmd->callback([&exitCode, o] {
    std::string path;
    // merge passes no NEEDS, so a JSON target is accepted.
    if (!ChangeableFile(o->file, path, exitCode)) return;
    const std::string country = CountryOrLocale(o->country);
    if (country.empty()) {
      exitCode = lumo::tools::UsageError(kTool, MissingCountry());
      return;
    }
    CommandDatabase other, db;
    // Only FILE is locked, since OTHER is only read.
    db.LockFolderOf(path);
    // If OTHER fails to load, FILE is not loaded at all; either failure has already set the exit
    // code.
    if (!other.Load(o->other, exitCode) || !db.Load(path, exitCode)) return;
    RVMergeReport report;
    // Saved whenever the merge succeeds, whatever the report counts.
    if (MergeWithProgress(db, other, country, report) != RVCH_OK || !Save(db, path)) {
      exitCode = kExitFailure;
      return;
    }
    if (o->json) {
      std::printf("{\"file\": %s, ", CRVJsonWriter::Quoted(path).c_str());
      PrintMerge(report, true);
      std::printf("}\n");
    } else {
      std::printf("%s: merged %s\n", path.c_str(), o->other.c_str());
      PrintMerge(report, false);
    }
    exitCode = kExitOk;
  });
}

// "YYYY-MM-DD" (local midnight) or "@SECONDS"; 0 when it is neither.
std::int64_t ParseDate(const std::string& text) {
  // "@1700000000" gives 1700000000, while "@" and "@12x" give 0, because strtoll must consume at
  // least one digit and reach the end of the text.
  if (!text.empty() && text[0] == '@') {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str() + 1, &end, 10);
    return end != nullptr && *end == 0 && end != text.c_str() + 1 ? value : 0;
  }
  std::tm tm{};
  int y = 0, m = 0, d = 0;
  char tail = 0;
  // Exactly three fields must match, since anything after the day fills TAIL and makes the count
  // 4: "2026-03-01x" is refused. Month 13 and day 32 stop here too.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 || d < 1 || d > 31) return 0;
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // The time fields stay 0 for midnight; -1 lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  // mktime normalises an overflowing day into the next month and writes the result back into tm,
  // so comparing tm_mday afterwards catches days past the month's end.
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != d) return 0;  // 2026-02-31 is no date
  return static_cast<std::int64_t>(t);
}

void AddCleanup(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand("cleanup", "Remove services last received before a date, and what they leave empty");
  struct Options {
    std::string file, before;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  cmd->add_option("--before", o->before, "YYYY-MM-DD (local time) or @SECONDS since 1970")->required();
  AddFileAndJson(cmd, o->file, o->json);
  cmd->callback([&exitCode, o] {
    // Parsed before the file is resolved, so a bad --before never touches the database.
    const std::int64_t date = ParseDate(o->before);
    // 0 marks unparseable text; negative values, such as from "@-5" or dates before 1970, are
    // refused as well.
    if (date <= 0) {
      exitCode = lumo::tools::UsageError(kTool, "--before: not a date after 1970: " + o->before);
      return;
    }
    std::string path;
    if (!ChangeableFile(o->file, path, exitCode, "last-seen times (every service would count as never seen)")) return;
    CommandDatabase db;
    db.LockFolderOf(path);
    if (!db.Load(path, exitCode)) return;
    const Sizes before = SizesOf(db);
    std::size_t removed = 0;
    // CleanUp reports how many services it dropped. With 0 the file is not rewritten, but the
    // summary is still printed.
    if (db.CleanUp(date, &removed) != RVCH_OK || (removed != 0 && !Save(db, path))) {
      exitCode = kExitFailure;
      return;
    }
    PrintRemoved(path, before, SizesOf(db), o->json);
    exitCode = kExitOk;
  });
}

void AddRemoveSystem(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand("remove-system", "Remove every tuning space, transponder and service of one system");
  struct Options {
    std::string system, file;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  cmd->add_option("SYSTEM", o->system, "DVB-S, DVB-C, DVB-T, ATSC, TV-ANALOG, DAB, ...")->required();
  AddFileAndJson(cmd, o->file, o->json);
  cmd->callback([&exitCode, o] {
    std::string path;
    if (!ChangeableFile(o->file, path, exitCode)) return;
    // Values below 1 mean the text named no known system; the path was checked first, so a wrong
    // extension is reported before an unknown system.
    const std::int32_t type = SystemTypeFromText(o->system);
    if (type < 1) {
      exitCode = lumo::tools::UsageError(kTool, "unknown system '" + o->system + "'");
      return;
    }
    CommandDatabase db;
    db.LockFolderOf(path);
    if (!db.Load(path, exitCode)) return;
    const Sizes before = SizesOf(db);
    db.RemoveSystemType(type);
    const Sizes after = SizesOf(db);
    // RemoveSystemType reports nothing, so a change is detected from the three sizes; a system
    // absent from the database leaves them equal and skips the save.
    const bool changed = after.services != before.services || after.locators != before.locators ||
                         after.tuningspaces != before.tuningspaces;
    if (changed && !Save(db, path)) {
      exitCode = kExitFailure;
      return;
    }
    PrintRemoved(path, before, after, o->json);
    exitCode = kExitOk;
  });
}

void AddRenumber(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand("renumber", "Number the channels in the order of a country's broadcasters");
  struct Options {
    std::string file, country;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  cmd->add_option("FILE", o->file, "Database to change (default: --db or the TV application's)");
  cmd->add_option("--country", o->country, "Country whose order to use (default: from LANG)");
  cmd->add_flag("--json", o->json, "Print the result as JSON");
  cmd->callback([&exitCode, o] {
    std::string path;
    if (!ChangeableFile(o->file, path, exitCode, "channel numbers")) return;
    const std::string country = CountryOrLocale(o->country);
    if (country.empty()) {
      exitCode = lumo::tools::UsageError(kTool, MissingCountry());
      return;
    }
    CommandDatabase db;
    db.LockFolderOf(path);
    if (!db.Load(path, exitCode)) return;
    // Uses the same keys as Tunerequests, so that the services the reordering moved can be counted
    // afterwards.
    std::map<std::uint64_t, std::uint16_t> before;
    for (const auto& [key, t] : db.Tunerequests) before[key] = t.SortChannelNumber;
    if (db.UpdateChannelNumbers(country.c_str()) != RVCH_OK) {
      lumo::tools::PrintError(kTool, path + ": the channel order could not be built");
      exitCode = kExitFailure;
      return;
    }
    std::size_t changed = 0;
    // For example, 120 services of which 7 moved print "7 of 120 services"; with none moved the
    // file is left unwritten.
    for (const auto& [key, t] : db.Tunerequests) changed += before[key] != t.SortChannelNumber ? 1 : 0;
    if (changed != 0 && !Save(db, path)) {
      exitCode = kExitFailure;
      return;
    }
    if (o->json) {
      std::printf("{\"file\": %s, \"country\": %s, \"services\": %zu, \"renumbered\": %zu}\n", CRVJsonWriter::Quoted(path).c_str(),
                  CRVJsonWriter::Quoted(country).c_str(), db.Tunerequests.size(), changed);
    } else {
      std::printf("%s: %zu of %zu services got a new channel number (%s order)\n", path.c_str(), changed,
                  db.Tunerequests.size(), country.c_str());
    }
    exitCode = kExitOk;
  });
}

void AddCheckStations(CLI::App& app, int& exitCode) {
  auto* cmd = app.add_subcommand("check-stations",
                                 "Repair station ids, share them between the services of one station, and print "
                                 "the station table");
  struct Options {
    std::string file;
    bool json = false;
  };
  auto o = std::make_shared<Options>();
  AddFileAndJson(cmd, o->file, o->json, "Database to check");
  cmd->callback([&exitCode, o] {
    std::string path;
    if (!ChangeableFile(o->file, path, exitCode, "station ids")) return;
    CommandDatabase db;
    db.LockFolderOf(path);
    if (!db.Load(path, exitCode)) return;
    // A full copy of the services is kept so that every id field can be compared after both
    // repairs.
    const std::map<std::uint64_t, CRVTunerequest> before = db.Tunerequests;
    std::size_t x26 = 0;
    // Counted on the copy before CheckStationIds runs, so it reflects the values as loaded.
    for (const auto& [key, t] : before) x26 += t.IdWstX26 == 0x3000 ? 1 : 0;
    const int checked = db.CheckStationIds();
    const int mapped = db.MapStations();
    std::size_t changed = 0;
    // A service counts once however many of its eight compared fields changed.
    for (const auto& [key, t] : db.Tunerequests) {
      const CRVTunerequest& b = before.at(key);
      changed += (t.LumoID != b.LumoID || t.IdWst830Fmt1 != b.IdWst830Fmt1 || t.IdWst830Fmt2 != b.IdWst830Fmt2 ||
                  t.IdWstX26 != b.IdWstX26 || t.IdVpsCni != b.IdVpsCni || t.ONID != b.ONID || t.SID != b.SID ||
                  t.TSID != b.TSID)
                     ? 1
                     : 0;
    }
    // Saved whenever either call returns anything other than RVCH_UNCHANGED, independent of the
    // counts printed.
    const bool repaired = checked != RVCH_UNCHANGED || mapped != RVCH_UNCHANGED;
    if (repaired && !Save(db, path)) {
      exitCode = kExitFailure;
      return;
    }
    if (o->json) {
      std::printf("{\"file\": %s, \"x26Repaired\": %zu, \"servicesChanged\": %zu, \"saved\": %s, \"stations\": [",
                  CRVJsonWriter::Quoted(path).c_str(), x26, changed, repaired ? "true" : "false");
      // FIRST decides the separator: no comma comes before the first entry, and an empty list
      // prints as [].
      bool first = true;
      for (const auto& [key, t] : db.Tunerequests) {
        // Only free or scrambled TV services with at least one nonzero value among the four id
        // fields are listed.
        if (t.ServiceType != RV_SERVICE_TV_FTA && t.ServiceType != RV_SERVICE_TV_SCRAMBLED) continue;
        if (t.IdWst830Fmt1 == 0 && t.IdWst830Fmt2 == 0 && t.IdWstX26 == 0 && t.IdVpsCni == 0) continue;
        std::printf("%s\n  {\"name\": %s, \"system\": %s, \"onid\": %d, \"sid\": %d, \"tsid\": %d, \"lumoId\": %llu, "
                    "\"wst830f1\": %d, \"wst830f2\": %d, \"wstX26\": %d, \"vpsCni\": %d}",
                    first ? "" : ",", CRVJsonWriter::Quoted(t.OriginalName.str()).c_str(),
                    CRVJsonWriter::Quoted(GetMediaTypeName(t.MediaType, 1)).c_str(), t.ONID, t.SID, t.TSID,
                    static_cast<unsigned long long>(t.LumoID), t.IdWst830Fmt1, t.IdWst830Fmt2, t.IdWstX26, t.IdVpsCni);
        first = false;
      }
      std::printf("%s]}\n", first ? "" : "\n");
    } else {
      // fputs adds no newline, so each table line is written exactly as StationTableLines returns
      // it.
      for (const std::string& line : db.StationTableLines()) std::fputs(line.c_str(), stdout);
      std::printf("%s: %zu X/26 ids repaired, %zu services with shared station ids%s\n", path.c_str(), x26, changed,
                  repaired ? "; saved" : "; nothing to save");
    }
    exitCode = kExitOk;
  });
}

} // namespace

void AddMaintenanceCommands(CLI::App& app, int& exitCode) {
  // All six commands share the one exitCode, which only the subcommand that runs sets.
  AddImport(app, exitCode);
  AddMerge(app, exitCode);
  AddCleanup(app, exitCode);
  AddRemoveSystem(app, exitCode);
  AddRenumber(app, exitCode);
  AddCheckStations(app, exitCode);
}
