// lumo-channelmap: matches the TV application's channels to the lumo guide's
// stations with the account the wizard stored, writes the station ids into the
// channel database and lumo_Channelmap.xml, and reports how each channel fared.
#include "channels/database/CRVChannelParser.h"
#include "epgservice/RedIviRe.h"
#include "mapping/ClumoMapping.h"
#include "settings/CSettingsContainer.h"
#include "settings/ProxyAndFolders.h"
#include "support/text/Text.h"
#include "tools/common/ProgressLine.h"
#include "tools/common/ToolCli.h"
#include "tools/lumo-channelmap/MappingReport.h"
#include "tools/lumo-channels/DefaultDatabase.h"

#include <cstdio>
#include <string>

namespace {

const std::string kTool = "lumo-channelmap";

// These exit codes follow the shared 0 to 2 of ExitCode, and main's description lists the same
// numbers.
enum MapExit {
  kExitNoAccount = 3,
  kExitLoginRefused = 4,
  kExitNoConnection = 5,
  kExitNoChannels = 6,
};

// These service results mean the service could not be reached at all: name lookup, connection,
// proxy login or server. Both the login and the guide download report them with kExitNoConnection
// instead of as a refusal or a guide failure.
bool IsNoConnection(std::uint32_t code) {
  return code == RVEPG_ERR_CANNOT_RESOLVE || code == RVEPG_ERR_NO_CONNECTION || code == RVEPG_ERR_PROXY_AUTH ||
         code == RVEPG_ERR_SERVER;
}

// Reads the library's text for CODE into a fixed buffer and appends the code as eight hex digits,
// so code 42 ends in "(0x0000002A)".
std::string ServiceText(std::uint32_t code) {
  char16_t text[RVEPG_ERROR_TEXT_CHARS] = {};
  RVEPG_GetErrorString(code, 0x0409, text, RVEPG_ERROR_TEXT_CHARS);
  return textutil::Format("%s (0x%08X)", textutil::BufferToUtf8(text, RVEPG_ERROR_TEXT_CHARS).c_str(), code);
}

// The mapping saves the database in XML under its own name: a JSON file's
// station ids end up in the XML file beside it.
std::string SavedDatabasePath(const std::string& path) { return CRVChannelParser::ReplaceExtension(path, ".xml"); }

// Filled by main from the command line. suggestions is the largest number of guide names offered
// per unmatched channel.
struct Options {
  std::string database;
  bool createNew = false;
  bool json = false;
  std::size_t suggestions = 3;
};

// Progress callback for CreateMappingTable. CONTEXT is the ProgressLine passed beside it, and the
// percent is fed as done out of 100, so the line shows e.g. 42% (42/100).
void ShowProgress(void* context, std::uint16_t percent) {
  static_cast<lumo::tools::ProgressLine*>(context)->Update(percent, 100);
}

// Everything after parsing; the service library is closed by the caller.
int Run(const Options& o) {
  CRVChannelDatabase db;
  // A nonzero result is a failure here. The load report's error text is preferred over the bare
  // path when it has one.
  if (db.LoadFromFile(o.database.c_str(), 0) != 0) {
    const RVLoadReport& report = db.GetLoadReport();
    lumo::tools::PrintError(kTool, "cannot load the channel database " +
                                       (report.error.empty() ? o.database : report.error));
    return lumo::tools::kExitFailure;
  }
  // A run that fails must not leave a half-updated database behind through
  // the database's save on destruction.
  struct NoSaveOnExit {
    CRVChannelDatabase& db;
    // This is declared only after a successful load. It clears Modified on every return from Run,
    // successful or not, so the database's destructor never writes the file itself.
    ~NoSaveOnExit() { db.Modified = 0; }
  } noSave{db};

  CSettingsContainer settings(0, 1);
  const LUMO_SETTINGS& account = settings.Settings().lumo.settings;
  // An empty stored login means no account was saved. The message names the path GetIniFilePath
  // gives, so the user knows where it is looked for.
  if (textutil::BufferToUtf8(account.szLogin, LUMO_TEXT_CHARS).empty()) {
    std::string ini;
    GetIniFilePath(ini, false);
    lumo::tools::PrintError(kTool, "no lumo account is stored in " + ini +
                                       ": set one up with lumo_Wizard first");
    return kExitNoAccount;
  }

  ClumoMapping mapping(&db);
  CRVChannellist tv;
  // The TV channels are read before any login, so an empty database fails with kExitNoChannels
  // without contacting the service.
  if (!mapping.GetChannelList(&tv)) {
    lumo::tools::PrintError(kTool, "the channel database " + o.database + " holds no TV channels: import a scan first");
    return kExitNoChannels;
  }

  // The login is given the lumo subfolder of the settings folder. The same folder is read later
  // for lumo_channelguide.xml.
  std::string folder;
  GetSettingsFolder(folder, false, true);
  folder += "/lumo/";
  RVEPG_InitLumo();
  const std::uint32_t login = RVEPG_LoginLumo(textutil::Utf8ToUtf16(folder).c_str(), account);
  // An existing session counts as success. Other results are sorted into no connection (5),
  // refused credentials (4) and anything else (1).
  if (login != RVEPG_OK && login != RVEPG_ERR_ALREADY_LOGGED_IN) {
    const std::string who = textutil::BufferToUtf8(account.szLogin, LUMO_TEXT_CHARS);
    if (IsNoConnection(login)) {
      lumo::tools::PrintError(kTool, "no connection to the lumo service: " + ServiceText(login));
      return kExitNoConnection;
    }
    if (login == RVEPG_ERR_LOGIN_FAILED || login == RVEPG_ERR_LOGIN_INVALID || login == RVEPG_ERR_PASSWORD_INVALID) {
      lumo::tools::PrintError(kTool, "the lumo service refused the login '" + who +
                                         "' (wrong password?): run lumo_Wizard again. " + ServiceText(login));
      return kExitLoginRefused;
    }
    lumo::tools::PrintError(kTool, "login failed: " + ServiceText(login));
    return lumo::tools::kExitFailure;
  }
  // Asked here to tell a missing connection apart; the mapping's own download
  // then finds the guide current.
  const std::uint32_t download = RVEPG_DownloadChannelguide(0);
  // A guide that is already current is not an error.
  if (download != RVEPG_OK && download != RVEPG_INFO_CHANNELGUIDE_CURRENT) {
    lumo::tools::PrintError(kTool, std::string(IsNoConnection(download) ? "no connection to the lumo service: "
                                                                          : "the channel guide cannot be loaded: ") +
                                       ServiceText(download));
    // The two branches are different enum types, so both are cast to int.
    return IsNoConnection(download) ? static_cast<int>(kExitNoConnection) : static_cast<int>(lumo::tools::kExitFailure);
  }

  // The report is told of every channel the mapping decides on, through OnChannel, while
  // CreateMappingTable runs.
  MappingReport report;
  mapping.SetObserver(&report);
  lumo::tools::ProgressLine progress("Mapping channels");
  std::uint32_t unmatched = 0;
  const bool mapped = mapping.CreateMappingTable(&unmatched, o.createNew, ShowProgress, &progress);
  // The progress line is ended before any error or the report is printed, so they start on a fresh
  // line.
  progress.Finish();
  if (!mapped) {
    lumo::tools::PrintError(kTool, "the mapping failed; the map " + mapping.GetMapFilePath() +
                                       " keeps what was saved before (see the trace log)");
    return lumo::tools::kExitFailure;
  }
  // LoadGuide's result is ignored. If the guide file cannot be read, unmatched channels simply get
  // no suggestions.
  StationSuggestions guide;
  guide.LoadGuide(folder + "lumo_channelguide.xml");
  report.AddSuggestions(guide, o.suggestions);
  // The report names the XML path, because the mapping saves XML whatever extension the input had.
  report.Print(stdout, SavedDatabasePath(o.database), mapping.GetMapFilePath(), o.json);
  return lumo::tools::kExitOk;
}

} // namespace

int main(int argc, char** argv) {
  Options o;
  // The default is taken before the options are declared so the --db help can show it.
  // LUMO_CHANNEL_DB replaces it, and --db on the command line replaces both.
  o.database = DefaultChannelDatabasePath();
  CLI::App app{"Matches the TV channels of a channel database to the stations of the lumo TV guide, with the\n"
               "account lumo_Wizard stored, writes the station ids into the database and into\n"
               "lumo_Channelmap.xml, and reports for each channel how it was found.\n"
               "Exit status: 3 no account stored, 4 login refused, 5 no connection, 6 no TV channels."};
  lumo::tools::SetupApp(app, kTool);
  app.add_option("--db", o.database, "Channel database file (default: " + o.database + ")")
      ->envname("LUMO_CHANNEL_DB");
  app.add_flag("--new", o.createNew, "Start a new map instead of extending the existing one");
  app.add_flag("--json", o.json, "Print the report as JSON");
  app.add_option("--suggestions", o.suggestions, "Guide names offered per unmatched channel (default 3)");
  if (auto r = lumo::tools::ParseArgs(app, argc, argv)) return *r;
  // An empty default (no settings folder known) with no --db is wrong usage, exit 2.
  if (o.database.empty()) return lumo::tools::UsageError(kTool, "no channel database: give --db FILE");
  const int rc = Run(o);
  // The service library is closed here, whichever way Run returned, including before any login.
  RVEPG_CloseLumo();
  return rc;
}
