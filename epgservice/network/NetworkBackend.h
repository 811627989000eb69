// The network way: the service operations as HTTP/JSON calls to lumo-serviced,
// through the caller's proxy when it has one. One connection per backend, kept
// open between calls; not for use by several threads at once.
#pragma once

#include "epgservice/client/ServiceBackend.h"

#include <cstdint>
#include <memory>
#include <string>

namespace epgservice {

struct NetworkConfig {
  std::string serviceUrl;          // "http://127.0.0.1:8470" (an optional path prefix is kept)
  long connectTimeoutSeconds = 10;
  long timeoutSeconds = 30;        // a whole call, answer included
};

// Settings from the environment:
//   LUMO_SERVICE_URL              the service (http or https); required
//   LUMO_SERVICE_CONNECT_TIMEOUT  seconds to connect (1 to 600, default 10)
//   LUMO_SERVICE_TIMEOUT          seconds for a whole call (1 to 3600, default 30)
// RVEPG_OK, or RVEPG_ERR_NO_CONNECTION (with a trace line) when the URL is not usable.
std::uint32_t NetworkConfigFromEnvironment(NetworkConfig& out);

// RVEPG_OK, RVEPG_ERR_NO_CONNECTION when the URL is not an http(s) URL, or
// RVEPG_ERR_INTERNAL when the HTTP client cannot start.
std::uint32_t CreateNetworkBackend(const NetworkConfig& config, std::unique_ptr<ServiceBackend>& out);

} // namespace epgservice
