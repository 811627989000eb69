// The TV application's folders and the proxy text of its settings.
//
// Folder functions return 1 and set `out` (UTF-8, never ending in "/", at most
// RV_MAX_PATH - 1 UTF-16 units) or return 0 with one trace line and leave `out`
// alone. Folders are created (mode 0700) only when `create` is set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr std::size_t RV_MAX_PATH = 260;
constexpr std::size_t RV_PROXY_HOST_CAPACITY = 256;

// Per user: $XDG_CONFIG_HOME; all users: $RV_COMMON_DATA_DIR or /var/lib. Then
// subfolder1 and subfolder2 when not empty; "\" and "/" both separate levels
// inside them, ".." is refused.
int GetDataFolder(std::string& out, std::string_view subfolder1, std::string_view subfolder2, bool allUsers,
                  bool create);
// GetDataFolder with the OEM short company name and settings subfolder.
int GetSettingsFolder(std::string& out, bool allUsers, bool create);
// Per user under $XDG_STATE_HOME (company, subfolder, "Log"); all users: the
// settings folder followed by "Log".
int GetLogFolder(std::string& out, bool allUsers, bool create);
// The per-user settings folder and the OEM DVR executable name with ".ini" for
// its extension.
int GetIniFilePath(std::string& out, bool create);
// commonFiles: $RV_COMMON_FILES_DIR or /usr/lib, then the OEM short company
// name. Otherwise the "Path" value of the TV application's App Paths entry.
int GetProgramFolder(std::string& out, bool commonFiles);
// The user's folders from user-dirs.dirs. Documents falls back to the home
// folder; pictures and videos are created when named but missing, then fall
// back to documents, then to the executable's folder.
int GetDocumentsFolder(std::string& out);
int GetPicturesFolder(std::string& out);
// The same when the documents folder was just asked for: `documents` is what
// GetDocumentsFolder gave ("" when it failed), so it is not asked again.
int GetPicturesFolder(std::string& out, const std::string& documents);
int GetVideosFolder(std::string& out);

// Proxy text: [user ":" password "@"] a "." b "." c "." d [":" port], the address
// as a * 2^24 + b * 2^16 + c * 2^8 + d. Capacities count UTF-16 units with the
// terminating zero; a part that does not fit fails the call.
bool RV_StringToProxy(const char16_t* text, std::uint32_t* outAddress, std::int32_t* outPort,
                      char16_t* userBuffer, std::size_t userCapacity, char16_t* passwordBuffer,
                      std::size_t passwordCapacity);
bool RV_StringToProxy(const char* text, std::uint32_t* outAddress, std::int32_t* outPort, std::string* user,
                      std::size_t userCapacity, std::string* password, std::size_t passwordCapacity);
// True when something was written; the text is cut to the capacity.
bool RV_ProxyToString(std::uint32_t address, std::int32_t port, const char16_t* user, const char16_t* password,
                      char16_t* buffer, std::size_t capacity);
std::string RV_ProxyToString(std::uint32_t address, std::int32_t port, std::string_view user,
                             std::string_view password);

struct RV_SYSTEM_PROXY {
  std::int32_t bFound;                       // 1 = a proxy was found
  char16_t szHost[RV_PROXY_HOST_CAPACITY];   // "not found", "a.b.c.d" or a host name
  std::int32_t iPort;
};

// The http proxy of the desktop's Internet settings. Returns 1 (0 only for a
// null record); a missing or unusable value leaves "not found".
int GetSystemProxy(RV_SYSTEM_PROXY* out);
