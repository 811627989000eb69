/*
 * Turns lumo-serviced's argv into ServerOptions. Each option other than --help takes the next
 * argument as its value. Numeric settings are looked up in kNumbers, where each entry gives a
 * range and a function that stores the value in ServerLimits. The host and port come from
 * ParseListen, while --allow-host and --allow-origin add to lists. The parse fills a local
 * ServerOptions and copies it to the caller only after every check passes, including the check on
 * the two login delays.
 */
#include "server/ServerOptions.h"

#include <charconv>
#include <string_view>

namespace serviced {
namespace {

// The whole text must be a decimal number within [min, max], ends included. "12x", " 12", "+12"
// and an empty string all fail, and out keeps its old value.
bool ParseNumber(std::string_view text, long min, long max, long& out) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  out = value;
  return true;
}

// "HOST:PORT" or "[V6]:PORT".
bool ParseListen(std::string_view text, std::string& host, int& port) {
  // Splits at the last colon, so "[::1]:8470" and "::1:8470" both give the host ::1 and the port
  // 8470. ":8470" fails because its host is empty.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = text.substr(0, colon);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  long number = 0;
  // The port may be 0 and at most 65535.
  if (name.empty() || !ParseNumber(text.substr(colon + 1), 0, 65535, number)) return false;
  host = std::string(name);
  port = static_cast<int>(number);
  return true;
}

// The numeric settings: name, range and where the value goes.
struct NumberOption {
  const char* name;
  long min;
  long max;
  void (*store)(ServerLimits&, long);
};

// The lambdas capture nothing, so each converts to the plain function pointer in store. Lookup
// compares names exactly, so a prefix of a name is unknown.
const NumberOption kNumbers[] = {
    {"--threads", 1, 256, [](ServerLimits& l, long v) { l.threads = static_cast<std::size_t>(v); }},
    {"--max-connections", 1, 100000, [](ServerLimits& l, long v) { l.maxConnections = static_cast<unsigned>(v); }},
    {"--max-per-address", 0, 100000, [](ServerLimits& l, long v) { l.maxPerAddress = static_cast<unsigned>(v); }},
    {"--request-seconds", 1, 3600, [](ServerLimits& l, long v) { l.requestSeconds = static_cast<unsigned>(v); }},
    {"--idle-seconds", 1, 3600, [](ServerLimits& l, long v) { l.idleSeconds = static_cast<unsigned>(v); }},
    {"--max-headers", 4, 10000, [](ServerLimits& l, long v) { l.maxHeaders = static_cast<unsigned>(v); }},
    {"--max-header-bytes", 4096, 1 << 24,
     [](ServerLimits& l, long v) { l.maxHeaderBytes = static_cast<std::size_t>(v); }},
    {"--max-body-bytes", 1024, 1 << 26, [](ServerLimits& l, long v) { l.maxBodyBytes = static_cast<std::size_t>(v); }},
    {"--login-free-failures", 0, 1000,
     [](ServerLimits& l, long v) { l.throttle.freeFailures = static_cast<unsigned>(v); }},
    {"--login-refuse-after", 1, 100000,
     [](ServerLimits& l, long v) { l.throttle.accountRefuseAfter = static_cast<unsigned>(v); }},
    {"--address-refuse-after", 1, 1000000,
     [](ServerLimits& l, long v) { l.throttle.addressRefuseAfter = static_cast<unsigned>(v); }},
    {"--login-delay-ms", 0, 60000,
     [](ServerLimits& l, long v) { l.throttle.firstDelay = std::chrono::milliseconds(v); }},
    {"--login-max-delay-ms", 0, 600000,
     [](ServerLimits& l, long v) { l.throttle.maxDelay = std::chrono::milliseconds(v); }},
    {"--lockout-seconds", 1, 7 * 86400,
     [](ServerLimits& l, long v) { l.throttle.lockout = std::chrono::seconds(v); }},
};

} // namespace

// One static string literal; the caller decides where to print it.
const char* ServerUsage() {
  return "usage: lumo-serviced [--listen HOST:PORT] [--store FILE] [--data FOLDER] [SETTINGS...]\n"
         "  --listen   address to serve on (default 127.0.0.1:8470; port 0 = any free port)\n"
         "  --store    account store, SQLite (default LUMO_SERVICE_STORE or $XDG_DATA_HOME/lumo/service.sqlite)\n"
         "  --data     folder with targets.xml, stations.xml and channelguides.xml\n"
         "             (default LUMO_SERVICE_DATA or \"service\" beside the program)\n"
         "Connections and requests:\n"
         "  --threads N              logins and creations worked on at once (1 to 256, default 16)\n"
         "  --max-connections N      open connections in all (default 512)\n"
         "  --max-per-address N      open connections from one client address (default 64, 0 = no limit)\n"
         "  --request-seconds N      time to send a whole request, from connecting or the last answer (default 10)\n"
         "  --idle-seconds N         silence after which a connection is closed (default 10)\n"
         "  --max-headers N          header lines of one request (default 64)\n"
         "  --max-header-bytes N     request line and headers together (default 16384)\n"
         "  --max-body-bytes N       request body, whatever its transfer coding (default 65536)\n"
         "  --allow-host NAME        a Host besides the server's own address; * = any (repeatable)\n"
         "  --allow-origin ORIGIN    an Origin the server answers; * = any (repeatable; default none)\n"
         "Failed logins (per login name and per client address):\n"
         "  --login-free-failures N  failures answered without delay (default 3)\n"
         "  --login-delay-ms N       delay after that, doubling with each failure (default 500)\n"
         "  --login-max-delay-ms N   longest delay (default 8000)\n"
         "  --login-refuse-after N   failures of one login before it is refused (default 10)\n"
         "  --address-refuse-after N failures from one address before it is refused (default 30)\n"
         "  --lockout-seconds N      a refused login or address gets one try again after this (default 900)\n"
         "Prints \"lumo-serviced listening on http://HOST:PORT\" when ready; stops on SIGTERM or SIGINT.\n";
}

bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& out, std::string& error) {
  // Parsing builds a local copy, so out is left as it was on every error return.
  ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    // --help only sets a flag; the rest of the command line is still checked.
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    // Scans the whole table for a match; the option names are distinct, so at most one matches.
    const NumberOption* number = nullptr;
    for (const NumberOption& candidate : kNumbers) {
      if (option == candidate.name) number = &candidate;
    }
    if (!number && option != "--listen" && option != "--store" && option != "--data" && option != "--allow-host" &&
        option != "--allow-origin") {
      error = "unknown option " + std::string(option);
      return false;
    }
    // A missing or empty next argument is an error, so "--store ''" cannot select the default
    // path.
    if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
      error = std::string(option) + " needs a value";
      return false;
    }
    const std::string_view value = argv[++i];
    if (number) {
      long parsed = 0;
      if (!ParseNumber(value, number->min, number->max, parsed)) {
        error = std::string(option) + " wants a number from " + std::to_string(number->min) + " to " +
                std::to_string(number->max);
        return false;
      }
      // A repeated numeric option overwrites the earlier value. --allow-host and --allow-origin
      // add one entry each time they appear.
      number->store(options.limits, parsed);
    } else if (option == "--listen") {
      if (!ParseListen(value, options.host, options.port)) {
        error = "--listen wants HOST:PORT, not " + std::string(value);
        return false;
      }
    } else if (option == "--allow-host") {
      options.limits.allowedHosts.emplace_back(value);
    } else if (option == "--allow-origin") {
      options.limits.allowedOrigins.emplace_back(value);
    } else {
      (option == "--store" ? options.storePath : options.dataFolder) = std::string(value);
    }
  }
  // Checked after the loop, so the two delay options may come in any order; equal values, zero
  // included, pass.
  if (options.limits.throttle.maxDelay < options.limits.throttle.firstDelay) {
    error = "--login-max-delay-ms is shorter than --login-delay-ms";
    return false;
  }
  out = std::move(options);
  return true;
}

} // namespace serviced
