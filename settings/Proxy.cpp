/*
 * Converts proxy text to and from a packed IPv4 address, a port and optional credentials, and
 * reads the desktop's http proxy from the registry's Internet Settings. RV_StringToProxy splits
 * off "user:password@", then the port after the next colon, then needs three dots and packs the
 * four numbers; the UTF-8 form converts its input and delegates to the UTF-16 one. GetSystemProxy
 * resets the record to "not found", reads ProxyEnable and ProxyServer, and hands the server text
 * to ParseProxyServerValue, which tries a dotted quad first and a host name second. Numbers are
 * parsed by hand so that overflow saturates instead of wrapping.
 */
#include "settings/ProxyAndFolders.h"
#include "settings/ProxyServerValue.h"

#include "platform/registry/CRVRegistry.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"

#include <climits>
#include <vector>

namespace {

constexpr const char* kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// Decimal number at the start of s as the C runtime reads it: blanks, a sign,
// digits up to the first other character; no digits = 0; saturates on overflow.
std::int32_t ToInt(std::u16string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  std::int64_t value = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    value = value * 10 + (s[i] - u'0');
    // Stopping once the value passes INT_MAX + 1 keeps the 64-bit sum from overflowing on long
    // digit runs, while "-2147483648" still reaches exactly INT_MIN.
    if (value > std::int64_t(INT_MAX) + 1) break;
  }
  if (negative) value = -value;
  // For example, "99999999999" stops above INT_MAX + 1 and returns INT_MAX, and its negative
  // returns INT_MIN.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<std::int32_t>(value);
}

// Copies and zero-terminates only when the part and its terminator fit, so a part of exactly
// capacity units fails; on failure the buffer is untouched.
bool CopyPart(std::u16string_view part, char16_t* buffer, std::size_t capacity) {
  if (part.size() >= capacity) return false;
  part.copy(buffer, part.size());
  buffer[part.size()] = u'\0';
  return true;
}

// A zero capacity leaves the buffer alone, since not even the terminator would fit.
void SetEmpty(char16_t* buffer, std::size_t capacity) {
  if (capacity > 0) buffer[0] = u'\0';
}

// Letters, digits, "-", "." and "_" are the only characters accepted in a host name without
// brackets.
bool IsHostNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_';
}

// Reads "%d.%d.%d.%d:%d" as scanf would (without its overflow hazard) and
// returns the number of fields matched.
int ScanDottedQuad(std::string_view text, int (&fields)[4], int& port) {
  std::size_t i = 0;
  auto scanInt = [&](int& out) {
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    std::size_t start = i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      if (value <= INT_MAX) value = value * 10 + (text[i] - '0');
    if (i == digits) {
      // No digits means no match; the position goes back to just after the blanks.
      i = start;
      return false;
    }
    if (negative) value = -value;
    out = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
    return true;
  };
  int matched = 0;
  for (int k = 0; k < 4; ++k) {
    if (k > 0) {
      if (i >= text.size() || text[i] != '.') return matched;
      ++i;
    }
    if (!scanInt(fields[k])) return matched;
    ++matched;
  }
  if (i >= text.size() || text[i] != ':') return matched;
  ++i;
  return scanInt(port) ? matched + 1 : matched;
}

// "host[:port]" or "[v6]:port" as the desktop may name its proxy.
bool ParseHostAndPort(const std::string& value, std::string& host, std::int32_t& port) {
  std::string_view rest(value);
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    // A missing "]" and "[]" are refused; at least one character must lie between the brackets,
    // and only hex digits, ":" and "." may.
    if (close == std::string_view::npos || close < 2) return false;
    if (rest.substr(1, close - 1).find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos)
      return false;
    // The brackets stay part of the host text.
    host = std::string(rest.substr(0, close + 1));
    rest.remove_prefix(close + 1);
  } else {
    const std::size_t colon = rest.find(':');
    host = std::string(rest.substr(0, colon));
    if (host.empty()) return false;
    for (char c : host)
      if (!IsHostNameChar(c)) return false;
    // rest keeps the ":port" part, or becomes empty when there is no colon.
    rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon);
  }
  port = 0;
  // The host must leave room for a terminator within the szHost capacity.
  if (rest.empty()) return host.size() < RV_PROXY_HOST_CAPACITY;
  // A port is ":" and one to five characters, each checked below to be a digit: ":8080" passes,
  // ":" and ":123456" fail on length, ":70000" fails the range check.
  if (rest.front() != ':' || rest.size() < 2 || rest.size() > 6) return false;
  long number = 0;
  for (char c : rest.substr(1)) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > 65535) return false;
  port = static_cast<std::int32_t>(number);
  return host.size() < RV_PROXY_HOST_CAPACITY;
}

} // namespace

bool RV_StringToProxy(const char16_t* text, std::uint32_t* outAddress, std::int32_t* outPort,
                      char16_t* userBuffer, std::size_t userCapacity, char16_t* passwordBuffer,
                      std::size_t passwordCapacity) {
  if (text == nullptr || userBuffer == nullptr || passwordBuffer == nullptr || outAddress == nullptr ||
      outPort == nullptr) {
    TracePrint(2, RVDEBUG_CTX_OEM, "RV_StringToProxy() invalid pointer to string\n");
    return false;
  }
  const std::u16string_view whole(text);
  if (whole.empty()) {
    TracePrint(5, RVDEBUG_CTX_OEM, "RV_StringToProxy() empty proxy string\n");
    return false;
  }

  std::size_t hostStart = 0;
  const std::size_t at = whole.find(u'@');
  if (at != std::u16string_view::npos) {
    // The first ':' of the whole text ends the user, so a user name cannot hold ':', while the
    // password runs to the first '@' and may hold ':' but not '@'.
    const std::size_t colon = whole.find(u':');
    if (colon == std::u16string_view::npos || colon > at) {
      TracePrint(2, RVDEBUG_CTX_OEM, "RV_StringToProxy() no separator between user and password\n");
      return false;
    }
    if (!CopyPart(whole.substr(0, colon), userBuffer, userCapacity)) {
      TracePrint(2, RVDEBUG_CTX_OEM, "RV_StringToProxy() user buffer too small\n");
      return false;
    }
    if (!CopyPart(whole.substr(colon + 1, at - colon - 1), passwordBuffer, passwordCapacity)) {
      TracePrint(2, RVDEBUG_CTX_OEM, "RV_StringToProxy() password buffer too small\n");
      return false;
    }
    hostStart = at + 1;
  } else {
    SetEmpty(userBuffer, userCapacity);
    SetEmpty(passwordBuffer, passwordCapacity);
  }

  std::u16string_view address = whole.substr(hostStart);
  const std::size_t portColon = address.find(u':');
  if (portColon != std::u16string_view::npos) {
    *outPort = ToInt(address.substr(portColon + 1));
    address = address.substr(0, portColon);
  } else {
    *outPort = 0;
  }

  std::size_t dots[3];
  std::size_t from = 0;
  for (int i = 0; i < 3; ++i) {
    dots[i] = address.find(u'.', from);
    if (dots[i] == std::u16string_view::npos) {
      // The first missing dot is reported under every context.
      // The password never reaches the log: it is shown as "***".
      std::u16string shown(whole);
      if (hostStart > 0) {
        const std::size_t colon = whole.find(u':');
        shown = std::u16string(whole.substr(0, colon + 1)) + u"***" + std::u16string(whole.substr(hostStart - 1));
      }
      TracePrint(2, i == 0 ? RVDEBUG_CTX_ALL : RVDEBUG_CTX_OEM, "RV_StringToProxy() invalid IP adress (%s)\n",
                 textutil::Utf16ToUtf8(shown).c_str());
      return false;
    }
    from = dots[i] + 1;
  }
  const std::uint32_t a = static_cast<std::uint8_t>(ToInt(address));
  const std::uint32_t b = static_cast<std::uint8_t>(ToInt(address.substr(dots[0] + 1)));
  const std::uint32_t c = static_cast<std::uint8_t>(ToInt(address.substr(dots[1] + 1)));
  const std::uint32_t d = static_cast<std::uint8_t>(ToInt(address.substr(dots[2] + 1)));
  *outAddress = (a << 24) | (b << 16) | (c << 8) | d;
  return true;
}

bool RV_StringToProxy(const char* text, std::uint32_t* outAddress, std::int32_t* outPort, std::string* user,
                      std::size_t userCapacity, std::string* password, std::size_t passwordCapacity) {
  if (text == nullptr || user == nullptr || password == nullptr) {
    TracePrint(2, RVDEBUG_CTX_OEM, "RV_StringToProxy() invalid pointer to string\n");
    return false;
  }
  // The buffers start with what the caller holds, so that a failure leaves the
  // outputs as far as they were filled, as the UTF-16 form does.
  std::vector<char16_t> userBuffer(userCapacity + 1, u'\0');
  std::vector<char16_t> passwordBuffer(passwordCapacity + 1, u'\0');
  textutil::CopyBounded(userBuffer.data(), userBuffer.size(), *user);
  textutil::CopyBounded(passwordBuffer.data(), passwordBuffer.size(), *password);
  const std::u16string wide = textutil::Utf8ToUtf16(text);
  // The UTF-16 form gets the caller's capacities rather than the buffer sizes, so the same parts
  // fail as in a direct call, and the results are read back whatever ok is.
  const bool ok = RV_StringToProxy(wide.c_str(), outAddress, outPort, userBuffer.data(), userCapacity,
                                   passwordBuffer.data(), passwordCapacity);
  *user = textutil::Utf16ToUtf8(userBuffer.data());
  *password = textutil::Utf16ToUtf8(passwordBuffer.data());
  return ok;
}

std::string RV_ProxyToString(std::uint32_t address, std::int32_t port, std::string_view user,
                             std::string_view password) {
  std::string credentials;
  if (!user.empty() && !password.empty()) {
    credentials = textutil::Format("%.*s:%.*s@", static_cast<int>(user.size()), user.data(),
                                   static_cast<int>(password.size()), password.data());
  }
  const std::string host = textutil::Format("%d.%d.%d.%d", int((address >> 24) & 0xFF), int((address >> 16) & 0xFF),
                                            int((address >> 8) & 0xFF), int(address & 0xFF));
  const std::string portPart = port != 0 ? textutil::Format(":%d", port) : std::string();
  return textutil::Format("%s%s%s", credentials.c_str(), host.c_str(), portPart.c_str());
}

bool RV_ProxyToString(std::uint32_t address, std::int32_t port, const char16_t* user, const char16_t* password,
                      char16_t* buffer, std::size_t capacity) {
  // A null or zero-sized buffer fails before formatting; a null user or password counts as empty.
  if (buffer == nullptr || capacity == 0) return false;
  const std::string text = RV_ProxyToString(address, port, textutil::Utf16ToUtf8(user ? user : u""),
                                            textutil::Utf16ToUtf8(password ? password : u""));
  return textutil::CopyBounded(buffer, capacity, text) > 0;
}

// The record is reset to "not found" first, so every early return below leaves it there.
void ParseProxyServerValue(std::string_view server, RV_SYSTEM_PROXY* out) {
  if (out == nullptr) return;
  out->bFound = 0;
  textutil::CopyBounded(out->szHost, RV_PROXY_HOST_CAPACITY, u"not found");
  out->iPort = 0;

  // Without scheme parts the one value serves every scheme.
  std::string http(server), https(server), ftp(server), socks;
  std::size_t start = 0;
  while (start <= server.size()) {
    std::size_t end = server.find(';', start);
    if (end == std::string_view::npos) end = server.size();
    const std::string_view part = server.substr(start, end - start);
    start = end + 1;
    struct Scheme { std::string_view prefix; std::string* value; };
    for (const Scheme& s : {Scheme{"http=", &http}, Scheme{"https=", &https}, Scheme{"ftp=", &ftp},
                            Scheme{"socks=", &socks}}) {
      if (part.substr(0, s.prefix.size()) == s.prefix) *s.value = std::string(part.substr(s.prefix.size()));
    }
  }
  // A value still holding '=' was not replaced by a matching part; with "https=b:2" alone, http
  // keeps the whole text and is cleared here.
  for (std::string* value : {&http, &https, &ftp, &socks}) {
    if (value->find('=') != std::string::npos) value->clear();
  }
  if (http.empty()) return;

  int f[4] = {0, 0, 0, 0};
  int port = 0;
  // Four numbers are enough; without a port, port stays 0.
  if (ScanDottedQuad(http, f, port) >= 4) {
    textutil::CopyBounded(out->szHost, RV_PROXY_HOST_CAPACITY,
                          textutil::Format("%d.%d.%d.%d", f[0], f[1], f[2], f[3]));
    out->iPort = port;
    out->bFound = 1;
    return;
  }
  // The desktop often names its proxy by host name: passed on as text.
  std::string host;
  std::int32_t hostPort = 0;
  // A failure here leaves the "not found" record from the reset above.
  if (!ParseHostAndPort(http, host, hostPort)) return;
  textutil::CopyBounded(out->szHost, RV_PROXY_HOST_CAPACITY, host);
  out->iPort = hostPort;
  out->bFound = 1;
}

int GetSystemProxy(RV_SYSTEM_PROXY* out) {
  if (out == nullptr) return 0;
  // Parsing an empty value resets the record, so each return below reports 1 with at least "not
  // found" in place.
  ParseProxyServerValue("", out);  // "not found"

  CRVRegistry reg(platform::registry::Root::CurrentUser, kInternetSettings);
  std::uint32_t enable = 0;
  // A missing ProxyEnable value counts as disabled.
  if (!reg.ReadDword("ProxyEnable", &enable) || enable == 0) return 1;
  std::string server;
  if (!reg.ReadString("ProxyServer", server, 1024 / sizeof(char16_t))) return 1;
  ParseProxyServerValue(server, out);
  return 1;
}
