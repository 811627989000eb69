/*
 * Runs lumo-serviced as a child of this process and controls it with signals. Start forks, points
 * the child's standard output at a pipe and its standard error at an optional log file, execs the
 * server with the given arguments, and reads that pipe until the first line names the port. Stop,
 * Kill, Pause and Resume act on m_pid. Reap collects the exit status and clears m_pid so that
 * later calls do nothing. The destructor stops any child still running.
 */
#include "server/ServerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace serviced {
namespace {

// The start of the line the server prints when it is ready; the port follows the last colon.
constexpr const char kReadyPrefix[] = "lumo-serviced listening on http://";

// Clamped to 0 once the deadline has passed, so poll then returns at once instead of waiting.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

} // namespace

ServerProcess::~ServerProcess() { Stop(); }

bool ServerProcess::Start(const std::string& executable, const std::vector<std::string>& arguments,
                          std::string& error, int port, int startSeconds) {
  // Only one child at a time: a running one is stopped and reaped first.
  if (m_pid > 0) Stop();
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of the exec'd program; dup2 below gives the child a stdout
  // copy without that flag.
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  std::vector<std::string> words{executable, "--listen", "127.0.0.1:" + std::to_string(port)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into words and is built before fork, so the child does not allocate.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Read before fork so the child can tell whether the parent died before the death signal was
  // armed.
  const pid_t parent = getpid();
  int logFd = -1;
  if (!m_logFile.empty()) {
    logFd = open(m_logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (logFd < 0) {
      error = m_logFile + ": " + std::strerror(errno);
      close(out[0]);
      close(out[1]);
      return false;
    }
  }

  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    if (logFd >= 0) close(logFd);
    close(out[0]);
    close(out[1]);
    return false;
  }
  if (pid == 0) {
    // Only async-signal-safe calls until exec. The server dies with its starter.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent has already gone, the death signal would never come, so the child leaves at
    // once.
    if (getppid() != parent) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    // A blocked signal mask survives fork and exec; clearing it lets the server receive the
    // SIGTERM that Stop sends.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(out[1], STDOUT_FILENO);
    if (logFd >= 0) dup2(logFd, STDERR_FILENO);
    execv(executable.c_str(), argv.data());
    _exit(127);
  }
  // With the write end closed here, read returns 0 once the child exits or closes its output,
  // which ends the loop below.
  close(out[1]);
  if (logFd >= 0) close(logFd);
  m_pid = pid;
  m_paused = false;

  // The first line tells the port.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(startSeconds);
  std::string line;
  bool complete = false;
  // Ends at the first newline, at end of file, on a read error, or at the deadline; EINTR only
  // retries.
  while (!complete) {
    pollfd wait{out[0], POLLIN, 0};
    const int ready = poll(&wait, 1, MillisecondsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char buffer[256];
    const ssize_t got = read(out[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    line.append(buffer, static_cast<std::size_t>(got));
    complete = line.find('\n') != std::string::npos;
  }
  close(out[0]);
  const std::size_t prefix = line.find(kReadyPrefix);
  const std::size_t colon = line.rfind(':');
  if (!complete || prefix == std::string::npos || colon == std::string::npos) {
    error = "lumo-serviced did not start (" + executable + ")";
    Kill();
    return false;
  }
  m_port = std::atoi(line.c_str() + colon + 1);
  if (m_port <= 0) {
    error = "lumo-serviced named no port: " + line;
    Kill();
    return false;
  }
  return true;
}

// Polls every 5 ms without blocking until the child ends. At the deadline it sends SIGKILL and
// waits for the child with a blocking call. A child killed by SIGKILL (9) gives 137, and a waitpid
// error other than EINTR gives -1.
int ServerProcess::Reap(int waitSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) break;
    if (done < 0 && errno != EINTR) {
      m_pid = -1;
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  m_pid = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

int ServerProcess::Stop(int waitSeconds) {
  if (m_pid <= 0) return -1;
  // A stopped process does not act on SIGTERM until it is continued.
  if (m_paused) Resume();
  kill(m_pid, SIGTERM);
  return Reap(waitSeconds);
}

void ServerProcess::Kill() {
  if (m_pid <= 0) return;
  kill(m_pid, SIGKILL);
  Reap(5);
}

// waitpid with WUNTRACED returns once the child is reported stopped; EINTR only retries.
void ServerProcess::Pause() {
  if (m_pid <= 0 || kill(m_pid, SIGSTOP) != 0) return;
  // kill() returns before the child has stopped; a call made meanwhile would
  // still be answered. Wait until the kernel reports it stopped.
  int status = 0;
  while (waitpid(m_pid, &status, WUNTRACED) < 0 && errno == EINTR) {
  }
  m_paused = true;
}

void ServerProcess::Resume() {
  // m_paused is cleared only when SIGCONT was sent.
  if (m_pid > 0 && kill(m_pid, SIGCONT) == 0) m_paused = false;
}

} // namespace serviced
