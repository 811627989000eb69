// lumo-serviced's command line.
#pragma once

#include "server/ServiceServer.h"

#include <cstddef>
#include <string>

namespace serviced {

constexpr int kDefaultPort = 8470;

struct ServerOptions {
  std::string host = "127.0.0.1";  // loopback unless told otherwise
  int port = kDefaultPort;         // 0 = a free port, printed on start
  std::string storePath;           // "" = the engine's default (LUMO_SERVICE_STORE or the data home)
  std::string dataFolder;          // "" = LUMO_SERVICE_DATA or "service" beside the program
  ServerLimits limits;
  bool help = false;
};

// False with the reason in error for a command line it cannot use.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& out, std::string& error);
const char* ServerUsage();

} // namespace serviced
