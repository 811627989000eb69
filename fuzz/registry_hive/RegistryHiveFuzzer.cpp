// Any bytes as a hive file: parsed without failing; every value it keeps is
// well formed.
#include "platform/registry/RegistryFile.h"
#include "support/text/Text.h"

#include <cstdlib>

using namespace platform::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const HiveData hive = ParseHiveText(std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& [key, values] : hive.keys) {
    if (key.empty() || key.front() == '\\' || key.back() == '\\') std::abort();
    for (const auto& [name, value] : values) {
      if (value.type == ValueType::String && !textutil::IsValidUtf8(value.text)) std::abort();
    }
  }
  return 0;
}
