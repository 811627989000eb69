#include "server/ServerOptions.h"

#include <charconv>
#include <string_view>

namespace serviced {
namespace {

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
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view name = text.substr(0, colon);
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
  long number = 0;
  if (name.empty() || !ParseNumber(text.substr(colon + 1), 0, 65535, number)) return false;
  host = std::string(name);
  port = static_cast<int>(number);
  return true;
}

} // namespace

const char* ServerUsage() {
  return "usage: lumo-serviced [--listen HOST:PORT] [--store FILE] [--data FOLDER] [--threads N]\n"
         "  --listen   address to serve on (default 127.0.0.1:8470; port 0 = any free port)\n"
         "  --store    account store, SQLite (default LUMO_SERVICE_STORE or $XDG_DATA_HOME/lumo/service.sqlite)\n"
         "  --data     folder with targets.xml, stations.xml and channelguides.xml\n"
         "             (default LUMO_SERVICE_DATA or \"service\" beside the program)\n"
         "  --threads  connections served at once (1 to 256, default 16)\n"
         "Prints \"lumo-serviced listening on http://HOST:PORT\" when ready; stops on SIGTERM or SIGINT.\n";
}

bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& out, std::string& error) {
  ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    if (option == "--help" || option == "-h") {
      options.help = true;
      continue;
    }
    if (option != "--listen" && option != "--store" && option != "--data" && option != "--threads") {
      error = "unknown option " + std::string(option);
      return false;
    }
    if (i + 1 >= argc) {
      error = std::string(option) + " needs a value";
      return false;
    }
    const std::string_view value = argv[++i];
    long number = 0;
    if (option == "--listen") {
      if (!ParseListen(value, options.host, options.port)) {
        error = "--listen wants HOST:PORT, not " + std::string(value);
        return false;
      }
    } else if (option == "--store" || option == "--data") {
      if (value.empty()) {
        error = std::string(option) + " needs a value";
        return false;
      }
      (option == "--store" ? options.storePath : options.dataFolder) = std::string(value);
    } else if (ParseNumber(value, 1, 256, number)) {
      options.threads = static_cast<std::size_t>(number);
    } else {
      error = "--threads wants a number from 1 to 256";
      return false;
    }
  }
  out = std::move(options);
  return true;
}

} // namespace serviced
