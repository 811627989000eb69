// Any header values, as a client may send them: the rules decide without
// failing, never take a request framed two ways or one for another host or
// site, and log text of any bytes is printable ASCII only.
#include "server/LogText.h"
#include "server/RequestRules.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace serviced;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t present = data[0];  // which of the optional headers are there
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> fields;
  for (std::size_t start = 0; fields.size() < 7;) {
    const std::size_t end = rest.find('\n', start);
    fields.push_back(rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  fields.resize(7);

  RequestHeaders headers;
  headers.method = fields[0];
  headers.version = fields[1];
  std::optional<std::string_view>* optional[] = {&headers.host, &headers.origin, &headers.contentType,
                                                 &headers.contentLength, &headers.transferEncoding};
  for (int i = 0; i < 5; ++i) {
    if (present & (1u << i)) *optional[i] = fields[2 + static_cast<std::size_t>(i)];
  }
  headers.headerCount = present >> 5;
  RequestPolicy policy;
  policy.ownHosts = {"127.0.0.1", "localhost", "::1"};
  policy.port = 8470;
  policy.maxHeaders = 4;
  policy.maxBodyBytes = 100;

  if (!CheckRequest(headers, policy)) {
    if (headers.contentLength && headers.transferEncoding) std::abort();
    if (headers.origin) std::abort();
    if (headers.headerCount > policy.maxHeaders) std::abort();
    if (!headers.host && headers.version != "HTTP/1.0") std::abort();
    if (headers.host) {
      // Taken, the host part names this server.
      std::string_view name = *headers.host;
      while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
      while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
      if (name.empty()) std::abort();
      name = name.front() == '[' ? name.substr(1, name.find(']') - 1) : name.substr(0, name.find(':'));
      std::string lower(name);
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      bool own = false;
      for (const std::string& host : policy.ownHosts) own = own || host == lower;
      if (!own) std::abort();
    }
  }

  const std::string shown = LogText(rest, 64);
  for (const char c : shown) {
    if (c < 0x20 || c > 0x7E) std::abort();
  }
  if (shown.size() > 64 * 4 + 3) std::abort();
  return 0;
}
