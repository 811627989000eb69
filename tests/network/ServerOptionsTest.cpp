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
    std::vector<const char*> argv{"lumo-serviced"};
    argv.insert(argv.end(), c.words.begin(), c.words.end());
    ServerOptions options;
    std::string error;
    const bool ok = ParseServerOptions(static_cast<int>(argv.size()), argv.data(), options, error);
    const std::string line = c.words.empty() ? "(none)" : std::string(c.words[0]) + " ...";
    ASSERT_EQ(c.ok, ok) << line << " " << error;
    if (!ok) {
      EXPECT_FALSE(error.empty()) << line;
      continue;
    }
    EXPECT_EQ(c.host, options.host) << line;
    EXPECT_EQ(c.port, options.port) << line;
    EXPECT_EQ(c.threads, options.threads) << line;
  }
  const char* const withPaths[] = {"lumo-serviced", "--store", "/tmp/s.sqlite", "--data", "/tmp/d", "--help"};
  ServerOptions options;
  std::string error;
  ASSERT_TRUE(ParseServerOptions(6, withPaths, options, error));
  EXPECT_EQ("/tmp/s.sqlite", options.storePath);
  EXPECT_EQ("/tmp/d", options.dataFolder);
  EXPECT_TRUE(options.help);
}

} // namespace
