// lumo-channels: shows, lists, converts and checks the TV application's channel
// database files, and looks up broadcast channels, broadcasters and station
// names, for users and support staff.
#include "tools/common/ToolCli.h"
#include "tools/lumo-channels/DatabaseCommands.h"
#include "tools/lumo-channels/DefaultDatabase.h"
#include "tools/lumo-channels/LookupCommands.h"

int main(int argc, char** argv) {
  CLI::App app{"Shows, lists, converts and checks channel database files (XML or JSON),\n"
               "and looks up channels, broadcasters and station names.\n"
               "Without a file the TV application's database is used: " +
               DefaultChannelDatabasePath()};
  lumo::tools::SetupApp(app, "lumo-channels");
  int rc = 0;
  AddDatabaseCommands(app, rc);
  AddLookupCommands(app, rc);
  app.require_subcommand(1);
  if (auto r = lumo::tools::ParseArgs(app, argc, argv)) return *r;
  return rc;
}
