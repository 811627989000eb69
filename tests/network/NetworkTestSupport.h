// A lumo-serviced and a tinyproxy of the test's own, on free loopback ports.
#pragma once

#include "tests/epgservice/ServiceTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace networktest {

// A port nobody listens on right now (bound once, then released).
inline int FreePort() {
  // sin_port stays zero, so bind lets the kernel pick a free loopback port, which getsockname then
  // reads back. The result is 0 when socket, bind or getsockname fails. The port is free again
  // once closed, so another process can take it before the caller uses it.
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (sock >= 0 && bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(sock, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  if (sock >= 0) close(sock);
  return port;
}

// True only when a TCP connect to the loopback port succeeds right now; Start polls this to learn
// when tinyproxy is listening.
inline bool Accepts(int port) {
  const int sock = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = sock >= 0 && connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (sock >= 0) close(sock);
  return ok;
}

// Returns the first of the three paths that is executable, or an empty string when there is none,
// which ProxyPath treats as a reason to skip.
inline std::string TinyproxyExecutable() {
  for (const char* path : {"/usr/bin/tinyproxy", "/usr/sbin/tinyproxy", "/usr/local/bin/tinyproxy"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// tinyproxy on 127.0.0.1, optionally asking for Basic credentials, logging
// every request it forwards.
class TinyProxy {
public:
  ~TinyProxy() { Stop(); }

  // Makes up to five attempts, each with a fresh port and a rewritten config. Each attempt polls
  // up to 200 × 25 ms = 5 s for the port to accept. If the child exits meanwhile, the next port is
  // tried; a failed fork ends at once with the error text set.
  bool Start(const std::string& folder, const std::string& user, const std::string& password, std::string& error) {
    const std::string executable = TinyproxyExecutable();
    m_log = folder + "/tinyproxy.log";
    for (int attempt = 0; attempt < 5; ++attempt) {
      m_port = FreePort();
      const std::string config = folder + "/tinyproxy.conf";
      {
        std::ofstream out(config, std::ios::trunc);
        out << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 10\nMaxClients 20\n"
            << "LogFile \"" << m_log << "\"\nLogLevel Connect\nAllow 127.0.0.1\n";
        // Without a user no BasicAuth line is written, so tinyproxy runs as an open proxy.
        if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
      }
      m_pid = fork();
      if (m_pid == 0) {
        execl(executable.c_str(), executable.c_str(), "-d", "-c", config.c_str(), static_cast<char*>(nullptr));
        // If execl fails, the child ends here with status 127 and never returns into the test
        // code.
        _exit(127);
      }
      if (m_pid < 0) break;
      for (int wait = 0; wait < 200; ++wait) {
        if (Accepts(m_port)) return true;
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) break;  // port taken meanwhile: try another
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
      }
      Stop();
    }
    error = "tinyproxy did not start";
    return false;
  }

  // SIGTERM is followed by a blocking waitpid so the child is reaped; resetting m_pid makes later
  // calls and the destructor do nothing.
  void Stop() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  int Port() const { return m_port; }

  // Requests it forwarded or refused so far.
  int Requests() const {
    // The log is reread on every call, and a missing log counts 0; tests compare counts before and
    // after a call.
    std::ifstream in(m_log);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) count += line.find("Request (file descriptor") != std::string::npos;
    return count;
  }

private:
  pid_t m_pid = -1;
  int m_port = 0;
  std::string m_log;
};

// The library on the network way against a lumo-serviced of the test's own.
class NetworkTest : public servicetest::LibraryTest {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    StartServer();
  }
  void TearDown() override {
    LibraryTest::TearDown();
    unsetenv("LUMO_SERVICE_URL");
    unsetenv("LUMO_SERVICE_TIMEOUT");
    m_server.Stop();
  }
  // A port of 0 is the default; passing the old port lets a test restart the server at the same
  // URL. LUMO_SERVICE_URL then points the library at it.
  void StartServer(int port = 0) {
    std::string error;
    ASSERT_TRUE(m_server.Start(servicetest::ServerExecutable(), {"--store", m_home.StorePath()}, error, port))
        << error;
    setenv("LUMO_SERVICE_URL", m_server.Url().c_str(), 1);
  }

  serviced::ServerProcess m_server;
};

inline std::uint32_t Targets(const LUMO_SETTINGS& settings) {
  LUMO_TARGET targets[RVEPG_MAX_TARGETS];
  // count goes in as the array's capacity; the list itself is dropped and only the library's code
  // is returned.
  int32_t count = RVEPG_MAX_TARGETS;
  return RVEPG_GetTargetSystems(settings, targets, &count);
}

inline LUMO_SETTINGS WithProxy(LUMO_SETTINGS settings, const std::string& proxy, bool enabled = true) {
  // The whole field is zeroed first so no tail of an earlier, longer proxy text survives the copy.
  std::memset(settings.szProxy, 0, sizeof settings.szProxy);
  textutil::CopyBounded(settings.szProxy, LUMO_TEXT_CHARS, proxy);
  settings.bProxyEnabled = enabled ? 1 : 0;
  return settings;
}

} // namespace networktest
