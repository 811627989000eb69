// A small read-only key store standing in for the registry. Values come from one
// text file per hive, written by installers or tests, plus two live providers:
// the desktop proxy (Internet Settings) and the processor clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::registry {

enum class Root { ClassesRoot, CurrentUser, LocalMachine };

enum class ValueType { String, Dword };

struct Value {
  ValueType type = ValueType::String;
  std::string text;          // String
  std::uint32_t dword = 0;   // Dword
};

// The file a hive is read from: $RV_REGISTRY_DIR/<HIVE>.reg when set; else the
// current user's hive under $XDG_CONFIG_HOME/ruvo/registry and the machine hives
// under /etc/ruvo/registry. <HIVE> is HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or
// HKEY_CLASSES_ROOT.
std::string HiveFile(Root root);

// Key paths use "\" and compare without case. Each call reads the store afresh.
std::optional<Value> QueryValue(Root root, std::string_view keyPath, std::string_view valueName);
bool KeyExists(Root root, std::string_view keyPath);

// The Internet Settings value "ProxyServer" as the environment gives it
// ("http=h:p;https=h:p;ftp=h:p", only the schemes that are set); "" when none is.
std::string ProxyServerFromEnvironment();

} // namespace platform::registry
