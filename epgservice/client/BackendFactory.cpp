#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceTrace.h"
#include "epgservice/client/ServiceBackend.h"

#include <cstdlib>

namespace epgservice {

std::uint32_t CreateBackend(std::unique_ptr<ServiceBackend>& out) {
  const char* url = std::getenv("LUMO_SERVICE_URL");
  if (url && *url) {
    TracePrint(2, kServiceTraceContext,
               "CreateBackend() - LUMO_SERVICE_URL is set, but this build has no network way\n");
    return RVEPG_ERR_NO_CONNECTION;
  }
  return CreateEmbeddedBackend(out);
}

} // namespace epgservice
