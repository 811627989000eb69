// lumo-serviced: the lumo service over HTTP/JSON, around the same engine the
// client library embeds.
#include "epgservice/EngineConfig.h"
#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceEngine.h"
#include "platform/folders/Folders.h"
#include "server/ServerOptions.h"
#include "server/ServiceServer.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

// Serializes lines from the server's threads under one static mutex. The timestamp is formatted
// before locking, and it stays empty if localtime_r fails.
void LogLine(const std::string& line) {
  static std::mutex mutex;
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::lock_guard lock(mutex);
  std::fprintf(stderr, "%s lumo-serviced: %s\n", stamp, line.c_str());
}

} // namespace

int main(int argc, char** argv) {
  serviced::ServerOptions options;
  std::string error;
  // A bad command line exits with 2 and prints the error followed by the usage text; --help exits
  // with 0.
  if (!serviced::ParseServerOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "lumo-serviced: %s\n%s", error.c_str(), serviced::ServerUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(serviced::ServerUsage(), stdout);
    return 0;
  }

  // The stop signals are taken by one thread that waits for them; a peer that
  // goes away mid-answer must not end the process.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  // The mask is set before the server or the stopper exists, so every thread started later
  // inherits it and only the stopper's sigwait receives SIGTERM or SIGINT.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // With SIGPIPE ignored, a write to a closed socket fails with an error instead of killing the
  // process.
  std::signal(SIGPIPE, SIG_IGN);

  epgservice::EngineConfig config =
      epgservice::ConfigFromEnvironment(platform::folders::ExecutableFolder() + "/service");
  // Command-line paths override what the environment supplied, and an empty option keeps the
  // environment's value.
  if (!options.storePath.empty()) config.storePath = options.storePath;
  if (!options.dataFolder.empty()) config.dataFolder = options.dataFolder;
  std::unique_ptr<epgservice::ServiceEngine> engine;
  if (const std::uint32_t code = epgservice::ServiceEngine::Create(config, engine); code != RVEPG_OK) {
    // RVEPG_ERR_DATA is reported as the data folder; any other failure code is reported as the
    // account store.
    LogLine(code == RVEPG_ERR_DATA ? "cannot read the service data in " + config.dataFolder
                                   : "cannot open the account store " + config.storePath);
    return 1;
  }

  serviced::ServiceServer server(*engine, options.limits, LogLine);
  const int port = server.Bind(options.host, options.port);
  if (port < 0) {
    LogLine("cannot listen on " + options.host + ":" + std::to_string(options.port));
    return 1;
  }
  const bool v6 = options.host.find(':') != std::string::npos;
  std::printf("lumo-serviced listening on http://%s%s%s:%d\n", v6 ? "[" : "", options.host.c_str(), v6 ? "]" : "",
              port);
  std::fflush(stdout);
  // Only these three loopback spellings skip the warning.
  if (options.host != "127.0.0.1" && options.host != "::1" && options.host != "localhost") {
    LogLine("serving beyond this machine: logins travel unencrypted unless a TLS proxy is in front");
  }

  std::atomic<bool> finished{false};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    // If finished is already set, the wake came from main's pthread_kill after Run returned, so
    // there is nothing to stop.
    if (finished) return;
    LogLine(signal == SIGINT ? "SIGINT: stopping" : "SIGTERM: stopping");
    // Until the server has started, a stop would go unnoticed: repeat it.
    while (!finished) {
      server.Stop();
      usleep(10000);
    }
  });
  const bool served = server.Run();
  finished = true;
  // Wakes the stopper when the server ended on its own.
  pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  if (!served) {
    LogLine("stopped: the listening socket failed");
    return 1;
  }
  LogLine("stopped");
  return 0;
}
