// How the folder functions learn the OEM names without depending on the OEM
// settings: the OEM settings register themselves as the provider.
#pragma once

#include <string>

struct OemFolderNames {
  std::string companyShortName;
  std::string settingsSubfolder;
  // The TV application's executable ("NorvelDVR.exe"): names the settings file
  // and the application's registration. Empty = the placeholder default.
  std::string dvrExecutableName;
};

using OemFolderNamesProvider = OemFolderNames (*)();

// nullptr removes the provider.
void SetOemFolderNamesProvider(OemFolderNamesProvider provider);
// The provider's answer, else the OEM placeholder defaults. An empty
// dvrExecutableName in the answer counts as not given (its placeholder).
OemFolderNames GetOemFolderNames();
