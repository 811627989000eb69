// lumo-channels: the channel tools for support staff.
#include "tools/common/ToolCli.h"
#include "tools/lumo-channels/LookupCommands.h"

int main(int argc, char** argv) {
  CLI::App app{"Looks up broadcast channels, broadcasters and station names."};
  lumo::tools::SetupApp(app, "lumo-channels");
  int rc = 0;
  AddLookupCommands(app, rc);
  app.require_subcommand(1);
  // A value from ParseArgs ends the run with that status; otherwise rc holds whatever the chosen
  // lookup command's callback set.
  if (auto r = lumo::tools::ParseArgs(app, argc, argv)) return *r;
  return rc;
}
