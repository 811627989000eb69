/*
 * Exported entry that the client's module loader finds by name. It checks the asked interface
 * version, builds the network configuration from the environment, and hands a new backend to the
 * caller through out, who then owns it.
 */
#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceTrace.h"
#include "epgservice/network/NetworkBackend.h"
#include "epgservice/network/NetworkModule.h"

#include <memory>
#include <new>

extern "C" __attribute__((visibility("default"))) std::uint32_t RedIviReNet_CreateBackend(
    std::uint32_t interfaceVersion, epgservice::ServiceBackend** out) {
  using namespace epgservice;
  static_assert(std::is_same_v<decltype(&RedIviReNet_CreateBackend), NetworkModuleEntry>);
  if (!out) return RVEPG_ERR_INTERNAL;
  *out = nullptr;
  // A version mismatch fails with RVEPG_ERR_NO_CONNECTION, like a missing module, and *out stays
  // null on this and every other failure.
  if (interfaceVersion != kNetworkModuleInterface) {
    TracePrint(2, kServiceTraceContext, "RedIviReNet_CreateBackend() - interface %u asked, this module has %u\n",
               interfaceVersion, kNetworkModuleInterface);
    return RVEPG_ERR_NO_CONNECTION;
  }
  try {
    NetworkConfig config;
    std::uint32_t code = NetworkConfigFromEnvironment(config);
    std::unique_ptr<ServiceBackend> backend;
    if (code == RVEPG_OK) code = CreateNetworkBackend(config, backend);
    if (code == RVEPG_OK) *out = backend.release();
    return code;
  } catch (const std::bad_alloc&) {
    TracePrint(2, kServiceTraceContext, "RedIviReNet_CreateBackend() - out of memory\n");
    return RVEPG_ERR_INTERNAL;
  }
}
