/*
 * Decides from headers alone, before any body is read, whether a request goes on. CheckRequest
 * tests the rules in a fixed order and answers with the first Refusal it meets. The order is
 * header count, repeated or conflicting framing, transfer coding, Host, Origin, and then for POST
 * the content type and declared length. Host must name this server on its port or match
 * allowedHosts, and an Origin must be listed in allowedOrigins.
 */
#include "server/RequestRules.h"

#include "support/text/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace serviced {
namespace {

// Strips only spaces and tabs from both ends; other whitespace stays.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An entry "*" matches any value; the other entries are compared with textutil::EqualsNoCase.
bool Listed(const std::vector<std::string>& list, std::string_view value) {
  return std::any_of(list.begin(), list.end(),
                     [value](const std::string& entry) { return entry == "*" || textutil::EqualsNoCase(entry, value); });
}

// "name", "name:port", "[v6]" or "[v6]:port" naming this server.
bool IsOwnHost(std::string_view host, std::string_view localAddress, const RequestPolicy& policy) {
  // "[::1]:8470" gives the name ::1 and the port 8470. An unbracketed "::1" splits at its first
  // colon into an empty name and the port ":1", which does not parse, so it is rejected.
  std::string_view name = host;
  std::string_view port;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return false;
    name = host.substr(1, close - 1);
    const std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
    }
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  // A port must be digits only and equal policy.port, so "host:8080" is rejected when the server
  // listens on 8470.
  if (!port.empty()) {
    int number = -1;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (error != std::errc() || end != port.data() + port.size() || number != policy.port) return false;
  } else if (host.find(':') != std::string_view::npos && host.front() != '[') {
    return false;  // "name:" with nothing after it
  }
  if (name.empty()) return false;
  // Matches the interface address the client connected to, or any of the server's own names.
  return (!localAddress.empty() && textutil::EqualsNoCase(localAddress, name)) ||
         std::any_of(policy.ownHosts.begin(), policy.ownHosts.end(),
                     [name](const std::string& own) { return textutil::EqualsNoCase(own, name); });
}

bool IsJson(std::string_view contentType) {
  // Only the media type before any ';' counts, so "application/json; charset=utf-8" passes.
  std::string_view type = contentType.substr(0, contentType.find(';'));
  return textutil::EqualsNoCase(Trim(type), "application/json");
}

} // namespace

std::optional<Refusal> CheckRequest(const RequestHeaders& headers, const RequestPolicy& policy) {
  if (headers.headerCount > policy.maxHeaders) return Refusal{431, "too many header lines"};
  // A body framed two ways is read one way here and another by a proxy in front.
  if (headers.repeated) return Refusal{400, "Host, Content-Length or Transfer-Encoding repeated"};
  if (headers.contentLength && headers.transferEncoding) {
    return Refusal{400, "Content-Length together with Transfer-Encoding"};
  }
  if (headers.transferEncoding && !textutil::EqualsNoCase(Trim(*headers.transferEncoding), "chunked")) {
    return Refusal{400, "unknown Transfer-Encoding"};
  }
  if (headers.host) {
    const std::string_view host = Trim(*headers.host);
    // allowedHosts is compared against the whole trimmed Host, port included, while the own-host
    // test ignores a matching port.
    if (!IsOwnHost(host, headers.localAddress, policy) && !Listed(policy.allowedHosts, host)) return Refusal{421, "foreign Host"};
  } else if (headers.version != "HTTP/1.0") {
    return Refusal{400, "no Host"};
  }
  // Browsers send Origin on cross-site requests; the wizard never does.
  if (headers.origin && !Listed(policy.allowedOrigins, Trim(*headers.origin))) return Refusal{403, "Origin refused"};
  if (headers.method == "POST") {
    if (!headers.contentType || !IsJson(*headers.contentType)) return Refusal{415, "Content-Type is not application/json"};
    // A chunked POST has no length to check here; its body is limited as it arrives.
    if (headers.contentLength) {
      const std::string_view text = Trim(*headers.contentLength);
      std::uint64_t length = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
      // from_chars on unsigned input rejects a sign, spaces inside or trailing text, and a value
      // too large for 64 bits.
      if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return Refusal{400, "bad Content-Length"};
      }
      if (length > policy.maxBodyBytes) return Refusal{413, "request too large"};
    }
  }
  return std::nullopt;
}

} // namespace serviced
