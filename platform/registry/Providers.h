// The live values the store adds to its files (internal).
#pragma once

#include "platform/registry/RegistryStore.h"

#include <optional>
#include <string_view>

namespace platform::registry {

// The clock of the first processor in MHz from the text of /proc/cpuinfo; 0 when
// the text does not say.
std::uint32_t CpuMhzFromCpuInfo(std::string_view cpuinfo);

// Whether a provider fills the key (its other values may still come from files).
bool IsProvidedKey(Root root, std::string_view normalisedKey);
// The provider's answer for a value. owned is set when a provider answers for
// that value, so that a file never overrides it, not even when it has no value.
std::optional<Value> ProvidedValue(Root root, std::string_view normalisedKey, std::string_view valueName,
                                   bool& owned);

} // namespace platform::registry
