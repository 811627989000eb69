// The contract between libRedIviRe and libRedIviRe_net.so, the module that holds
// the network way. The library loads the module from its own folder only when the
// network way is asked for, so the embedded way never loads the HTTP client.
#pragma once

#include "epgservice/client/ServiceBackend.h"

#include <cstdint>

namespace epgservice {

inline constexpr const char* kNetworkModuleFile = "libRedIviRe_net.so";
inline constexpr const char* kNetworkModuleEntry = "RedIviReNet_CreateBackend";
// Raised whenever ServiceBackend or the entry's meaning changes: a module of
// another build is refused instead of called with the wrong layout.
inline constexpr std::uint32_t kNetworkModuleInterface = 1;

// Makes the network backend from the environment (NetworkConfigFromEnvironment).
// RVEPG_OK with *out owned by the caller, or the code of what failed.
using NetworkModuleEntry = std::uint32_t (*)(std::uint32_t interfaceVersion, ServiceBackend** out);

} // namespace epgservice
