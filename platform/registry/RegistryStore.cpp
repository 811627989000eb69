/*
 * Answers read-only queries by asking the live providers first and reading the root's hive file
 * otherwise. HiveFile picks the path from RV_REGISTRY_DIR or from the user and machine folders.
 * LoadHive reads and parses the whole file. QueryValue and KeyExists normalise the key path before
 * the lookup. Nothing is cached, so each query reopens and reparses the file.
 */
#include "platform/registry/RegistryStore.h"

#include "platform/folders/Folders.h"
#include "platform/folders/Vendor.h"
#include "platform/registry/Providers.h"
#include "platform/registry/RegistryFile.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::registry {
namespace {

const char* HiveName(Root root) {
  switch (root) {
    case Root::ClassesRoot: return "HKEY_CLASSES_ROOT";
    case Root::CurrentUser: return "HKEY_CURRENT_USER";
    case Root::LocalMachine: return "HKEY_LOCAL_MACHINE";
  }
  // Reached only for a value outside the three enumerators, which falls back to the current user's
  // hive name.
  return "HKEY_CURRENT_USER";
}

HiveData LoadHive(Root root) {
  std::ifstream in(HiveFile(root), std::ios::binary);
  // A missing or unreadable file gives an empty hive, so queries find nothing instead of failing.
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return ParseHiveText(text.str());
}

} // namespace

std::string HiveFile(Root root) {
  const std::string file = std::string(HiveName(root)) + ".reg";
  const char* dir = std::getenv("RV_REGISTRY_DIR");
  if (dir != nullptr && dir[0] != '\0') return std::string(dir) + "/" + file;
  const std::string vendor(kVendorFolder);
  if (root == Root::CurrentUser) return folders::ConfigHome() + "/" + vendor + "/registry/" + file;
  return "/etc/" + vendor + "/registry/" + file;
}

std::optional<Value> QueryValue(Root root, std::string_view keyPath, std::string_view valueName) {
  const std::string key = NormaliseKeyPath(keyPath);
  bool owned = false;
  std::optional<Value> provided = ProvidedValue(root, key, valueName, owned);
  // A provider that owns the value decides even when it answers nullopt, and the file is then not
  // read at all.
  if (owned) return provided;
  HiveData hive = LoadHive(root);
  const auto k = hive.keys.find(key);
  if (k == hive.keys.end()) return std::nullopt;
  const auto v = k->second.find(std::string(valueName));
  if (v == k->second.end()) return std::nullopt;
  return v->second;
}

bool KeyExists(Root root, std::string_view keyPath) {
  const std::string key = NormaliseKeyPath(keyPath);
  if (IsProvidedKey(root, key)) return true;
  HiveData hive = LoadHive(root);
  return hive.keys.count(key) != 0;
}

} // namespace platform::registry
