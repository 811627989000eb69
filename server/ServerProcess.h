// Starts lumo-serviced as a child process on a free loopback port and stops it:
// for the tests, benchmarks and load runs that talk to a real server.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace serviced {

class ServerProcess {
public:
  ServerProcess() = default;
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Runs `executable --listen 127.0.0.1:PORT arguments...` with this process's
  // environment (port 0 = a free one) and waits at most startSeconds for it to
  // say where it listens.
  bool Start(const std::string& executable, const std::vector<std::string>& arguments, std::string& error,
             int port = 0, int startSeconds = 20);
  // Where the server's log (its standard error) goes from the next Start on;
  // "" = this process's standard error.
  void SetLogFile(const std::string& path) { m_logFile = path; }
  // SIGTERM, then waits at most waitSeconds before SIGKILL. The exit status
  // (0 = clean), 128 + signal when killed, -1 when nothing ran.
  int Stop(int waitSeconds = 15);
  // SIGKILL at once; reaped.
  void Kill();
  // SIGSTOP / SIGCONT: a server that accepts connections but never answers.
  void Pause();
  void Resume();

  bool Running() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }
  int Port() const { return m_port; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
  int Reap(int waitSeconds);

  pid_t m_pid = -1;
  int m_port = 0;
  bool m_paused = false;
  std::string m_logFile;
};

} // namespace serviced
