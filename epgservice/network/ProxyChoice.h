// Which proxy a call goes through, from the connection part of LUMO_SETTINGS.
#pragma once

#include "epgservice/client/ServiceBackend.h"

#include <optional>
#include <string>

namespace epgservice {

struct ProxyChoice {
  std::string hostPort;  // "10.0.0.1:3128", "proxy.example:8080", "[::1]:3128"
  std::string user;      // empty = no credentials
  std::string password;
};

// An address without a port is taken on port 80, as the desktop's Internet
// settings do.
constexpr int kDefaultProxyPort = 80;

// The proxy to use, or none: when the proxy is switched off, or its text holds
// no usable proxy (then with a trace line, and calls go direct). The text is
// "[user:password@]a.b.c.d[:port]"; a host name in place of the address is
// taken too, as the desktop's proxy may name one.
std::optional<ProxyChoice> ChooseProxy(const ConnectionSettings& connection);

} // namespace epgservice
