// Read access to one registry key: each read opens the key, reads one value and
// closes it again, so a read always sees the current store.
#pragma once

#include "platform/registry/RegistryStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CRVRegistry {
public:
  // Software\<vendor>\<base name of the running executable>, current user.
  CRVRegistry();
  CRVRegistry(platform::registry::Root root, const std::string& keyPath, bool currentUserHive = false);

  // The key path is kept to 259 characters.
  void SetKey(platform::registry::Root root, const std::string& keyPath);
  void SetCurrentUserHive(bool currentUserHive) { m_bCurrentUser = currentUserHive; }
  const std::string& GetKeyPath() const { return m_strKeyPath; }

  // 1 on success; 0 on any failure (missing key or value, wrong type, buffer too
  // small), and then the output is left as it was.
  int ReadDword(const char* valueName, std::uint32_t* out) const;
  int ReadString(const char* valueName, char16_t* buffer, std::size_t capacity) const;
  // capacity in characters, as for the buffer form.
  int ReadString(const char* valueName, std::string& out, std::size_t capacity) const;

private:
  platform::registry::Root EffectiveRoot() const;

  std::string m_strKeyPath;
  platform::registry::Root m_hRootKey = platform::registry::Root::CurrentUser;
  // Reads the current user's hive explicitly (a service acting for the user).
  bool m_bCurrentUser = false;
};
