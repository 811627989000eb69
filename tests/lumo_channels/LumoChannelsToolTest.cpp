// Runs the built lumo-channels on generated databases, as support staff would.
#include "channels/database/CRVChannelDatabase.h"
#include "tests/common/TestSupport.h"
#include "tests/lumo_channels/ChannelsToolTest.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using testsupport::Has;
using testsupport::ToolRun;

namespace {

// Every test starts from db.json, a generated database of 120 services saved as JSON.
class LumoChannelsTool : public ChannelsToolTest {
protected:
  void SetUp() override {
    ChannelsToolTest::SetUp();
    CRVChannelDatabase db;
    GenerateDatabase(db, {120, 4, false});
    // SaveToFile returns 0 on success; the tests below depend on this file.
    ASSERT_EQ(db.SaveToFile(1, Path("db.json").c_str()), 0);
  }
};

TEST_F(LumoChannelsTool, HelpVersionAndWrongUsage) {
  const ToolRun help = Run({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // Help must name every command and the --db option, plus the TV application's default database
  // file.
  for (const char* cmd : {"show", "list", "convert", "check", "--db"}) EXPECT_TRUE(Has(help.out, cmd)) << cmd;
  EXPECT_TRUE(Has(help.out, "ChannelDatabase.xml"));
  const ToolRun version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(Has(version.out, "lumo-channels "));
  // Five wrong uses: no arguments, an unknown command, an unknown class, an unknown system, and
  // convert to a .txt file. Each must exit 2, print nothing on stdout, and print an error starting
  // with the program name.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"frobnicate"}, {"list", Path("db.json"), "--class", "tele"},
        {"list", Path("db.json"), "--system", "DVB-X"}, {"convert", Path("db.json"), Path("out.txt")}}) {
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "" : args[0]);
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(Has(run.err, "lumo-channels: ")) << run.err;
  }
}

// The tool's output is checked against what the library itself reads from the same file.
TEST_F(LumoChannelsTool, ShowAndListAgreeWithTheDatabase) {
  CRVChannelDatabase db;
  ASSERT_EQ(db.LoadFromFile(Path("db.json").c_str(), 0), 0);
  const ToolRun show = Run({"show", Path("db.json")});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_TRUE(Has(show.out, std::to_string(db.Tunerequests.size()) + " services"));
  // The literal is split after the hex escape because E is a hex digit and would otherwise be read
  // as part of the escape.
  EXPECT_TRUE(Has(show.out, "19.2\xC2\xB0" "E"));

  CRVChannellist radio;
  db.GetChannellist(&radio, RVDVR_MEDIATYPE_DVBS, 0, RV_NO_KEY, RV_CLASS_RADIO, -1, 1, 0);
  const ToolRun list = Run({"--db", Path("db.json"), "list", "--system", "dvbs", "--class", "radio", "--json"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  json_object* parsed = json_tokener_parse(list.out.c_str());
  ASSERT_NE(parsed, nullptr) << list.out;
  // Both the length and the first name must match the library's list, so the tool must keep the
  // library's order too.
  ASSERT_EQ(json_object_array_length(parsed), radio.Channels.size());
  json_object* first = json_object_array_get_idx(parsed, 0);
  json_object* name = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(first, "name", &name));
  EXPECT_EQ(std::string(json_object_get_string(name)), radio.Channels.front().Name.str());
  json_object_put(parsed);

  const ToolRun text = Run({"list", Path("db.json")});
  ASSERT_EQ(text.exitCode, 0);
  // The text list has one line per service plus one more, e.g. 121 newlines for the 120 services.
  EXPECT_EQ(static_cast<std::size_t>(std::count(text.out.begin(), text.out.end(), '\n')), db.Tunerequests.size() + 1);
}

TEST_F(LumoChannelsTool, ConvertAndCheck) {
  const ToolRun convert = Run({"convert", Path("db.json"), Path("copy.json")});
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  EXPECT_EQ(Run({"check", Path("copy.json")}).exitCode, 0);

  // Cut in the middle: the place where it breaks is named.
  const std::string whole = testsupport::ReadFile(Path("db.json"));
  // The file is cut to its first half, which leaves the JSON unfinished.
  std::ofstream(Path("cut.json"), std::ios::binary) << whole.substr(0, whole.size() / 2);
  const ToolRun cut = Run({"check", Path("cut.json")});
  EXPECT_EQ(cut.exitCode, 1);
  EXPECT_TRUE(Has(cut.err, "cut.json: line ")) << cut.err;
  EXPECT_EQ(Run({"convert", Path("cut.json"), Path("cut2.json")}).exitCode, 1);
  // A failed convert must not leave a partial output file behind.
  EXPECT_FALSE(fs::exists(Path("cut2.json")));

  // A service without a key is named with its place.
  std::string broken = whole;
  // The first "Key" after "Tunerequests" belongs to the first service; replacing the five
  // characters with "Kex" removes that service's key.
  const std::size_t key = broken.find("\"Key\"", broken.find("\"Tunerequests\""));
  broken.replace(key, 5, "\"Kex\"");
  std::ofstream(Path("nokey.json"), std::ios::binary) << broken;
  const ToolRun check = Run({"check", Path("nokey.json")});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_TRUE(Has(check.err, "Tuningspaces[0].Tunelocators[0].Tunerequests[0]")) << check.err;
  // Exactly one problem is counted for the single broken service.
  EXPECT_TRUE(Has(check.out, "1 problems"));

  // With no file given, show looks for the TV application's database. The private XDG folders hold
  // none, so the run fails with exit code 1.
  const ToolRun missing = Run({"show"});  // the TV application's database is not there
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(Has(missing.err, "ChannelDatabase.xml")) << missing.err;
}

TEST_F(LumoChannelsTool, XmlFilesConvertShowAndCheck) {
  const ToolRun toXml = Run({"convert", Path("db.json"), Path("db.xml")});
  ASSERT_EQ(toXml.exitCode, 0) << toXml.err;
  // Converting reports the number of services written, which is the 120 generated in SetUp.
  EXPECT_TRUE(Has(toXml.out, "120 services")) << toXml.out;
  const ToolRun show = Run({"show", Path("db.xml")});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  std::string shown = show.out;
  // Each occurrence of db.xml is replaced in turn; the search restarts from the front each time.
  // The loop ends because "db.json" does not contain "db.xml".
  for (std::size_t at = shown.find("db.xml"); at != std::string::npos; at = shown.find("db.xml")) {
    shown.replace(at, 6, "db.json");
  }
  EXPECT_EQ(shown, Run({"show", Path("db.json")}).out) << "the same database, whatever its format";
  ASSERT_EQ(Run({"convert", Path("db.xml"), Path("back.json")}).exitCode, 0);
  EXPECT_EQ(Run({"check", Path("back.json")}).exitCode, 0);

  // One DVB-S service that does not validate: DVB-S is left out, and said so.
  std::string xml = testsupport::ReadFile(Path("db.xml"));
  // Only the first DVB-S service element is changed.
  const std::size_t service = xml.find("<Tunerequest_dvbs ");
  ASSERT_NE(service, std::string::npos);
  const std::size_t onid = xml.find(" ONID=\"", service);
  // Everything from " ONID=" up to " TSID=" is replaced, so any attributes between them are
  // dropped, and ONID and SID become 0.
  xml.replace(onid, xml.find(" TSID=", onid) - onid, " ONID=\"0\" SID=\"0\"");
  const std::size_t tsid = xml.find(" TSID=\"", onid);
  // The offset of 7 skips ` TSID="` to find the closing quote, and the +1 replaces that quote as
  // well.
  xml.replace(tsid, xml.find('"', tsid + 7) - tsid + 1, " TSID=\"0\"");
  std::ofstream(Path("bad.xml"), std::ios::binary) << xml;
  const ToolRun check = Run({"check", Path("bad.xml")});
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_TRUE(Has(check.err, "left out every DVB-S record")) << check.err;
  // The error names the bad record by its element path and line.
  EXPECT_TRUE(Has(check.err, "Tunerequests/Tunerequests_dvbs/Tunerequest_dvbs[0] (line ")) << check.err;
  // The remaining systems still load, and the output says so.
  EXPECT_TRUE(Has(check.out, "services loaded")) << check.out;
  EXPECT_EQ(Run({"convert", Path("bad.xml"), Path("bad.json")}).exitCode, 1);
  // As with the cut file, a failed convert writes nothing.
  EXPECT_FALSE(fs::exists(Path("bad.json")));
}

} // namespace
