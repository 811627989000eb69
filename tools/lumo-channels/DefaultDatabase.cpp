/*
 * GetSettingsFolder returning 0 counts as no folder, so the path comes back empty.
 */
#include "tools/lumo-channels/DefaultDatabase.h"

#include "settings/ProxyAndFolders.h"

std::string DefaultChannelDatabasePath() {
  std::string folder;
  if (GetSettingsFolder(folder, false, false) == 0) return {};
  return folder + "/ChannelDatabase.xml";
}
