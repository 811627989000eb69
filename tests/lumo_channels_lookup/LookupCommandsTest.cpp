// Runs the built lumo-channels look-ups as support staff would.
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::Has;
using testsupport::ToolRun;

// Each test gets a fresh folder under /tmp made from the mkdtemp template. Every run's stderr is
// captured into a file there, and the folder holds no broadcaster file until a test writes one.
class LookupCommands : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lumo_channels_lookup_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    // RV_BROADCASTER_DIR is cleared at both ends so that a test pointing it at its own folder
    // cannot leak into the next test, and each test starts from the shipped broadcaster file.
    unsetenv("RV_BROADCASTER_DIR");
  }
  void TearDown() override {
    unsetenv("RV_BROADCASTER_DIR");
    fs::remove_all(m_root);
  }
  ToolRun Tool(const std::vector<std::string>& args) const {
    return testsupport::RunProgram(testsupport::BuiltProgram("lumo-channels"), args, m_root + "/stderr.txt");
  }
  std::string m_root;
};

TEST_F(LookupCommands, ChannelNames) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string out;
  };
  // 474166000 Hz gives channel 21 only when nearness is allowed, and --exact refuses it. The JSON
  // row shows that 474000000 Hz is also found with "exact": false. Zero finds nothing, exits 1 and
  // leaves stdout empty.
  const Case cases[] = {
      {{"channel-name", "567250000"}, 0, "33\n"},
      {{"channel-name", "327250000", "--standard"}, 0, "S24 (B)\n"},
      {{"channel-name", "474166000", "--digital"}, 0, "21\n"},
      {{"channel-name", "474166000", "--digital", "--exact"}, 1, ""},
      {{"channel-name", "0"}, 1, ""},
      {{"channel-name", "474000000", "--digital", "--json"}, 0,
       "{\"frequency\": 474000000, \"digital\": true, \"exact\": false, \"found\": true, \"name\": \"21\"}\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    // args[1] is the frequency, so a failing row names itself.
    EXPECT_EQ(c.exitCode, run.exitCode) << c.args[1] << " " << run.err;
    EXPECT_EQ(c.out, run.out) << c.args[1];
  }
  // Only the wording is checked here: the stderr message repeats the frequency with its unit.
  const ToolRun none = Tool({"channel-name", "5"});
  EXPECT_TRUE(Has(none.err, "no channel at 5 Hz")) << none.err;
}

TEST_F(LookupCommands, BroadcastersFromTheShippedFileOrTheBuiltInTable) {
  // With RV_BROADCASTER_DIR unset the tool reads the shipped file, and --provider-required still
  // finds BBC1WALHD because its provider BSKYB matches.
  const ToolRun shipped = Tool({"broadcaster", "BBC1WALHD", "--provider", "BSKYB", "--provider-required"});
  EXPECT_EQ(0, shipped.exitCode) << shipped.err;
  EXPECT_EQ("id 1943\nname BBC One Wales HD\nmaster 1901\nstation 402\ndvb 2/2061/8911\n", shipped.out);

  // An empty resources folder: the built-in table answers the same.
  setenv("RV_BROADCASTER_DIR", m_root.c_str(), 1);
  const ToolRun builtin = Tool({"broadcaster", "ORF2E", "--json"});
  EXPECT_EQ(0, builtin.exitCode) << builtin.err;
  // The JSON names the table that answered: "built-in" here, and "file" once a broadcaster file
  // sits in the folder.
  EXPECT_TRUE(Has(builtin.out, "\"table\": \"built-in\", \"id\": 5, \"name\": \"ORF 2 Europe\"")) << builtin.out;
  EXPECT_TRUE(Has(builtin.out, "\"master\": 12, \"country\": \"AT\", \"station\": 15")) << builtin.out;

  // A file of its own: providers, country and the receiver's DVB id decide.
  std::ofstream(m_root + "/channelsort_broadcaster.xml")
      << "<broadcasters>\n"
         "<broadcaster id=\"30\" name=\"ITV1 London\" country=\"GB\" satName=\"ITV1\" satProvider=\"BSKYB\""
         " originalNetworkID=\"2\" transponderID=\"2041\" serviceID=\"6000\"/>\n"
         "<broadcaster id=\"31\" name=\"ITV1 Ireland\" country=\"IE\" satName=\"ITV1\" satProvider=\"BSKYB\""
         " originalNetworkID=\"2\" transponderID=\"2042\" serviceID=\"6010\"/>\n"
         "<broadcaster id=\"32\" name=\"ITV1 Granada\" country=\"GB\" satName=\"ITV1\" satProvider=\"BSKYB\""
         " originalNetworkID=\"2\" transponderID=\"2043\" serviceID=\"6020\"/>\n"
         "</broadcasters>\n";
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string firstLine;
  };
  // The rows show the precedence. With no filter the first ITV1 in the file (id 30) wins, and
  // --country picks 31. A --dvb triple beats both provider and country, picking the GB entry 32.
  // An unknown provider fails only when required, and with --provider-first it falls back to 30.
  // BBC1WALHD fails because the folder's own file replaces the shipped one.
  const Case cases[] = {
      {{"broadcaster", "ITV1"}, 0, "id 30"},
      {{"broadcaster", "ITV1", "--country", "IE"}, 0, "id 31"},
      {{"broadcaster", "ITV1", "--provider", "BSKYB", "--country", "IE", "--dvb", "2/2043/6020"}, 0, "id 32"},
      {{"broadcaster", "ITV1", "--provider", "Other", "--provider-required"}, 1, ""},
      {{"broadcaster", "ITV1", "--provider", "Other", "--provider-first"}, 0, "id 30"},
      {{"broadcaster", "BBC1WALHD"}, 1, ""},
  };
  for (const Case& c : cases) {
    const ToolRun run = Tool(c.args);
    EXPECT_EQ(c.exitCode, run.exitCode) << run.err;
    // When stdout is empty, find returns npos and substr yields the empty string, which is what
    // the failing rows expect.
    EXPECT_EQ(c.firstLine, run.out.substr(0, run.out.find('\n'))) << run.out;
  }
  const ToolRun missing = Tool({"broadcaster", "BBC1WALHD", "--json"});
  EXPECT_EQ("{\"found\": false, \"table\": \"file\"}\n", missing.out);
}

TEST_F(LookupCommands, CniNames) {
  // Hex input gives the short and long name separated by a tab. Decimal 2753 is accepted as well,
  // and JSON reports the CNI in decimal (0x0DFB as 3579).
  const ToolRun hex = Tool({"cni-name", "0x0AC9"});
  EXPECT_EQ(0, hex.exitCode);
  EXPECT_EQ("MTV\tMTV Austria\n", hex.out);
  const ToolRun decimal = Tool({"cni-name", "2753"});
  EXPECT_EQ("ORF 1\n", decimal.out);
  const ToolRun json = Tool({"cni-name", "0x0DFB", "--json"});
  EXPECT_EQ("{\"cni\": 3579, \"found\": true, \"name\": \"MDR\", \"longName\": \"MDR (Thüringen)\"}\n", json.out);
  const ToolRun unknown = Tool({"cni-name", "0x0FFF"});
  EXPECT_EQ(1, unknown.exitCode);
  EXPECT_TRUE(Has(unknown.err, "no station name for CNI 0x0FFF")) << unknown.err;
}

TEST_F(LookupCommands, WrongUsage) {
  // Every row must exit 2, print nothing on stdout and give the help hint on stderr. The rows
  // cover: no command, a missing frequency, a frequency with a unit, a CNI above 0xFFFF or not
  // hex, a DVB id with two parts or a part of 70000, both provider modes at once, and an unknown
  // command.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"channel-name"},
      {"channel-name", "12MHz"},
      {"cni-name", "0x10000"},
      {"cni-name", "0xZZ"},
      {"broadcaster", "X", "--dvb", "1/2"},
      {"broadcaster", "X", "--dvb", "1/2/70000"},
      {"broadcaster", "X", "--provider-first", "--provider-required"},
      {"nonsense"},
  };
  for (const std::vector<std::string>& args : cases) {
    const ToolRun run = Tool(args);
    EXPECT_EQ(2, run.exitCode) << (args.empty() ? "" : args[0]) << " " << run.out;
    EXPECT_TRUE(Has(run.err, "Try 'lumo-channels --help'.")) << run.err;
    EXPECT_EQ("", run.out);
  }
  // --help after a command is not wrong usage: it exits 0 and lists the broadcaster options.
  const ToolRun help = Tool({"broadcaster", "--help"});
  EXPECT_EQ(0, help.exitCode);
  EXPECT_TRUE(Has(help.out, "--provider-required")) << help.out;
}

} // namespace
