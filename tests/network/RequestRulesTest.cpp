// The header rules on their own: Host forms the socket tests cannot reach
// (IPv6, a server known by name) and log text escaping.
#include "server/LogText.h"
#include "server/RequestRules.h"

#include <gtest/gtest.h>

using namespace serviced;

namespace {

// The policy knows the server by its own host names and one port. A Host passes when its name
// matches one of them without regard to case, as TV-BOX matches tv-box, and it either names no
// port or names exactly 8470. A Host missing is taken only from an HTTP/1.0 request. A bracket
// left open, an empty or non-numeric port, a longer name that merely starts with an own name, and
// an empty Host are all answered 421.
TEST(RequestRules, HostMustNameThisServer) {
  RequestPolicy policy;
  policy.ownHosts = {"::1", "127.0.0.1", "tv-box"};
  policy.port = 8470;
  struct Case {
    const char* host;  // nullptr = no Host header
    const char* version;
    int status;        // 0 = taken
  };
  const Case cases[] = {
      {"[::1]:8470", "HTTP/1.1", 0},     {"[::1]", "HTTP/1.1", 0},          {"TV-BOX:8470", "HTTP/1.1", 0},
      {"127.0.0.1", "HTTP/1.1", 0},      {nullptr, "HTTP/1.0", 0},          {nullptr, "HTTP/1.1", 400},
      {"[::1]:8471", "HTTP/1.1", 421},   {"[::1", "HTTP/1.1", 421},         {"127.0.0.1:", "HTTP/1.1", 421},
      {"127.0.0.1:84x", "HTTP/1.1", 421}, {"tv-box.evil.example", "HTTP/1.1", 421}, {"", "HTTP/1.1", 421},
  };
  for (const Case& c : cases) {
    RequestHeaders headers;
    headers.method = "GET";
    headers.version = c.version;
    if (c.host) headers.host = c.host;
    const std::optional<Refusal> refusal = CheckRequest(headers, policy);
    // A missing refusal is mapped to 0, so taken and refused cases compare against one status
    // column.
    EXPECT_EQ(c.status, refusal ? refusal->status : 0) << (c.host ? c.host : "(none)") << " " << c.version;
  }
  // A name listed only in allowedHosts is taken as well, without regard to case and here without a
  // port.
  policy.allowedHosts = {"lumo.example"};
  RequestHeaders proxied;
  proxied.method = "GET";
  proxied.version = "HTTP/1.1";
  proxied.host = "LUMO.example";
  // EXPECT_FALSE on the optional means CheckRequest returned no refusal.
  EXPECT_FALSE(CheckRequest(proxied, policy));
}

// Each byte outside printable ASCII, and the backslash itself, becomes \x with two uppercase hex
// digits. Line breaks, NUL, ESC, DEL and the two bytes of a UTF-8 letter therefore never reach the
// log raw.
TEST(LogText, ClientBytesCannotStartALineOrDriveATerminal) {
  const std::pair<std::string, std::string> cases[] = {
      {"/v1/login", "/v1/login"},
      {"a\nb\r\n", "a\\x0Ab\\x0D\\x0A"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"\x1B[2J\x7F", "\\x1B[2J\\x7F"},
      {"back\\x0A", "back\\x5Cx0A"},  // a backslash cannot fake an escape
      {"M\xC3\xBCller", "M\\xC3\\xBCller"},
  };
  for (const auto& [raw, shown] : cases) EXPECT_EQ(shown, LogText(raw)) << shown;
  // The second argument caps the output length: 50 x's are cut to the first 10 and "..." is
  // appended.
  EXPECT_EQ(std::string(10, 'x') + "...", LogText(std::string(50, 'x'), 10));
}

} // namespace
