// Where things live on disk: the XDG base folders, the user's well-known folders,
// the running executable. Every variable is honoured so tests never touch the
// real home. Paths are UTF-8 and never end in "/" (except "/" itself).
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform::folders {

std::string HomeFolder();        // $HOME, else the passwd entry
std::string ConfigHome();        // $XDG_CONFIG_HOME or $HOME/.config
std::string DataHome();          // $XDG_DATA_HOME or $HOME/.local/share
std::string StateHome();         // $XDG_STATE_HOME or $HOME/.local/state
// $XDG_RUNTIME_DIR, else /tmp/lumo-runtime-<uid> (created 0700; "" when it is
// not a directory owned by us and closed to others).
std::string RuntimeFolder();
std::string CommonDataFolder();  // $RV_COMMON_DATA_DIR or /var/lib
// "DOCUMENTS", "PICTURES", "VIDEOS", ... as named in $XDG_CONFIG_HOME/user-dirs.dirs;
// "" when the file does not set it.
std::string UserFolder(std::string_view xdgName);
std::string ExecutablePath();    // /proc/self/exe
std::string ExecutableFolder();
// mkdir -p; true when the path is a directory afterwards. Folders it makes get
// exactly `mode` (never a world-write bit), whatever the umask.
bool CreateFolderTree(const std::string& path, mode_t mode = 0700);

} // namespace platform::folders
