// HTTP by hand over a plain socket, for what no client library would send:
// slow and idle clients, floods, framing tricks, foreign headers.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

namespace rawhttp {

// A connection to 127.0.0.1:port from the loopback address `from`, so one test
// can play clients of several addresses. -1 on failure.
inline int Connect(int port, const char* from = "127.0.0.1") {
  const int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (sock < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(static_cast<std::uint16_t>(port));
  remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(sock, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(sock, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    close(sock);
    return -1;
  }
  return sock;
}

inline bool SendAll(int sock, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// The answer: everything until the peer closes, the body's Content-Length is
// in, or timeoutMs pass.
inline std::string ReadAnswer(int sock, int timeoutMs = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string answer;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{sock, POLLIN, 0};
    if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t got = recv(sock, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
    const std::size_t end = answer.find("\r\n\r\n");
    const std::size_t length = answer.find("Content-Length: ");
    if (end != std::string::npos && length != std::string::npos && length < end &&
        answer.size() >= end + 4 + std::stoul(answer.substr(length + 16))) {
      break;
    }
  }
  return answer;
}

// The status of an answer, 0 when there is none.
inline int StatusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

// True when the server closed the connection within timeoutMs.
inline bool ClosedWithin(int sock, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{sock, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(std::max<long>(left.count(), 0))) <= 0) return false;
    char buffer[4096];
    const ssize_t got = recv(sock, buffer, sizeof buffer, 0);
    if (got <= 0) return true;
  }
}

// A POST of body to path with the headers the wizard sends, plus `extra`
// (whole lines, each ending in \r\n); Host and Content-Type left out when
// `extra` names them.
inline std::string Post(int port, const std::string& path, const std::string& body, const std::string& extra = "") {
  std::string request = "POST " + path + " HTTP/1.1\r\n";
  if (extra.find("Host:") == std::string::npos) request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  if (extra.find("Content-Type:") == std::string::npos) request += "Content-Type: application/json\r\n";
  if (extra.find("Transfer-Encoding:") == std::string::npos && extra.find("Content-Length:") == std::string::npos) {
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  return request + extra + "\r\n" + body;
}

// One request on a connection of its own: the answer.
inline std::string Exchange(int port, const std::string& request, const char* from = "127.0.0.1", int timeoutMs = 5000) {
  const int sock = Connect(port, from);
  if (sock < 0) return {};
  std::string answer;
  if (SendAll(sock, request)) answer = ReadAnswer(sock, timeoutMs);
  close(sock);
  return answer;
}

// VmHWM (the peak) or VmRSS of a process in KiB; -1 when unreadable.
inline long MemoryKb(pid_t pid, const char* field = "VmHWM:") {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == field) {
      long kb = -1;
      status >> kb;
      return kb;
    }
  }
  return -1;
}

} // namespace rawhttp
