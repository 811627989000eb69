/*
 * Reads single DWORD and string values from one registry key through the platform registry store.
 * The root comes from the current-user flag when it is set, or else from the root given with the
 * key. The key path is cut to capacity when it is set. Each read returns 1 or 0 and leaves the
 * output untouched on failure.
 */
#include "platform/registry/CRVRegistry.h"

#include "platform/folders/Folders.h"
#include "platform/folders/Vendor.h"
#include "support/text/Text.h"

namespace {

constexpr std::size_t kKeyPathCapacity = 260;

// Strips the directory and the last extension: /opt/app/viewer.bin gives viewer, while a leading
// dot as in .hidden is kept because the dot must lie past position 0.
std::string ExecutableBaseName() {
  std::string path = platform::folders::ExecutablePath();
  if (const std::size_t slash = path.rfind('/'); slash != std::string::npos) path.erase(0, slash + 1);
  if (const std::size_t dot = path.rfind('.'); dot != std::string::npos && dot > 0) path.erase(dot);
  return path;
}

} // namespace

CRVRegistry::CRVRegistry() {
  SetKey(platform::registry::Root::CurrentUser,
         "Software\\" + std::string(platform::kVendorKey) + "\\" + ExecutableBaseName());
}

CRVRegistry::CRVRegistry(platform::registry::Root root, const std::string& keyPath, bool currentUserHive)
    : m_bCurrentUser(currentUserHive) {
  SetKey(root, keyPath);
}

void CRVRegistry::SetKey(platform::registry::Root root, const std::string& keyPath) {
  m_hRootKey = root;
  m_strKeyPath = textutil::TruncateToCapacity(keyPath, kKeyPathCapacity);
}

platform::registry::Root CRVRegistry::EffectiveRoot() const {
  // The explicit user hive and the current user's root are the same files here.
  return m_bCurrentUser ? platform::registry::Root::CurrentUser : m_hRootKey;
}

int CRVRegistry::ReadDword(const char* valueName, std::uint32_t* out) const {
  if (out == nullptr) return 0;
  // A null value name is queried as an empty name.
  const auto value = platform::registry::QueryValue(EffectiveRoot(), m_strKeyPath, valueName ? valueName : "");
  if (!value || value->type != platform::registry::ValueType::Dword) return 0;
  *out = value->dword;
  return 1;
}

int CRVRegistry::ReadString(const char* valueName, std::string& out, std::size_t capacity) const {
  const auto value = platform::registry::QueryValue(EffectiveRoot(), m_strKeyPath, valueName ? valueName : "");
  if (!value || value->type != platform::registry::ValueType::String) return 0;
  // Too small a buffer is a failure, not a cut: a cut path or proxy would be wrong.
  if (textutil::Utf16Length(value->text) + 1 > capacity) return 0;
  out = value->text;
  return 1;
}

int CRVRegistry::ReadString(const char* valueName, char16_t* buffer, std::size_t capacity) const {
  if (buffer == nullptr || capacity == 0) return 0;
  std::string text;
  if (!ReadString(valueName, text, capacity)) return 0;
  // The string form has already checked the length against capacity, so the text and its
  // terminator fit in the buffer.
  textutil::CopyBounded(buffer, capacity, text);
  return 1;
}
