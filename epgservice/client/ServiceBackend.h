// How the client library reaches the service: embedded (the engine in this
// process) or over the network. Both answer the operations of ServiceApi.
#pragma once

#include "epgservice/ServiceApi.h"

#include <cstdint>
#include <memory>
#include <string>

namespace epgservice {

// The connection part of the caller's LUMO_SETTINGS.
struct ConnectionSettings {
  bool proxyEnabled = false;
  std::string proxy;  // "[user:password@]a.b.c.d[:port]" or "host:port"; may be empty
};

class ServiceBackend : public ServiceApi {
public:
  // The connection of the last settings block the caller passed; later calls use it.
  virtual void SetConnection(const ConnectionSettings& connection) { (void)connection; }
};

// The embedded way, on the store and data folder of the environment (EngineConfig.h).
std::uint32_t CreateEmbeddedBackend(std::unique_ptr<ServiceBackend>& out);
// The network way, from libRedIviRe_net.so beside this library; a module that is
// missing or unusable gives RVEPG_ERR_NO_CONNECTION and a trace line.
std::uint32_t LoadNetworkBackend(std::unique_ptr<ServiceBackend>& out);
// Network when LUMO_SERVICE_URL is set, else embedded.
std::uint32_t CreateBackend(std::unique_ptr<ServiceBackend>& out);
// The folder of the loaded libRedIviRe (its data lives in "service" beside it).
std::string LibraryFolder();

} // namespace epgservice
