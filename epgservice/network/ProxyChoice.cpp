#include "epgservice/network/ProxyChoice.h"

#include "epgservice/ServiceTrace.h"
#include "settings/ProxyAndFolders.h"
#include "support/text/Text.h"

#include <string_view>

namespace epgservice {
namespace {

constexpr std::size_t kCredentialCapacity = 256;

bool IsHostNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// "name[:port]" or "[v6]:port"; the port, when given, 1 to 65535.
bool HostNameAndPort(std::string_view text, std::string& hostPort) {
  std::string_view host = text;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close < 2) return false;
    if (text.substr(1, close - 1).find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) return false;
    host = text.substr(0, close + 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
  } else {
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
      if (port.empty()) return false;
    }
    if (host.empty() || host.front() == '-' || host.front() == '.') return false;
    for (char c : host) {
      if (!IsHostNameCharacter(c)) return false;
    }
  }
  int number = kDefaultProxyPort;
  if (!port.empty()) {
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) return false;
    number = std::stoi(std::string(port));
    if (number < 1 || number > 65535) return false;
  }
  hostPort = std::string(host) + ":" + std::to_string(number);
  return true;
}

// Splits "[user:password@]host" as the proxy text grammar does: the first ":"
// ends the user, the first "@" the password. False when the credentials part
// has no separator or does not fit.
bool SplitCredentials(std::string_view text, ProxyChoice& choice, std::string_view& host) {
  host = text;
  const std::size_t at = text.find('@');
  if (at == std::string_view::npos) return true;
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon > at) return false;
  choice.user = std::string(text.substr(0, colon));
  choice.password = std::string(text.substr(colon + 1, at - colon - 1));
  host = text.substr(at + 1);
  return choice.user.size() < kCredentialCapacity && choice.password.size() < kCredentialCapacity;
}

// Four decimal fields and an optional port: the address form of the grammar.
bool LooksLikeAddress(std::string_view host) {
  const std::size_t colon = host.find(':');
  const std::string_view address = host.substr(0, colon);
  if (address.find_first_not_of("0123456789.") != std::string_view::npos) return false;
  int dots = 0;
  for (char c : address) dots += c == '.';
  return dots == 3 && (colon == std::string_view::npos ||
                       host.substr(colon + 1).find_first_not_of("0123456789") == std::string_view::npos);
}

bool HasLetter(std::string_view text) {
  for (char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  }
  return false;
}

} // namespace

ProxyDecision ChooseProxy(const ConnectionSettings& connection) {
  ProxyDecision decision;
  if (!connection.proxyEnabled) return decision;
  // The wizard switches the proxy on with an empty text or the empty address
  // when the desktop names none: that is no proxy, not a broken one.
  if (connection.proxy.empty()) return decision;
  ProxyChoice& choice = decision.proxy;
  decision.kind = ProxyDecision::Kind::Proxy;
  std::string_view host;
  if (SplitCredentials(connection.proxy, choice, host)) {
    if (LooksLikeAddress(host)) {
      // The address form is read by the settings' own parser (fields modulo 256).
      std::uint32_t address = 0;
      std::int32_t port = 0;
      const bool read = RV_StringToProxy(connection.proxy.c_str(), &address, &port, &choice.user,
                                         kCredentialCapacity, &choice.password, kCredentialCapacity);
      if (read && address == 0 && choice.user.empty()) return ProxyDecision{};
      if (read && address != 0 && port >= 0 && port <= 65535) {
        choice.hostPort = textutil::Format("%u.%u.%u.%u:%d", address >> 24, (address >> 16) & 0xFF,
                                           (address >> 8) & 0xFF, address & 0xFF,
                                           port == 0 ? kDefaultProxyPort : port);
        return decision;
      }
    } else if (!host.empty() && (host.front() == '[' || HasLetter(host)) && HostNameAndPort(host, choice.hostPort)) {
      return decision;
    }
  }
  // The text itself may hold a password: it stays out of the trace.
  TracePrint(2, kServiceTraceContext, "ChooseProxy() - the proxy is switched on but its setting holds no usable proxy\n");
  return ProxyDecision{ProxyDecision::Kind::Unusable, {}};
}

} // namespace epgservice
