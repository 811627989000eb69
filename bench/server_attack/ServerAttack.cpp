// Attack run: one lumo-serviced on loopback with its default limits, and the
// attacks of a hostile client on the same machine, each while a well-behaved
// client keeps asking for the targets once a second. Prints how many of its
// requests were answered within a second, the server's peak memory under the
// floods, the wrong passwords one account lets through per minute, and how long
// a stop takes with slow clients connected. Exits 1 when the server fails a
// well-behaved request or does not stop.
//
//   server_attack [--phase-seconds 20] [--guess-seconds 60] [--iterations 100000]
#include "epgservice/RedIviRe.h"
#include "epgservice/wire/WireProtocol.h"
#include "platform/folders/Folders.h"
#include "server/ServerProcess.h"
#include "tests/network/RawHttp.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rawhttp;
using Clock = std::chrono::steady_clock;
namespace wire = epgservice::wire;

// Defaults used when the matching flag is not given.
struct Options {
  int phaseSeconds = 20;
  int guessSeconds = 60;
  long iterations = 100000;
};

bool ParseOptions(int argc, char** argv, Options& options) {
  // Arguments come in name/value pairs. The i + 1 < argc test stops before a trailing name that
  // has no value.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    // strtol gives 0 for text that is not a number, so non-numeric, zero and negative values are
    // all rejected.
    if (value <= 0) return false;
    if (name == "--phase-seconds") options.phaseSeconds = static_cast<int>(value);
    else if (name == "--guess-seconds") options.guessSeconds = static_cast<int>(value);
    else if (name == "--iterations") options.iterations = value;
    else return false;
  }
  // An even argc means a name was left without its value. For example, "server_attack
  // --iterations" has argc 2 and fails.
  return argc % 2 == 1;
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The well-behaved client: one request a second for `seconds`.
struct Probe {
  int sent = 0;
  int inSecond = 0;
  double worstMs = 0;
};

// Each request is timed from just before Exchange. It counts toward inSecond only if it got status
// 200 in under 1000 ms.
Probe ProbeFor(int port, int seconds) {
  Probe probe;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    const Clock::time_point start = Clock::now();
    const std::string answer = Exchange(port, Post(port, "/v1/targets", "{}"), "127.0.0.1", 10000);
    const double ms = MsSince(start);
    ++probe.sent;
    if (StatusOf(answer) == 200 && ms < 1000) ++probe.inSecond;
    probe.worstMs = std::max(probe.worstMs, ms);
    // Sleeping until a second after the start keeps one request a second. A request slower than a
    // second is followed at once.
    std::this_thread::sleep_until(start + std::chrono::seconds(1));
  }
  return probe;
}

void PrintProbe(const char* what, const Probe& probe) {
  std::printf("%-44s %d of %d answered within 1 s, slowest %.1f ms\n", what, probe.inSecond, probe.sent,
              probe.worstMs);
}

// Slow clients: a header line every intervalMs until the server closes them or stop is set.
struct SlowClients {
  // stop and cut are shared between the main thread and the worker, hence atomic.
  std::atomic<bool> stop{false};
  std::atomic<int> cut{0};
  std::thread thread;

  void Start(int port, int count, int intervalMs) {
    thread = std::thread([this, port, count, intervalMs] {
      std::vector<int> socks;
      for (int i = 0; i < count; ++i) {
        const int sock = Connect(port, "127.0.0.2");
        // Only the request line is sent and the headers are never ended, so the request never
        // completes.
        if (sock >= 0 && SendAll(sock, "POST /v1/targets HTTP/1.1\r\n")) socks.push_back(sock);
      }
      while (!stop) {
        for (int& sock : socks) {
          if (sock < 0) continue;
          // A failed send or a socket the server has closed counts once in cut. The socket is then
          // set to -1 and skipped.
          if (!SendAll(sock, "X-Slow: 1\r\n") || ClosedWithin(sock, 0)) {
            close(sock);
            sock = -1;
            ++cut;
          }
        }
        // Waiting in 50 ms steps lets Stop return within about 50 ms instead of up to intervalMs.
        for (int waited = 0; waited < intervalMs && !stop; waited += 50) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
      for (int sock : socks) {
        if (sock >= 0) close(sock);
      }
    });
  }
  void Stop() {
    // stop stays true afterwards, so main must reset it before a second Start.
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

std::size_t HeaderFlood(int port, std::size_t lines) {
  const int sock = Connect(port, "127.0.0.3");
  if (sock < 0) return 0;
  std::size_t sent = 0;
  std::string block = "POST /v1/targets HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  // Each pass sends a block of about 12000 bytes, roughly 1000 lines of 12 bytes. For example,
  // lines = 1,000,000 gives 1000 blocks. The return value is the bytes accepted before a send
  // failed.
  for (std::size_t i = 0; i < lines; i += 1000) {
    while (block.size() < 12000) block += "X-Flood: 1\r\n";
    if (!SendAll(sock, block)) break;
    sent += block.size();
    // Only the first block carries the request line. Later blocks are pure header lines.
    block.clear();
  }
  close(sock);
  return sent;
}

std::size_t ChunkedFlood(int port, std::size_t bytes) {
  const int sock = Connect(port, "127.0.0.4");
  if (sock < 0) return 0;
  std::size_t sent = 0;
  if (SendAll(sock, Post(port, "/v1/login", "", "Transfer-Encoding: chunked\r\n"))) {
    // The chunk size line is hex: "10000" is 0x10000, 65536 bytes, matching the data. For example,
    // 20u << 20 bytes takes 320 chunks.
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    while (sent < bytes && SendAll(sock, chunk)) sent += 0x10000;
  }
  close(sock);
  return sent;
}

// One login on the kept-alive connection sock (opened or opened again as needed):
// the service's code, 0xFFFFFFFF when no answer came.
std::uint32_t LoginCode(int port, int& sock, const std::string& password) {
  const std::string body = wire::EncodeRequest(epgservice::LoginRequest{"victim", password, "55", "de.lumo.example", ""});
  const std::string request = Post(port, "/v1/login", body);
  std::string answer;
  // A kept-alive socket the server has closed gives no answer, so the request is retried once on a
  // fresh connection.
  for (int attempt = 0; attempt < 2 && answer.empty(); ++attempt) {
    if (sock < 0) sock = Connect(port, "127.0.0.5");
    if (sock >= 0 && SendAll(sock, request)) answer = ReadAnswer(sock, 30000);
    if (answer.empty() && sock >= 0) {
      close(sock);
      sock = -1;
    }
  }
  const std::size_t end = answer.find("\r\n\r\n");
  epgservice::SessionResult result;
  // The body starts after the blank line. A missing blank line or a body that fails to decode
  // gives 0xFFFFFFFF.
  if (end == std::string::npos || wire::DecodeResponse(answer.substr(end + 4), result) != RVEPG_OK) return 0xFFFFFFFF;
  return result.code;
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: server_attack [--phase-seconds N] [--guess-seconds N] [--iterations N]\n");
    return 2;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "lumo-attack-XXXXXX").string();
  if (!mkdtemp(folder.data())) return 1;
  for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) setenv(name, folder.c_str(), 1);
  // Set before Start so the server hashes at the requested cost.
  setenv("LUMO_PASSWORD_ITERATIONS", std::to_string(options.iterations).c_str(), 1);
  const std::string executable = platform::folders::ExecutableFolder() + "/lumo-serviced";
  serviced::ServerProcess server;
  server.SetLogFile(folder + "/server.log");
  std::string error;
  if (!server.Start(executable, {"--store", folder + "/service.sqlite"}, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  const int port = server.Port();
  std::printf("lumo-serviced with its default limits, %s, PBKDF2 %ld iterations\n", server.Url().c_str(),
              options.iterations);
  bool ok = true;

  // A short baseline with no attack, for comparison with the phases below.
  PrintProbe("no attack", ProbeFor(port, 3));

  SlowClients slow;
  slow.Start(port, 16, 4500);
  const Probe duringSlow = ProbeFor(port, options.phaseSeconds);
  PrintProbe("16 slow clients (a header line every 4.5 s)", duringSlow);
  std::printf("%-44s %d of 16 cut off by the server\n", "", slow.cut.load());
  slow.Stop();
  // Every probe request during the slow-client phase must be answered within a second, or the run
  // exits 1.
  ok = ok && duringSlow.inSecond == duringSlow.sent;

  // 400 idle connections: 50 from each of 8 addresses (within the per-address
  // limit, so all are held), then 400 from one address.
  std::vector<int> idle;
  for (int a = 0; a < 8; ++a) {
    const std::string from = "127.0.1." + std::to_string(a + 1);
    for (int i = 0; i < 50; ++i) idle.push_back(Connect(port, from.c_str()));
  }
  // The pause lets the server close connections over its limits before the held ones are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int open = 0;
  // A socket counts as held if it connected and the server has not closed it.
  for (int sock : idle) open += sock >= 0 && !ClosedWithin(sock, 0);
  const Probe duringIdle = ProbeFor(port, 5);
  PrintProbe("400 idle connections (8 addresses x 50)", duringIdle);
  std::printf("%-44s %d of 400 held open by the server at first\n", "", open);
  for (int sock : idle) {
    if (sock >= 0) close(sock);
  }
  idle.clear();
  for (int i = 0; i < 400; ++i) idle.push_back(Connect(port, "127.0.0.6"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  open = 0;
  for (int sock : idle) open += sock >= 0 && !ClosedWithin(sock, 0);
  const Probe duringOneAddress = ProbeFor(port, 5);
  PrintProbe("400 idle connections (one address)", duringOneAddress);
  std::printf("%-44s %d of 400 held open by the server\n", "", open);
  for (int sock : idle) {
    if (sock >= 0) close(sock);
  }
  idle.clear();
  ok = ok && duringIdle.inSecond == duringIdle.sent && duringOneAddress.inSecond == duringOneAddress.sent;

  const long before = MemoryKb(server.Pid());
  std::vector<std::thread> floods;
  std::atomic<std::size_t> headerBytes{0};
  // Four threads flood at once. Their byte counts add into the atomic total.
  for (int i = 0; i < 4; ++i) floods.emplace_back([&] { headerBytes += HeaderFlood(port, 1000000); });
  for (std::thread& flood : floods) flood.join();
  const long afterHeaders = MemoryKb(server.Pid());
  floods.clear();
  std::atomic<std::size_t> bodyBytes{0};
  for (int i = 0; i < 4; ++i) floods.emplace_back([&] { bodyBytes += ChunkedFlood(port, 20u << 20); });
  for (std::thread& flood : floods) flood.join();
  const long afterBodies = MemoryKb(server.Pid());
  std::printf("peak RSS before the floods                   %ld KiB\n", before);
  std::printf("peak RSS after 4 x 1,000,000 header lines    %ld KiB (%.1f MB taken by the kernel before the server closed)\n",
              afterHeaders, headerBytes.load() / 1e6);
  std::printf("peak RSS after 4 x 20 MB chunked bodies      %ld KiB (%.1f MB taken before the server closed)\n",
              afterBodies, bodyBytes.load() / 1e6);

  // Guessing one account's password from 8 clients.
  const std::string create = wire::EncodeRequest(epgservice::CreateAccountRequest{
      "victim", "right-password", "55", "de.lumo.example", "victim@mail.example", "LUMO-7F3K-Q9WD-2M8X-HT4C"});
  // Creates the account the guessers target.
  Exchange(port, Post(port, "/v1/accounts", create));
  std::atomic<int> checked{0}, refused{0}, other{0};
  std::vector<std::thread> guessers;
  const Clock::time_point guessEnd = Clock::now() + std::chrono::seconds(options.guessSeconds);
  for (int t = 0; t < 8; ++t) {
    guessers.emplace_back([&, t] {
      int sock = -1;
      for (int i = 0; Clock::now() < guessEnd; ++i) {
        const std::uint32_t code = LoginCode(port, sock, "guess-" + std::to_string(t) + "-" + std::to_string(i));
        (code == RVEPG_ERR_LOGIN_FAILED ? checked : code == RVEPG_ERR_TOO_MANY_ATTEMPTS ? refused : other) += 1;
      }
      if (sock >= 0) close(sock);
    });
  }
  for (std::thread& guesser : guessers) guesser.join();
  std::printf("%d s of guessing one password from 8 clients: %d checked (%.1f per minute), %d refused, %d other\n",
              options.guessSeconds, checked.load(), checked.load() * 60.0 / options.guessSeconds, refused.load(),
              other.load());
  int sock = -1;
  // Shows what the right password gets while the lockout is on. This is only printed, not checked.
  std::printf("the right password during the lockout: code 0x%08X\n", LoginCode(port, sock, "right-password"));
  if (sock >= 0) close(sock);
  ok = ok && other.load() == 0;

  // Reusing the SlowClients needs stop and cut reset. Its earlier thread was joined, so Start can
  // assign a new one.
  slow.stop = false;
  slow.cut = 0;
  slow.Start(port, 16, 4500);
  for (int a = 0; a < 8; ++a) {
    const std::string from = "127.0.2." + std::to_string(a + 1);
    for (int i = 0; i < 50; ++i) idle.push_back(Connect(port, from.c_str()));
  }
  // Gives the slow and idle connections a second to be established before the stop is timed.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const Clock::time_point stopStart = Clock::now();
  const int status = server.Stop(60);
  std::printf("SIGTERM with 16 slow and 400 idle clients:   exit %d after %.0f ms\n", status, MsSince(stopStart));
  slow.Stop();
  for (int sock : idle) {
    if (sock >= 0) close(sock);
  }
  // The run also fails unless the server exits with status 0.
  ok = ok && status == 0;
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing.
  std::filesystem::remove_all(folder, ignored);
  return ok ? 0 : 1;
}
