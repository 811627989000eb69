/*
 * Resolves the program's folders on a Unix-like system: settings, data and log folders under the
 * config, state or common data roots, the INI file path, the program folder, and the documents,
 * pictures and videos folders. Most builders go through BuildFolder. It appends OEM-named
 * subfolders, rejects ".." levels and over-long paths, and creates the tree only when asked, with
 * 0755 for all-users folders and 0700 for per-user ones. Every public function returns 1 and
 * writes out on success, or returns 0 and leaves out untouched. The media folders fall back from
 * the named user folder to documents, then to the executable's folder.
 */
#include "settings/OemFolderNames.h"
#include "settings/ProxyAndFolders.h"

#include "platform/folders/Folders.h"
#include "platform/registry/CRVRegistry.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <cstdlib>
#include <sys/stat.h>

namespace {

// Registry key prefix; the DVR executable name is appended to it to find that program's registered
// Path value.
constexpr const char* kAppPaths = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// True only when the path exists and is a directory; a failing stat, for a missing path or a
// denied lookup, gives false.
bool IsDirectory(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Trailing slashes go but a lone root stays, so "/opt/x//" becomes "/opt/x" and "/" remains "/".
std::string StripTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Appends a relative folder text whose levels may be separated the Windows way.
bool AppendRelative(std::string& path, std::string_view relative, const char* function) {
  // Both separators split levels, empty levels and "." are skipped, and an empty relative text
  // adds nothing: appending "Acme\Settings\." to "/home/u/.config" gives
  // "/home/u/.config/Acme/Settings". A ".." level fails the whole build with a trace.
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = relative.size();
    const std::string_view part = relative.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      TracePrint(2, RVDEBUG_CTX_OEM, "%s() - invalid folder name '%.*s'\n", function,
                 static_cast<int>(relative.size()), relative.data());
      return false;
    }
    // No separator is added after a bare root, so "/" plus "x" gives "/x" rather than "//x".
    if (path != "/") path += '/';
    path += part;
  }
  return true;
}

bool FitsMaxPath(const std::string& path, const char* function) {
  // Length is counted in UTF-16 code units and must stay strictly below RV_MAX_PATH.
  if (textutil::Utf16Length(path) < RV_MAX_PATH) return true;
  TracePrint(2, RVDEBUG_CTX_OEM, "%s() - path too long: %s\n", function, path.c_str());
  return false;
}

// Folders of all users are open to every user to read; a user's own stay private.
bool CreateIfAsked(const std::string& path, bool create, bool allUsers, const char* function) {
  // When creation is not asked for, this counts as success without touching the disk.
  if (!create || platform::folders::CreateFolderTree(path, allUsers ? 0755 : 0700)) return true;
  TracePrint(2, RVDEBUG_CTX_OEM, "%s() - could not create folder %s\n", function, path.c_str());
  return false;
}

// base + subfolders, checked, created when asked; out only on success.
int BuildFolder(std::string& out, std::string base, std::initializer_list<std::string_view> parts, bool create,
                bool allUsers, const char* function) {
  // An empty root is refused before anything is appended, so a relative path is never built from
  // bare subfolders.
  if (base.empty()) {
    TracePrint(2, RVDEBUG_CTX_OEM, "%s() - no base folder\n", function);
    return 0;
  }
  for (std::string_view part : parts) {
    if (!AppendRelative(base, part, function)) return 0;
  }
  // Length is checked before creation, so no folder is created for a path that would then be
  // refused.
  if (!FitsMaxPath(base, function) || !CreateIfAsked(base, create, allUsers, function)) return 0;
  out = std::move(base);
  return 1;
}

std::string IniFileName(std::string exe) {
  // Both separators count, so "C:\Apps\dvr.exe" and "bin/dvr" both give "dvr.ini". Only the last
  // extension is dropped, and a name that starts with its only dot keeps nothing before ".ini".
  if (const std::size_t sep = exe.find_last_of("/\\"); sep != std::string::npos) exe.erase(0, sep + 1);
  if (const std::size_t dot = exe.rfind('.'); dot != std::string::npos) exe.erase(dot);
  return exe + ".ini";
}

// A named user folder that exists, or (createMissing) that could be created.
bool UserFolder(std::string_view xdgName, bool createMissing, std::string& out) {
  const std::string folder = platform::folders::UserFolder(xdgName);
  // An empty or too long answer fails without trace output, leaving the fallback to the caller.
  if (folder.empty() || textutil::Utf16Length(folder) >= RV_MAX_PATH) return false;
  // A missing folder is created private (0700) only when createMissing is set.
  if (!IsDirectory(folder) && !(createMissing && platform::folders::CreateFolderTree(folder, 0700))) return false;
  out = folder;
  return true;
}

// documents: GetDocumentsFolder's answer when known ("" = it failed).
int MediaFolder(std::string& out, std::string_view xdgName, const char* function,
                const std::string* documents = nullptr) {
  // Tries in order: the named user folder, created if missing, then documents, then the
  // executable's folder.
  std::string folder;
  if (UserFolder(xdgName, true, folder) ||
      (documents != nullptr ? !(folder = *documents).empty() : GetDocumentsFolder(folder) != 0)) {
    out = std::move(folder);
    return 1;
  }
  // The executable's folder is only length-checked here, not tested for existence.
  folder = platform::folders::ExecutableFolder();
  if (folder.empty() || !FitsMaxPath(folder, function)) return 0;
  out = std::move(folder);
  return 1;
}

} // namespace

int GetDataFolder(std::string& out, std::string_view subfolder1, std::string_view subfolder2, bool allUsers,
                  bool create) {
  // All-users data lives under the common data root and per-user data under the config home; the
  // same flag also picks 0755 or 0700 on creation.
  std::string base = allUsers ? platform::folders::CommonDataFolder() : platform::folders::ConfigHome();
  // An empty subfolder2 adds no level, giving just base/subfolder1.
  return BuildFolder(out, std::move(base), {subfolder1, subfolder2}, create, allUsers, "GetDataFolder");
}

int GetSettingsFolder(std::string& out, bool allUsers, bool create) {
  const OemFolderNames names = GetOemFolderNames();
  return GetDataFolder(out, names.companyShortName, names.settingsSubfolder, allUsers, create);
}

int GetLogFolder(std::string& out, bool allUsers, bool create) {
  if (allUsers) {
    std::string settings;
    // The settings folder is only resolved here (create false); creation, when asked, happens for
    // the Log path below.
    if (!GetSettingsFolder(settings, true, false)) return 0;
    return BuildFolder(out, std::move(settings), {"Log"}, create, true, "GetLogFolder");
  }
  // Per-user logs go under the state home rather than the settings folder, with the same company
  // and subfolder levels plus Log.
  const OemFolderNames names = GetOemFolderNames();
  return BuildFolder(out, platform::folders::StateHome(), {names.companyShortName, names.settingsSubfolder, "Log"},
                     create, false, "GetLogFolder");
}

int GetIniFilePath(std::string& out, bool create) {
  std::string folder;
  // The INI file sits in the per-user settings folder, which is created first when create is set.
  if (!GetSettingsFolder(folder, false, create)) return 0;
  std::string path = folder + "/" + IniFileName(GetOemFolderNames().dvrExecutableName);
  if (!FitsMaxPath(path, "GetIniFilePath")) return 0;
  out = std::move(path);
  return 1;
}

int GetProgramFolder(std::string& out, bool commonFiles) {
  if (commonFiles) {
    const char* env = std::getenv("RV_COMMON_FILES_DIR");
    // The environment override is used only when it is an absolute path; a relative or unset value
    // falls back to /usr/lib. This folder is never created.
    std::string base = env != nullptr && env[0] == '/' ? StripTrailingSlashes(env) : "/usr/lib";
    return BuildFolder(out, std::move(base), {GetOemFolderNames().companyShortName}, false, false, "GetProgramFolder");
  }
  const std::string exe = GetOemFolderNames().dvrExecutableName;
  CRVRegistry reg(platform::registry::Root::LocalMachine, kAppPaths + exe);
  std::string path;
  // An empty registered value is treated like a missing one.
  if (!reg.ReadString("Path", path, RV_MAX_PATH) || path.empty()) {
    TracePrint(2, RVDEBUG_CTX_OEM, "GetProgramFolder() - no registered path for %s\n", exe.c_str());
    return 0;
  }
  out = StripTrailingSlashes(std::move(path));
  return 1;
}

int GetDocumentsFolder(std::string& out) {
  std::string folder;
  // The documents folder is never created here; if it is missing, the home folder is used, and
  // that folder must exist.
  if (UserFolder("DOCUMENTS", false, folder)) {
    out = std::move(folder);
    return 1;
  }
  folder = platform::folders::HomeFolder();
  if (!IsDirectory(folder) || !FitsMaxPath(folder, "GetDocumentsFolder")) return 0;
  out = std::move(folder);
  return 1;
}

int GetPicturesFolder(std::string& out) { return MediaFolder(out, "PICTURES", "GetPicturesFolder"); }
// Takes an already resolved documents folder; an empty one skips straight to the executable's
// folder.
int GetPicturesFolder(std::string& out, const std::string& documents) {
  return MediaFolder(out, "PICTURES", "GetPicturesFolder", &documents);
}
int GetVideosFolder(std::string& out) { return MediaFolder(out, "VIDEOS", "GetVideosFolder"); }
