// Which requests the server takes before it reads their body: what a browser
// page on another site or a request smuggled through a proxy would send is
// refused here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace serviced {

// The headers the rules look at; absent ones are nullopt.
struct RequestHeaders {
  std::string_view method;
  std::string_view version;  // "HTTP/1.1"
  std::optional<std::string_view> host;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> contentType;
  std::optional<std::string_view> contentLength;
  std::optional<std::string_view> transferEncoding;
  unsigned headerCount = 0;
  bool repeated = false;  // Host, Content-Length or Transfer-Encoding more than once
  // The address the client reached: serving on every interface, it names this server too.
  std::string_view localAddress;
};

struct RequestPolicy {
  std::vector<std::string> ownHosts;        // the server's own names and addresses, without port
  int port = 0;                             // the port the server listens on
  std::vector<std::string> allowedHosts;    // further Host values (with or without port); "*" = any
  std::vector<std::string> allowedOrigins;  // "*" = any
  unsigned maxHeaders = 64;
  std::size_t maxBodyBytes = 65536;
};

struct Refusal {
  int status;
  const char* reason;
};

// nullopt when the request may go on to its body.
std::optional<Refusal> CheckRequest(const RequestHeaders& headers, const RequestPolicy& policy);

} // namespace serviced
