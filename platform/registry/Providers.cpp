/*
 * Supplies registry values that are computed from the running Linux system rather than stored.
 * Proxy settings under the current user's Internet Settings key come from the proxy environment
 * variables, and the first processor's clock comes from /proc/cpuinfo or cpufreq. IsProvidedKey
 * names the keys handled here. ProvidedValue sets owned when its answer stands for that value, so
 * a caller can tell a provided absence from a value left to other sources.
 */
#include "platform/registry/Providers.h"

#include "support/text/Text.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::registry {
namespace {

constexpr std::string_view kInternetSettings = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr std::string_view kProcessor0 = "Hardware\\Description\\System\\CentralProcessor\\0";

// A missing or unreadable file gives an empty string.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// "[scheme://][user[:password]@]host[:port][/path]" -> "host:port". Without a
// port the proxy's default port applies: 443 for an https proxy, else 1080.
std::string HostAndPort(std::string_view url) {
  std::string_view scheme;
  if (const std::size_t sep = url.find("://"); sep != std::string_view::npos) {
    scheme = url.substr(0, sep);
    url.remove_prefix(sep + 3);
  }
  url = url.substr(0, url.find_first_of("/?#"));
  if (const std::size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  std::string_view host = url;
  std::string_view port;
  // A bracketed IPv6 literal keeps its brackets and may only be followed by ":port": "[::1]:3128"
  // gives host "[::1]" and port "3128".
  if (!url.empty() && url.front() == '[') {
    const std::size_t close = url.find(']');
    if (close == std::string_view::npos) return {};
    host = url.substr(0, close + 1);
    std::string_view rest = url.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return {};
      port = rest.substr(1);
    }
  } else if (const std::size_t colon = url.rfind(':'); colon != std::string_view::npos) {
    host = url.substr(0, colon);
    port = url.substr(colon + 1);
  }
  // Blanks, ';' and '=' are refused because the results are joined into a "scheme=host:port;..."
  // list that uses these as separators.
  if (host.empty() || host.find_first_of(" \t;=") != std::string_view::npos) return {};
  // An empty port passes this check and takes the default, so "proxy:" gives "proxy:1080".
  if (port.find_first_not_of("0123456789") != std::string_view::npos) return {};
  std::string result(host);
  result += ':';
  if (!port.empty()) result += port;
  else result += textutil::EqualsNoCase(scheme, "https") ? "443" : "1080";
  return result;
}

} // namespace

std::string ProxyServerFromEnvironment() {
  // The names and their order as curl reads them: the upper-case form of
  // http_proxy is never used (any web server's client could set it via CGI).
  struct Scheme { const char* label; const char* lower; const char* upper; };
  static constexpr Scheme kSchemes[] = {
      {"http", "http_proxy", nullptr},
      {"https", "https_proxy", "HTTPS_PROXY"},
      {"ftp", "ftp_proxy", "FTP_PROXY"},
  };
  std::string result;
  for (const Scheme& s : kSchemes) {
    const char* value = NonEmptyEnv(s.lower);
    // The lower-case name wins, and the upper-case one is read only when the lower-case one is
    // unset or empty.
    if (value == nullptr && s.upper != nullptr) value = NonEmptyEnv(s.upper);
    if (value == nullptr) continue;
    const std::string hostPort = HostAndPort(value);
    if (hostPort.empty()) continue;
    if (!result.empty()) result += ';';
    result += s.label;
    result += '=';
    result += hostPort;
  }
  return result;
}

std::uint32_t CpuMhzFromCpuInfo(std::string_view cpuinfo) {
  while (!cpuinfo.empty()) {
    const std::size_t eol = cpuinfo.find('\n');
    std::string_view line = cpuinfo.substr(0, eol);
    // A last line without a newline gives npos, and the whole rest is consumed.
    cpuinfo.remove_prefix(eol == std::string_view::npos ? cpuinfo.size() : eol + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    if (name != "cpu MHz") continue;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::uint64_t mhz = 0;
    std::size_t i = 0;
    // The 64-bit accumulator stops taking digits once it reaches the 32-bit limit, so it cannot
    // overflow; a larger result is refused below.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9' && mhz < 0xFFFFFFFFu; ++i)
      mhz = mhz * 10 + static_cast<std::uint64_t>(value[i] - '0');
    // The first "cpu MHz" line decides: no digits or too large a number returns 0 without looking
    // at later lines.
    if (i == 0 || mhz > 0xFFFFFFFFu) return 0;
    // Rounded to whole MHz.
    if (i + 1 < value.size() && value[i] == '.' && value[i + 1] >= '5' && value[i + 1] <= '9') ++mhz;
    return static_cast<std::uint32_t>(mhz);
  }
  return 0;
}

bool IsProvidedKey(Root root, std::string_view key) {
  return (root == Root::CurrentUser && textutil::EqualsNoCase(key, kInternetSettings)) ||
         (root == Root::LocalMachine && textutil::EqualsNoCase(key, kProcessor0));
}

std::optional<Value> ProvidedValue(Root root, std::string_view key, std::string_view valueName, bool& owned) {
  owned = false;
  if (root == Root::CurrentUser && textutil::EqualsNoCase(key, kInternetSettings)) {
    const bool enable = textutil::EqualsNoCase(valueName, "ProxyEnable");
    owned = enable || textutil::EqualsNoCase(valueName, "ProxyServer");
    if (!owned) return std::nullopt;
    const std::string server = ProxyServerFromEnvironment();
    if (enable) {
      Value v;
      v.type = ValueType::Dword;
      // ProxyEnable is 1 exactly when at least one variable gave a usable proxy.
      v.dword = server.empty() ? 0 : 1;
      return v;
    }
    if (!server.empty()) {
      Value v;
      v.type = ValueType::String;
      v.text = server;
      return v;
    }
    // With no proxy, ProxyServer is owned but absent.
    return std::nullopt;
  }
  if (root == Root::LocalMachine && textutil::EqualsNoCase(key, kProcessor0) &&
      textutil::EqualsNoCase(valueName, "~MHz")) {
    std::uint32_t mhz = CpuMhzFromCpuInfo(ReadFile("/proc/cpuinfo"));
    if (mhz == 0) {
      // Processors whose cpuinfo has no clock line: the highest cpufreq step.
      const std::string khz = ReadFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
      // The file holds kHz, so 3600000 gives 3600; a missing file parses as 0.
      mhz = static_cast<std::uint32_t>(std::strtoul(khz.c_str(), nullptr, 10) / 1000);
    }
    if (mhz == 0) return std::nullopt;  // a hive file may still know it
    owned = true;
    Value v;
    v.type = ValueType::Dword;
    v.dword = mhz;
    return v;
  }
  return std::nullopt;
}

} // namespace platform::registry
