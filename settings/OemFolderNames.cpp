/*
 * Keeps one process-wide provider function in an atomic and answers folder names from it, or with
 * placeholder defaults when none is set.
 */
#include "settings/OemFolderNames.h"

#include <atomic>
#include <utility>

namespace {

std::atomic<OemFolderNamesProvider> g_provider{nullptr};

} // namespace

void SetOemFolderNamesProvider(OemFolderNamesProvider provider) { g_provider.store(provider); }

OemFolderNames GetOemFolderNames() {
  OemFolderNames names{"#Short company name#", "#settings_subfolder#", "#dvr.exe#"};
  if (OemFolderNamesProvider provider = g_provider.load()) {
    OemFolderNames given = provider();
    names.companyShortName = std::move(given.companyShortName);
    names.settingsSubfolder = std::move(given.settingsSubfolder);
    // Company and subfolder are taken even when empty; only an empty executable name keeps its
    // placeholder.
    if (!given.dvrExecutableName.empty()) names.dvrExecutableName = std::move(given.dvrExecutableName);
  }
  return names;
}
