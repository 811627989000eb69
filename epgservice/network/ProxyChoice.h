// Which proxy a call goes through, from the connection part of LUMO_SETTINGS.
#pragma once

#include "epgservice/client/ServiceBackend.h"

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

// What a call does with the proxy setting.
struct ProxyDecision {
  enum class Kind {
    Direct,    // the proxy is switched off, or its text is empty or the empty address 0.0.0.0
    Proxy,     // through `proxy`
    Unusable,  // switched on, but its text names no usable proxy: the call fails
  };
  Kind kind = Kind::Direct;
  ProxyChoice proxy;
};

// The text is "[user:password@]a.b.c.d[:port]"; a host name in place of the
// address is taken too, as the desktop's proxy may name one. A proxy that is
// switched on is never bypassed: who relies on it for access or privacy is told
// instead of connected directly.
ProxyDecision ChooseProxy(const ConnectionSettings& connection);

} // namespace epgservice
