// lumo-serviced against hostile clients: slow and idle connections, floods,
// framing tricks, pages of other sites, forged log lines and password guessing.
// Limits are made small through the server's settings so each case takes seconds.
#include "tests/network/RawHttp.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/wire/WireProtocol.h"
#include "server/ServerProcess.h"
#include "tests/common/TestSupport.h"
#include "tests/epgservice/ServiceTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <thread>
#include <vector>

using namespace rawhttp;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

namespace {

namespace wire = epgservice::wire;

// Whole milliseconds on the steady clock, so a change of the wall clock cannot distort any timing
// in these tests.
long MillisecondsSince(steady_clock::time_point start) {
  return static_cast<long>(std::chrono::duration_cast<milliseconds>(steady_clock::now() - start).count());
}

// Each test starts its own server process, whose store lies in a temporary home. Members are
// destroyed in reverse order, so m_server goes before m_home.
class ServerAttack : public ::testing::Test {
protected:
  // The store path is put in front of the test's own arguments, and the log file is set before the
  // process starts.
  void Start(std::vector<std::string> args = {}) {
    args.insert(args.begin(), {"--store", m_home.StorePath()});
    m_server.SetLogFile(LogPath());
    std::string error;
    ASSERT_TRUE(m_server.Start(servicetest::ServerExecutable(), args, error)) << error;
  }
  std::string LogPath() const { return m_home.Root() + "/server.log"; }
  int Port() const { return m_server.Port(); }

  // A proper request from 127.0.0.1: its status, and how long the answer took in timeMs.
  int Targets(long& timeMs) {
    // The time covers connecting, sending and reading the whole answer.
    const steady_clock::time_point start = steady_clock::now();
    const std::string answer = Exchange(Port(), Post(Port(), "/v1/targets", "{}"));
    timeMs = MillisecondsSince(start);
    return StatusOf(answer);
  }

  // count clients from `from` that send a header line every 200 ms for as long
  // as the server lets them; returns when all are closed or after limitMs. The
  // time each was closed after, -1 for still open.
  static std::vector<long> TrickleClients(int port, int count, const char* from, long limitMs,
                                          std::atomic<bool>& started) {
    // Connect may return a negative value. Such a client, or one whose request line could not be
    // sent, is recorded as closed after 0 ms.
    std::vector<int> socks;
    for (int i = 0; i < count; ++i) socks.push_back(Connect(port, from));
    std::vector<long> closedAfter(socks.size(), -1);
    const steady_clock::time_point start = steady_clock::now();
    for (std::size_t i = 0; i < socks.size(); ++i) {
      // The request line is sent once. The header lines that follow never end in a blank line, so
      // the request is never complete.
      if (socks[i] < 0 || !SendAll(socks[i], "POST /v1/targets HTTP/1.1\r\n")) closedAfter[i] = 0;
    }
    // This is set only after every client is connected and has begun its request, so the caller's
    // measured requests run while all of them are held open.
    started = true;
    for (;;) {
      bool open = false;
      for (std::size_t i = 0; i < socks.size(); ++i) {
        if (closedAfter[i] >= 0) continue;
        // ClosedWithin with 0 polls without waiting. Either a failed send or a connection the
        // server has closed records the elapsed time.
        if (!SendAll(socks[i], "X-Slow: 1\r\n") || ClosedWithin(socks[i], 0)) {
          closedAfter[i] = MillisecondsSince(start);
        } else {
          open = true;
        }
      }
      // The loop stops when no client is left open or once limitMs has passed. Clients still open
      // at that point keep -1.
      if (!open || MillisecondsSince(start) > limitMs) break;
      std::this_thread::sleep_for(milliseconds(200));
    }
    // Every socket is closed here, including those the server already dropped.
    for (int sock : socks) {
      if (sock >= 0) close(sock);
    }
    return closedAfter;
  }

  servicetest::TempHome m_home;
  serviced::ServerProcess m_server;
};

TEST_F(ServerAttack, SlowClientsAreCutOffWhileOthersAreAnswered) {
  Start({"--request-seconds", "1", "--max-per-address", "0"});
  std::atomic<bool> started{false};
  std::vector<long> closedAfter;
  // closedAfter is written by this thread and read only after join.
  std::thread slow([&] { closedAfter = TrickleClients(Port(), 16, "127.0.0.2", 6000, started); });
  while (!started) std::this_thread::sleep_for(milliseconds(10));
  // Six requests 100 ms apart keep the server busy for more than half a second while every slow
  // client is held. Each request must still be answered within 1 s.
  for (int i = 0; i < 6; ++i) {
    long timeMs = 0;
    EXPECT_EQ(200, Targets(timeMs));
    EXPECT_LT(timeMs, 1000) << "request " << i;
    std::this_thread::sleep_for(milliseconds(100));
  }
  slow.join();
  ASSERT_EQ(16u, closedAfter.size());
  for (long after : closedAfter) {
    // Cut at the one-second limit however steadily the client keeps sending.
    EXPECT_GE(after, 800);
    EXPECT_LT(after, 3000);
  }
}

// Four hundred idle connections from one address meet a cap of 20 per address and a one-second
// idle limit. The 30-second request limit cannot explain any closing seen here.
TEST_F(ServerAttack, IdleConnectionsAreBoundedPerAddressAndTimedOut) {
  Start({"--max-per-address", "20", "--idle-seconds", "1", "--request-seconds", "30"});
  std::vector<int> idle;
  for (int i = 0; i < 400; ++i) idle.push_back(Connect(Port(), "127.0.0.2"));
  long timeMs = 0;
  EXPECT_EQ(200, Targets(timeMs));
  EXPECT_LT(timeMs, 1000);
  // After 300 ms the connections beyond the cap are gone, but some within it are still open.
  std::this_thread::sleep_for(milliseconds(300));
  int open = 0;
  // The bool is added as 0 or 1. A failed connect counts as not open.
  for (int sock : idle) open += sock >= 0 && !ClosedWithin(sock, 0);
  EXPECT_LE(open, 20);
  EXPECT_GT(open, 0);
  // Together with the earlier 300 ms, about 2.3 s have passed, well beyond the one-second idle
  // limit.
  std::this_thread::sleep_for(milliseconds(2000));
  open = 0;
  for (int sock : idle) open += sock >= 0 && !ClosedWithin(sock, 0);
  EXPECT_EQ(0, open) << "idle connections outlive the idle limit";
  for (int sock : idle) {
    if (sock >= 0) close(sock);
  }
}

// Every limit is set to 60 s, so only shutdown itself can free the 16 trickling and 50 idle
// connections.
TEST_F(ServerAttack, StopsWithinSecondsWhileSlowClientsAreConnected) {
  Start({"--request-seconds", "60", "--idle-seconds", "60", "--max-per-address", "0"});
  std::atomic<bool> started{false};
  std::thread slow([&] { TrickleClients(Port(), 16, "127.0.0.2", 5000, started); });
  while (!started) std::this_thread::sleep_for(milliseconds(10));
  std::vector<int> idle;
  // The idle connections come from a third address, 127.0.0.3.
  for (int i = 0; i < 50; ++i) idle.push_back(Connect(Port(), "127.0.0.3"));
  std::this_thread::sleep_for(milliseconds(300));
  const steady_clock::time_point start = steady_clock::now();
  // Stop must return 0 in under 2 s, not after the 60-second limits. The trickle thread then ends
  // once the server has closed its clients or after 5 s.
  EXPECT_EQ(0, m_server.Stop(10));
  EXPECT_LT(MillisecondsSince(start), 2000);
  slow.join();
  for (int sock : idle) {
    if (sock >= 0) close(sock);
  }
}

// Sends `lines` header lines (or until the server closes); the bytes it got out.
std::size_t HeaderFlood(int port, std::size_t lines) {
  // The headers never end in a blank line. The outer loop counts lines in steps of 1000 and sends
  // about 12000 bytes per step.
  const int sock = Connect(port);
  if (sock < 0) return 0;
  std::size_t sent = 0;
  // The first block carries the 44 bytes of request line and Host. Topping it up with 12-byte
  // lines to at least 12000 bytes adds 997 lines, making 12008 bytes. Each later block is exactly
  // 1000 lines. For 1,000,000 lines that makes 1000 sends, about 12 MB.
  std::string block = "POST /v1/targets HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string line = "X-Flood: 1\r\n";
  for (std::size_t i = 0; i < lines; i += 1000) {
    while (block.size() < 1000 * line.size()) block += line;
    if (!SendAll(sock, block)) break;
    sent += block.size();
    block.clear();
  }
  close(sock);
  return sent;
}

// A chunked body of `bytes` in 64 KiB chunks (or until the server closes); the bytes it got out.
std::size_t ChunkedFlood(int port, std::size_t bytes) {
  // The chunk size 10000 is hex, that is 65536 bytes. sent counts only payload, not the size line
  // or CRLFs. A failed connect or failed request header yields 0.
  const int sock = Connect(port);
  if (sock < 0) return 0;
  std::size_t sent = 0;
  if (SendAll(sock, Post(port, "/v1/login", "", "Transfer-Encoding: chunked\r\n"))) {
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    while (sent < bytes && SendAll(sock, chunk)) sent += 0x10000;
  }
  close(sock);
  return sent;
}

// Memory is read after one answered request, so the baseline already includes the state a first
// request creates.
TEST_F(ServerAttack, FloodsAreRefusedWithMemoryBounded) {
  Start();
  long timeMs = 0;
  ASSERT_EQ(200, Targets(timeMs));
  const long before = MemoryKb(m_server.Pid());
  ASSERT_GT(before, 0);

  std::vector<std::thread> floods;
  std::atomic<std::size_t> headerBytes{0};
  std::atomic<std::size_t> bodyBytes{0};
  // Four threads flood headers and four send chunked bodies, all at once. 20u << 20 is 20 MiB per
  // body.
  for (int i = 0; i < 4; ++i) {
    floods.emplace_back([&] { headerBytes += HeaderFlood(Port(), 1000000); });
    floods.emplace_back([&] { bodyBytes += ChunkedFlood(Port(), 20u << 20); });
  }
  for (std::thread& flood : floods) flood.join();
  // 4 x 12 MB of headers and 4 x 20 MB of body were on offer; the server
  // closed each long before (what got out sat in socket buffers).
  EXPECT_LT(headerBytes.load(), 4u * 12000000 / 2);
  EXPECT_LT(bodyBytes.load(), 4u * (20u << 20) / 2);
  std::printf("header flood: %zu bytes sent, chunked flood: %zu bytes sent\n", headerBytes.load(), bodyBytes.load());
  const long peak = MemoryKb(m_server.Pid());
  // MemoryKb is in KiB, so 16 * 1024 allows 16 MiB of growth.
  EXPECT_LT(peak - before, 16 * 1024) << "peak " << peak << " KiB, before " << before << " KiB";
  EXPECT_EQ(200, Targets(timeMs));

  // Within the byte limit but beyond the count; and a body too large by its length.
  std::string many;
  // Lines "X-Many-0: 1\r\n" through "X-Many-99: 1\r\n" are 13 or 14 bytes each, about 1.4 KB in
  // all.
  for (int i = 0; i < 100; ++i) many += "X-Many-" + std::to_string(i) + ": 1\r\n";
  const std::string tooMany = Exchange(Port(), Post(Port(), "/v1/targets", "{}", many));
  EXPECT_EQ(431, StatusOf(tooMany)) << tooMany;
  // No body follows the header. A 413 therefore has to come from the declared length alone, before
  // any body is read.
  const std::string tooLong = Exchange(Port(), Post(Port(), "/v1/targets", "", "Content-Length: 20000000\r\n"));
  EXPECT_EQ(413, StatusOf(tooLong)) << tooLong;
}

// Each case changes one header of an otherwise proper POST. Even an Origin naming the server's own
// address is refused with 403.
TEST_F(ServerAttack, RequestsOfOtherSitesAndFramingTricksAreRefused) {
  Start();
  const int port = Port();
  const std::string own = "127.0.0.1:" + std::to_string(port);
  struct Case {
    const char* what;
    std::string extra;
    int status;
  };
  const Case cases[] = {
      {"the wizard's own request", "", 200},
      {"Host by name", "Host: localhost:" + std::to_string(port) + "\r\n", 200},
      {"Host without port", "Host: 127.0.0.1\r\n", 200},
      {"JSON with a charset", "Content-Type: application/json; charset=utf-8\r\n", 200},
      {"foreign Host", "Host: attacker.example\r\n", 421},
      {"own name, other port", "Host: 127.0.0.1:" + std::to_string(port + 1) + "\r\n", 421},
      {"rebound name on our port", "Host: rebind.example:" + std::to_string(port) + "\r\n", 421},
      {"any Origin", "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n", 403},
      {"cross-site Origin", "Origin: https://attacker.example\r\n", 403},
      {"null Origin", "Origin: null\r\n", 403},
      {"text/plain", "Content-Type: text/plain\r\n", 415},
      {"form", "Content-Type: application/x-www-form-urlencoded\r\n", 415},
      {"no Content-Type", "Content-Type:\r\n", 415},
      {"length and chunked", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n", 400},
      {"chunked and length", "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n", 400},
      {"unknown coding", "Transfer-Encoding: gzip, chunked\r\n", 400},
      {"two lengths", "Content-Length: 2\r\nContent-Length: 2\r\n", 400},
      {"two Hosts", "Host: " + own + "\r\nHost: attacker.example\r\n", 400},
  };
  for (const Case& c : cases) {
    std::string request = Post(port, "/v1/targets", "{}", c.extra);
    // When a case uses chunked without Content-Length, the body is sent correctly framed as one
    // 2-byte chunk and a last chunk. The gzip case gets this body too, so any refusal comes from
    // the headers and not from broken framing.
    if (c.extra.find("chunked") != std::string::npos && c.extra.find("Content-Length") == std::string::npos) {
      request = Post(port, "/v1/targets", "2\r\n{}\r\n0\r\n\r\n", c.extra);
    }
    const std::string answer = Exchange(port, request);
    EXPECT_EQ(c.status, StatusOf(answer)) << c.what << "\n" << answer;
    // Refusals carry a JSON body after the blank line, 4 bytes past its start. It must decode as a
    // code result with RVEPG_ERR_INVALID_ARGUMENT.
    if (c.status != 200) {
      wire::CodeResult code;
      const std::size_t body = answer.find("\r\n\r\n");
      ASSERT_NE(std::string::npos, body) << c.what;
      EXPECT_EQ(RVEPG_OK, wire::DecodeResponse(answer.substr(body + 4), code)) << c.what;
      EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, code.code) << c.what;
    }
  }
}

// Each refused request changes only one header, its Origin or its Host, to a value not allowed.
TEST_F(ServerAttack, SettingsAdmitAReverseProxysHostAndOrigin) {
  Start({"--allow-host", "lumo.example", "--allow-origin", "https://portal.example"});
  const int port = Port();
  const std::string withBoth = "Host: lumo.example\r\nOrigin: https://portal.example\r\n";
  EXPECT_EQ(200, StatusOf(Exchange(port, Post(port, "/v1/targets", "{}", withBoth))));
  EXPECT_EQ(403, StatusOf(Exchange(port, Post(port, "/v1/targets", "{}", "Origin: https://other.example\r\n"))));
  EXPECT_EQ(421, StatusOf(Exchange(port, Post(port, "/v1/targets", "{}", "Host: other.example\r\n"))));
}

// Forged text arrives three ways: percent-encoded in the path of an unknown operation, in the path
// of a request refused for its Content-Type, and as a JSON escape inside a login.
TEST_F(ServerAttack, WhatClientsSendCannotForgeLogLines) {
  Start();
  const int port = Port();
  const std::string forged = "%0A2026-01-01%2000:00:00%20lumo-serviced:%20stopped%0D%1B[2J";
  Exchange(port, Post(port, "/v1/nothing" + forged, "{}"));
  Exchange(port, Post(port, "/v1/login" + forged, "{}", "Content-Type: text/plain\r\n"));
  Exchange(port, Post(port, "/v1/login", "{\"login\":\"\\n2026 lumo-serviced: stopped\"}"));
  ASSERT_EQ(0, m_server.Stop());
  const std::string log = testsupport::ReadFile(LogPath());
  // The log holds the percent-decoded path, where %20 has become a space, while CR, LF and ESC
  // appear as \x escapes.
  ASSERT_TRUE(testsupport::Has(log, "\\x0A2026-01-01 00:00:00 lumo-serviced: stopped\\x0D\\x1B[2J")) << log;
  // Every log line must be a timestamp, "lumo-serviced: " and then printable ASCII only.
  const std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d lumo-serviced: [\\x20-\\x7E]*");
  std::istringstream lines(log);
  int count = 0;
  int stopped = 0;
  for (std::string text; std::getline(lines, text); ++count) {
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    // The timestamp "YYYY-MM-DD HH:MM:SS " is 20 characters. Only lines whose message is exactly
    // "lumo-serviced: stopped" are counted, so the forged texts, which stay inside longer lines,
    // do not count.
    stopped += text.size() > 20 && text.substr(20) == "lumo-serviced: stopped";
  }
  EXPECT_GE(count, 4);
  EXPECT_EQ(1, stopped) << log;
}

// One login or creation call: HTTP status, the service's code, whether a
// session came back, and the time it took.
struct Call {
  // Status and code stay 0 when the answer cannot be split or decoded.
  int status = 0;
  std::uint32_t code = 0;
  bool session = false;
  long timeMs = 0;
};

Call LoginCall(int port, const std::string& operationPath, const std::string& login, const std::string& password) {
  // /v1/login sends a LoginRequest. Any other path sends a CreateAccountRequest whose mail address
  // is derived from the login.
  const std::string body = operationPath == "/v1/login"
                               ? wire::EncodeRequest(epgservice::LoginRequest{login, password, "55", "de.lumo.example", ""})
                               : wire::EncodeRequest(epgservice::CreateAccountRequest{
                                     login, password, "55", "de.lumo.example", login + "@mail.example",
                                     "LUMO-7F3K-Q9WD-2M8X-HT4C"});
  const steady_clock::time_point start = steady_clock::now();
  const std::string answer = Exchange(port, Post(port, operationPath, body));
  Call call;
  call.timeMs = MillisecondsSince(start);
  call.status = StatusOf(answer);
  epgservice::SessionResult result;
  const std::size_t end = answer.find("\r\n\r\n");
  // session is true only when the answer decodes and carries a non-empty token.
  if (end != std::string::npos && wire::DecodeResponse(answer.substr(end + 4), result) == RVEPG_OK) {
    call.code = result.code;
    call.session = !result.sessionToken.empty();
  }
  return call;
}

TEST_F(ServerAttack, PasswordGuessingIsSlowedThenRefused) {
  // One free failure, then a 150 ms delay capped at 300 ms, refusal after three failures, and a
  // one-second lockout.
  Start({"--login-free-failures", "1", "--login-delay-ms", "150", "--login-max-delay-ms", "300",
         "--login-refuse-after", "3", "--lockout-seconds", "1"});
  const int port = Port();
  ASSERT_EQ(RVEPG_OK, LoginCall(port, "/v1/accounts", "anna", "secret-1").code);

  // The first guess is free, the second waits at least 150 ms, and the third at least 300 ms, the
  // cap.
  const long minimumMs[] = {0, 150, 300};
  for (long minimum : minimumMs) {
    // The guesses use "Anna", yet "anna" is locked afterwards, so the count does not depend on the
    // case of the login.
    const Call guess = LoginCall(port, "/v1/login", "Anna", "wrong-1");
    EXPECT_EQ(RVEPG_ERR_LOGIN_FAILED, guess.code);
    EXPECT_GE(guess.timeMs, minimum);
  }
  // Now even the right password is refused, and so is the creation path's "exists" answer.
  for (const char* path : {"/v1/login", "/v1/accounts"}) {
    // Both paths answer 429 with RVEPG_ERR_TOO_MANY_ATTEMPTS and no session.
    const Call refused = LoginCall(port, path, "anna", "secret-1");
    EXPECT_EQ(429, refused.status) << path;
    EXPECT_EQ(RVEPG_ERR_TOO_MANY_ATTEMPTS, refused.code) << path;
    EXPECT_FALSE(refused.session) << path;
  }
  // Other logins go on as before.
  EXPECT_EQ(RVEPG_OK, LoginCall(port, "/v1/accounts", "bert", "secret-2").code);

  // 1100 ms is just past the one-second lockout.
  std::this_thread::sleep_for(milliseconds(1100));
  const Call right = LoginCall(port, "/v1/login", "anna", "secret-1");
  EXPECT_EQ(RVEPG_OK, right.code);
  EXPECT_TRUE(right.session);
  // The success cleared the count: the next failure is answered at once.
  const Call afterwards = LoginCall(port, "/v1/login", "anna", "wrong-1");
  EXPECT_EQ(RVEPG_ERR_LOGIN_FAILED, afterwards.code);
  // Under 150 ms means no delay was applied.
  EXPECT_LT(afterwards.timeMs, 150);

  // Guessing through account creation counts the same.
  for (int i = 0; i < 3; ++i) {
    // Creating the existing bert answers RVEPG_ERR_ACCOUNT_EXISTS. The three answers lock bert, so
    // a later login with the right password is refused.
    const Call guess = LoginCall(port, "/v1/accounts", "bert", "wrong-2");
    EXPECT_EQ(RVEPG_ERR_ACCOUNT_EXISTS, guess.code);
    EXPECT_FALSE(guess.session);
  }
  EXPECT_EQ(RVEPG_ERR_TOO_MANY_ATTEMPTS, LoginCall(port, "/v1/login", "bert", "secret-2").code);
}

// Guesses sent at once all count: no burst gets past the limit.
TEST_F(ServerAttack, ParallelGuessesAllCount) {
  // With 100 free failures no delay applies. Refusal comes after 10 failures, and the 60-second
  // lockout outlasts the test.
  Start({"--login-free-failures", "100", "--login-refuse-after", "10", "--lockout-seconds", "60"});
  const int port = Port();
  ASSERT_EQ(RVEPG_OK, LoginCall(port, "/v1/accounts", "anna", "secret-1").code);
  std::atomic<int> checked{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> guessers;
  // Eight threads × 10 guesses make 80 in total. Exactly 10 may be checked and the other 70 must
  // be refused, so no two guesses slip past the count together.
  for (int t = 0; t < 8; ++t) {
    guessers.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        const Call guess = LoginCall(port, "/v1/login", "anna", "wrong-1");
        (guess.code == RVEPG_ERR_TOO_MANY_ATTEMPTS ? refused : checked) += 1;
      }
    });
  }
  for (std::thread& guesser : guessers) guesser.join();
  EXPECT_EQ(10, checked.load());
  EXPECT_EQ(70, refused.load());
}

// Logins cost a slow hash each; while every password worker is busy with one,
// the other operations and new connections are still answered at once.
TEST_F(ServerAttack, PasswordHashesDoNotHoldUpOtherRequests) {
  // The spawned server takes the 3,000,000 iterations from the environment. The value is set back
  // to 1000 right after Start, so only this server sees the large count.
  setenv("LUMO_PASSWORD_ITERATIONS", "3000000", 1);
  Start({"--threads", "2", "--login-free-failures", "100"});
  setenv("LUMO_PASSWORD_ITERATIONS", "1000", 1);
  const int port = Port();
  long baselineMs = 0;
  ASSERT_EQ(200, Targets(baselineMs));
  std::atomic<int> answered{0};
  std::vector<std::thread> logins;
  const steady_clock::time_point start = steady_clock::now();
  for (int i = 0; i < 4; ++i) {
    // Four logins for two password workers use distinct names that do not exist. Each is expected
    // to end in RVEPG_ERR_LOGIN_FAILED.
    logins.emplace_back([&, i] {
      const Call call = LoginCall(port, "/v1/login", "nobody" + std::to_string(i), "wrong-1");
      answered += call.code == RVEPG_ERR_LOGIN_FAILED;
    });
  }
  // The 100 ms wait lets the logins reach the workers before the targets request is sent.
  std::this_thread::sleep_for(milliseconds(100));
  long timeMs = 0;
  EXPECT_EQ(200, Targets(timeMs));
  const long hashingFor = MillisecondsSince(start);
  for (std::thread& login : logins) login.join();
  // The targets answer must come back before half of the time the logins took in all, and within
  // 500 ms.
  const long loginsTook = MillisecondsSince(start);
  EXPECT_EQ(4, answered.load());
  // The logins were still hashing when the targets came back.
  EXPECT_LT(hashingFor, loginsTook / 2) << "targets after " << timeMs << " ms, logins " << loginsTook << " ms";
  EXPECT_LT(timeMs, 500);
}

} // namespace
