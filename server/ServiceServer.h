// lumo-serviced's HTTP side: the operations of a ServiceApi as POST /v1/<operation>
// with JSON bodies, bounded in size, time and threads, with JSON error answers.
#pragma once

#include "epgservice/ServiceApi.h"
#include "epgservice/wire/WireProtocol.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace serviced {

struct ServerLimits {
  std::size_t threads = 16;  // connections served at once (a kept-alive one holds its thread)
  std::size_t maxBodyBytes = epgservice::wire::kMaxRequestBytes;
  int ioTimeoutSeconds = 5;  // one read or write on a connection
  // An idle connection is closed after this; a stop waits for idle connections
  // as long, so it is kept short (the wizard's calls are seconds apart anyway).
  int keepAliveSeconds = 2;
};

// One answer of the service: HTTP status and JSON body.
struct HttpAnswer {
  int status = 200;
  std::string body;
};

// Decodes the request, calls the service and encodes its answer: 200 whenever
// the service answered (its code is in the body), 400 for a request that is not
// the operation's JSON object.
HttpAnswer Dispatch(epgservice::ServiceApi& api, epgservice::wire::Operation operation, std::string_view body);

class ServiceServer {
public:
  using Log = std::function<void(const std::string& line)>;

  ServiceServer(epgservice::ServiceApi& api, ServerLimits limits, Log log);
  ~ServiceServer();
  ServiceServer(const ServiceServer&) = delete;
  ServiceServer& operator=(const ServiceServer&) = delete;

  // Binds host:port, port 0 = a free port. The bound port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when it could not serve at all.
  bool Run();
  // Stops accepting, lets the requests in progress finish; any thread.
  void Stop();
  bool IsRunning() const;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

} // namespace serviced
