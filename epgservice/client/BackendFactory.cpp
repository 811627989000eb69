#include "epgservice/RedIviRe.h"
#include "epgservice/client/ServiceBackend.h"
#include "epgservice/network/NetworkBackend.h"

#include <cstdlib>

namespace epgservice {

std::uint32_t CreateBackend(std::unique_ptr<ServiceBackend>& out) {
  const char* url = std::getenv("LUMO_SERVICE_URL");
  if (url && *url) {
    NetworkConfig config;
    const std::uint32_t code = NetworkConfigFromEnvironment(config);
    return code == RVEPG_OK ? CreateNetworkBackend(config, out) : code;
  }
  return CreateEmbeddedBackend(out);
}

} // namespace epgservice
