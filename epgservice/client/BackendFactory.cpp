/*
 * Picks the network backend when LUMO_SERVICE_URL is set and non-empty, otherwise the in-process
 * embedded one.
 */
#include "epgservice/client/ServiceBackend.h"

#include <cstdlib>

namespace epgservice {

std::uint32_t CreateBackend(std::unique_ptr<ServiceBackend>& out) {
  const char* url = std::getenv("LUMO_SERVICE_URL");
  if (url && *url) return LoadNetworkBackend(out);
  return CreateEmbeddedBackend(out);
}

} // namespace epgservice
