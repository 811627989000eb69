// lumo-serviced's command line.
#include "server/ServerOptions.h"

#include <gtest/gtest.h>

#include <vector>

using namespace serviced;

namespace {

TEST(ServerOptions, CommandLines) {
  struct Case {
    std::vector<const char*> words;
    bool ok;
    std::string host;
    int port;
    std::size_t threads;
  };
  const Case cases[] = {
      {{}, true, "127.0.0.1", kDefaultPort, 16},
      {{"--listen", "127.0.0.1:0"}, true, "127.0.0.1", 0, 16},
      {{"--listen", "0.0.0.0:9000", "--threads", "4"}, true, "0.0.0.0", 9000, 4},
      {{"--listen", "[::1]:9000"}, true, "::1", 9000, 16},
      {{"--listen", "127.0.0.1"}, false, "", 0, 0},
      {{"--listen", "127.0.0.1:65536"}, false, "", 0, 0},
      {{"--listen", "127.0.0.1:-1"}, false, "", 0, 0},
      {{"--listen", ":80"}, false, "", 0, 0},
      {{"--listen"}, false, "", 0, 0},
      {{"--threads", "0"}, false, "", 0, 0},
      {{"--threads", "8x"}, false, "", 0, 0},
      {{"--store", ""}, false, "", 0, 0},
      {{"--port", "80"}, false, "", 0, 0},
  };
  for (const Case& c : cases) {
    // The program name comes first, as in a real argv, so the case words follow it.
    std::vector<const char*> argv{"lumo-serviced"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ServerOptions options;
    std::string error;
    const bool ok = ParseServerOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    // Only the first word labels a failure message.
    const std::string line = c.words.empty() ? "(none)" : std::string(c.words[0]) + " ...";
    ASSERT_EQ(c.ok, ok) << line << " " << error;
    if (!ok) {
      // Each refusal must come with an error text.
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(c.host, options.host) << line;
    EXPECT_EQ(c.port, options.port) << line;
    EXPECT_EQ(c.threads, options.limits.threads) << line;
  }
  // --help still parses as success and is recorded together with the paths given before it.
  const char* const withPaths[] = {"lumo-serviced", "--store", "/tmp/s.sqlite", "--data", "/tmp/d", "--help"};
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(ParseServerOptions(6, withPaths, options, error));
  EXPECT_EQ("/tmp/s.sqlite", options.storePath);
  EXPECT_EQ("/tmp/d", options.dataFolder);
  EXPECT_TRUE(options.help);
}

// Each flag lands in its own limit field. --allow-host given twice keeps both names in order, and
// the millisecond and second flags become durations whose counts are checked.
TEST(ServerOptions, Limits) {
  const char* const words[] = {"lumo-serviced", "--max-connections", "100", "--max-per-address", "0",
                               "--request-seconds", "3", "--idle-seconds", "4", "--max-headers", "20",
                               "--max-header-bytes", "8192", "--max-body-bytes", "2048", "--allow-host", "a.example",
                               "--allow-host", "b.example", "--allow-origin", "*", "--login-free-failures", "1",
                               "--login-delay-ms", "50", "--login-max-delay-ms", "400", "--login-refuse-after", "5",
                               "--address-refuse-after", "9", "--lockout-seconds", "2"};
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(ParseServerOptions(static_cast<int>(std::size(words)), words, options, error)) << error;
  const ServerLimits& l = options.limits;
  EXPECT_EQ(100u, l.maxConnections);
  EXPECT_EQ(0u, l.maxPerAddress);
  EXPECT_EQ(3u, l.requestSeconds);
  EXPECT_EQ(4u, l.idleSeconds);
  EXPECT_EQ(20u, l.maxHeaders);
  EXPECT_EQ(8192u, l.maxHeaderBytes);
  EXPECT_EQ(2048u, l.maxBodyBytes);
  EXPECT_EQ((std::vector<std::string>{"a.example", "b.example"}), l.allowedHosts);
  EXPECT_EQ(std::vector<std::string>{"*"}, l.allowedOrigins);
  EXPECT_EQ(1u, l.throttle.freeFailures);
  EXPECT_EQ(50, l.throttle.firstDelay.count());
  EXPECT_EQ(400, l.throttle.maxDelay.count());
  EXPECT_EQ(5u, l.throttle.accountRefuseAfter);
  EXPECT_EQ(9u, l.throttle.addressRefuseAfter);
  EXPECT_EQ(2, l.throttle.lockout.count());

  // A zero request time, a 100-byte header limit, an empty origin and a first delay above the
  // maximum delay are refused. The same options object is reused for each try.
  for (const std::vector<const char*>& bad : std::vector<std::vector<const char*>>{
           {"lumo-serviced", "--request-seconds", "0"},
           {"lumo-serviced", "--max-header-bytes", "100"},
           {"lumo-serviced", "--allow-origin", ""},
           {"lumo-serviced", "--login-delay-ms", "500", "--login-max-delay-ms", "100"}}) {
    EXPECT_FALSE(ParseServerOptions(static_cast<int>(bad.size()), bad.data(), options, error)) << bad[1];
  }
}

} // namespace
