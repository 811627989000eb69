#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceTrace.h"
#include "epgservice/client/ServiceBackend.h"
#include "epgservice/network/NetworkModule.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace epgservice {
namespace {

// The module stays loaded once found: every backend it made runs its code. A
// failed load is tried again on the next call, so a repaired install is picked up.
NetworkModuleEntry LoadNetworkModule() {
  static std::mutex mutex;
  static NetworkModuleEntry entry = nullptr;
  const std::lock_guard<std::mutex> lock(mutex);
  if (entry) return entry;
  const std::string path = LibraryFolder() + "/" + kNetworkModuleFile;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* error = dlerror();
    TracePrint(2, kServiceTraceContext, "CreateBackend() - the network module did not load: %s\n",
               error ? error : path.c_str());
    return nullptr;
  }
  void* symbol = dlsym(handle, kNetworkModuleEntry);
  if (!symbol) {
    TracePrint(2, kServiceTraceContext, "CreateBackend() - %s has no entry %s\n", path.c_str(), kNetworkModuleEntry);
    dlclose(handle);
    return nullptr;
  }
  entry = reinterpret_cast<NetworkModuleEntry>(symbol);
  return entry;
}

} // namespace

std::uint32_t LoadNetworkBackend(std::unique_ptr<ServiceBackend>& out) {
  const NetworkModuleEntry entry = LoadNetworkModule();
  if (!entry) return RVEPG_ERR_NO_CONNECTION;
  ServiceBackend* backend = nullptr;
  const std::uint32_t code = entry(kNetworkModuleInterface, &backend);
  if (code != RVEPG_OK) return code;
  if (!backend) {
    TracePrint(2, kServiceTraceContext, "CreateBackend() - the network module made no backend\n");
    return RVEPG_ERR_NO_CONNECTION;
  }
  out.reset(backend);
  return RVEPG_OK;
}

} // namespace epgservice
