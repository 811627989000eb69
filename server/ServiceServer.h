// lumo-serviced's HTTP side: the operations of a ServiceApi as POST /v1/<operation>
// with JSON bodies, bounded in connections, size and time, with JSON error answers.
// One thread polls every connection; the service's work runs on a pool of workers
// while its connection waits suspended, so slow clients and password hashes hold
// up nobody else.
#pragma once

#include "epgservice/ServiceApi.h"
#include "epgservice/wire/WireProtocol.h"
#include "server/LoginThrottle.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace serviced {

struct ServerLimits {
  std::size_t threads = 16;      // logins and creations worked on at once (4 more workers serve the rest)
  unsigned maxConnections = 512;
  unsigned maxPerAddress = 64;   // 0 = no limit
  unsigned requestSeconds = 10;  // a whole request, from connecting or from the last answer
  unsigned idleSeconds = 10;     // silence on a connection
  unsigned maxHeaders = 64;
  std::size_t maxHeaderBytes = 16 * 1024;  // request line and headers; bounds a connection's memory
  std::size_t maxBodyBytes = epgservice::wire::kMaxRequestBytes;
  std::vector<std::string> allowedHosts;    // Host values besides the server's own; "*" = any
  std::vector<std::string> allowedOrigins;  // none by default: browsers send Origin, the wizard does not
  ThrottleSettings throttle;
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

  // Binds host:port (port 0 = a free port) and starts taking connections. The
  // bound port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when it could not serve at all.
  bool Run();
  // Closes every connection (requests being worked on finish first); any thread.
  void Stop();
  bool IsRunning() const;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

} // namespace serviced
