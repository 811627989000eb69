/*
 * Registers the *.lng file type for the current user, but only when no registration for that glob
 * can be found. RV_RegisterLanguageFileType first looks for its own package or any XML package
 * naming the glob in the user's packages folder. It then checks the compiled glob lists of every
 * data folder. Only if all of these come up empty does it write the package, rebuild the user's
 * MIME database and pick a default editor. The helpers share no state, and every check rereads the
 * files.
 */
#include "support/localize/LanguageFileType.h"

#include "platform/files/Files.h"
#include "platform/folders/Folders.h"
#include "platform/profile/Profile.h"
#include "support/text/Text.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so the tool runs with this process's environment, including its XDG
// variables.
extern char** environ;

namespace {

constexpr const char* kDefaultApplications = "Default Applications";

// Desktop entries of common text editors, tried in this order when the user has
// no default for plain text.
constexpr const char* kTextEditors[] = {
    "org.gnome.TextEditor.desktop", "org.gnome.gedit.desktop", "org.kde.kate.desktop",
    "org.kde.kwrite.desktop",       "org.xfce.mousepad.desktop", "mousepad.desktop",
    "pluma.desktop",                "xed.desktop",             "featherpad.desktop",
    "leafpad.desktop",              "gedit.desktop",           "kate.desktop",
};

const char* const kPackage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"text/x-ruvo-language\">\n"
    "    <comment>Ruvo Language Support</comment>\n"
    "    <sub-class-of type=\"text/plain\"/>\n"
    "    <generic-icon name=\"text-x-generic\"/>\n"
    "    <glob pattern=\"*.lng\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// Any stat failure, including a permission failure, counts as missing; symbolic links are
// followed.
bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

// A missing or unreadable file reads as empty text, so absent glob files simply match nothing.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// $XDG_DATA_HOME first, then $XDG_DATA_DIRS (absolute entries only).
std::vector<std::string> DataFolders() {
  std::vector<std::string> folders = {platform::folders::DataHome()};
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  // The fallback list applies when the variable is unset or empty. Example:
  // "/usr/share/:share:/opt/x//" yields "/usr/share" and "/opt/x"; the relative "share" is
  // dropped, and a lone "/" keeps its slash.
  std::string list = dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share";
  std::istringstream parts(list);
  for (std::string part; std::getline(parts, part, ':');) {
    while (part.size() > 1 && part.back() == '/') part.pop_back();
    if (!part.empty() && part.front() == '/') folders.push_back(part);
  }
  return folders;
}

// A compiled MIME database that maps "*.lng" (globs2: "weight:type:glob",
// globs: "type:glob").
bool DatabaseHasLngGlob(const std::string& mimeFolder) {
  for (const char* name : {"/globs2", "/globs"}) {
    std::istringstream lines(ReadText(mimeFolder + name));
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line.front() == '#') continue;
      std::vector<std::string> fields;
      std::istringstream parts(line);
      for (std::string field; std::getline(parts, field, ':');) fields.push_back(field);
      // globs2 lines carry the glob in the third field and globs lines in the second:
      // "50:text/plain:*.lng" splits into three fields, and field 2 is compared without regard to
      // case.
      const std::size_t globField = std::string_view(name) == "/globs2" ? 2 : 1;
      if (fields.size() > globField && textutil::EqualsNoCase(fields[globField], "*.lng")) return true;
    }
  }
  return false;
}

// A package of the user's that is not compiled yet.
bool PackagesHaveLngGlob(const std::string& packagesFolder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(packagesFolder.c_str()), closedir);
  if (!dir) return false;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    // Requires at least one character before ".xml", which also skips "." and "..".
    if (name.size() < 5 || name.substr(name.size() - 4) != ".xml") continue;
    // Lower-casing the whole file lets "*.LNG" match too; only the two exact attribute spellings
    // without spaces are recognised.
    const std::string text = textutil::ToLowerAscii(ReadText(packagesFolder + "/" + name));
    if (text.find("pattern=\"*.lng\"") != std::string::npos || text.find("pattern='*.lng'") != std::string::npos)
      return true;
  }
  return false;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
  return platform::files::WriteFileAtomic(path, text, mode);
}

void RunUpdateMimeDatabase(const std::string& mimeFolder) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  // All three standard streams go to /dev/null, so the tool neither writes to the program's
  // terminal nor waits on its input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "update-mime-database";
  std::string folder = mimeFolder;
  char* argv[] = {program.data(), folder.data(), nullptr};
  pid_t pid = 0;
  // Not installed: the package still works once the database is next rebuilt.
  if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0) {
    int status = 0;
    // Waits for the child to finish and retries only when a signal interrupts the wait; the exit
    // status is not examined.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

std::string ChooseTextEditor(const std::string& mimeappsList) {
  if (Exists(mimeappsList)) {
    const std::string plain = platform::profile::GetString(mimeappsList, kDefaultApplications, "text/plain");
    // Only the first entry of the semicolon list counts: "a.desktop;b.desktop;" gives "a.desktop",
    // and a value without a semicolon is taken whole.
    const std::string first = plain.substr(0, plain.find(';'));
    if (!first.empty()) return first;
  }
  // Editors are tried in list order, and all data folders are searched for each one, so an earlier
  // editor in any folder wins over a later one.
  for (const char* editor : kTextEditors)
    for (const std::string& folder : DataFolders())
      if (Exists(folder + "/applications/" + editor)) return editor;
  return {};
}

void SetDefaultEditor() {
  const std::string configHome = platform::folders::ConfigHome();
  const std::string list = configHome + "/mimeapps.list";
  // An existing entry for the type in the user's list is left alone.
  if (Exists(list) && platform::profile::GetValue(list, kDefaultApplications, RV_LANGUAGE_MIME_TYPE)) return;
  const std::string editor = ChooseTextEditor(list);
  // Without a known editor the type still opens as plain text through its parent type.
  if (editor.empty()) return;
  const std::string value = editor + ";";
  if (Exists(list)) {
    platform::profile::WriteString(list, kDefaultApplications, RV_LANGUAGE_MIME_TYPE, value);
  } else if (platform::folders::CreateFolderTree(configHome)) {
    // Created here, so it stays UTF-8 like every other desktop file.
    WriteFileAtomically(list,
                        std::string("[") + kDefaultApplications + "]\n" + RV_LANGUAGE_MIME_TYPE + "=" + value + "\n",
                        0644);
  }
}

} // namespace

// False means nothing new was written: a package or compiled glob already exists, or the folder or
// package could not be created. Whether the database rebuild or the editor choice succeeds does
// not affect the result.
bool RV_RegisterLanguageFileType() {
  const std::string mimeFolder = platform::folders::DataHome() + "/mime";
  const std::string packages = mimeFolder + "/packages";
  if (Exists(packages + "/" + RV_LANGUAGE_MIME_PACKAGE) || PackagesHaveLngGlob(packages)) return false;
  for (const std::string& folder : DataFolders())
    if (DatabaseHasLngGlob(folder + "/mime")) return false;

  if (!platform::folders::CreateFolderTree(packages) ||
      !WriteFileAtomically(packages + "/" + RV_LANGUAGE_MIME_PACKAGE, kPackage, 0644))
    return false;
  RunUpdateMimeDatabase(mimeFolder);
  SetDefaultEditor();
  return true;
}
