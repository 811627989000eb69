// The settings file as anyone may have written it: loading must not crash, and
// what loading validated must be valid as it stands.
#include "settings/CSettingsContainer.h"
#include "settings/ScrambledText.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Builds a unique temporary tree with the subfolders the environment points at. As a static it
// lives for the whole process and is removed when the process exits.
struct Folder {
  std::string root;
  Folder() {
    char tmpl[] = "/tmp/settings_loader_fuzz_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) std::abort();
    root = tmpl;
    for (const char* sub : {"Documents", "Pictures", "Videos", "bin", "app/Skinz/Default", "app/Skinz/DefaultBasic"})
      std::filesystem::create_directories(root + "/" + sub);
  }
  ~Folder() { std::filesystem::remove_all(root); }
};

CSettingsEnvironment Environment(const std::string& root) {
  CSettingsEnvironment env;
  env.strIniPath = root + "/NorvelDVR.ini";
  // One monitor of 1280x1024 whose work area is 1280x984.
  env.screen.monitors.push_back({{0, 0, 1280, 1024}, {0, 0, 1280, 984}});
  env.strDocumentsFolder = root + "/Documents";
  env.strPicturesFolder = root + "/Pictures";
  env.strVideosFolder = root + "/Videos";
  env.strExecutableFolder = root + "/bin";
  env.strProgramFolder = root + "/app";
  env.iOemCategory = 0;
  env.iSkinsMode = 0;
  env.strProxyScrambleKey = "FuzzKey12345";
  return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Folder and environment are built once; each input truncates and overwrites the same settings
  // file.
  static Folder folder;
  static const CSettingsEnvironment env = Environment(folder.root);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(env.strIniPath, std::ios::binary | std::ios::trunc) << bytes;

  CSettingsContainer container(0, 1, env);
  std::vector<RVSettingsChange> changes;
  // Settings that have already been validated, checked again, must return 1 and request no
  // changes; the trap ends the run as a finding, just as abort does.
  if (container.ValidateSettings(&container.Settings(), 1, &changes) != 1 || !changes.empty()) __builtin_trap();

  std::string value;
  // Unscrambles the raw input with the key "key" and a limit of 256; the result is ignored, and
  // the call only has to run on any bytes.
  RV_UnscrambleText(bytes, "key", 256, value);
  return 0;
}
