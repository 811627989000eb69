// lumo-channelmap as a user runs it: the account the wizard stored, a channel
// database of real station codes, the report; and each way it can fail.
#include "tests/mapping_builder/BuilderTestSupport.h"

#include "settings/CSettingsContainer.h"
#include "tests/channels_database/StoreTestSupport.h"

#include <json-c/json.h>

#include <map>
#include <tuple>
#include <vector>

using namespace buildertest;
using testsupport::Has;
using testsupport::RunProgram;

namespace {

// Each test gets BuilderTest's private home, and these helpers work on it. StoreAccount and
// CreateAccount set up the account that lumo-channelmap logs in with. StationDatabase writes the
// channel file it maps, and Tool runs the built program on it.
class ChannelmapTool : public BuilderTest {
protected:
  // Each call overwrites the one stored account, so a test can store a wrong password and then the
  // right one. A failed ASSERT in this void helper ends only the helper, not the calling test.
  void StoreAccount(const std::string& login, const std::string& password) {
    CSettingsContainer settings(0, 1);
    // The e-mail address is left empty. The target matches the one CreateAccount uses, so the
    // stored login names the same account.
    settings.Settings().lumo.settings = servicetest::MakeSettings(login, password, "", "at.lumo.example");
    settings.Settings().lumo.bEnable = 1;
    ASSERT_EQ(1, settings.SaveSettings());
  }
  // The service account exists; the library is closed again so that only the tool talks to it.
  void CreateAccount() {
    // The login and password here must match what the tests pass to StoreAccount; a run that
    // stores "wrong-password" relies on this account existing.
    ASSERT_EQ(RVEPG_OK, Create(servicetest::MakeSettings("mapper", "secret-1", "mapper@mail.example",
                                                         "at.lumo.example")));
    RVEPG_CloseLumo();
  }
  // Every call writes the same channels.xml under the home root, so a second call replaces the
  // first file; a test that needs two databases must move the first one away.
  std::string SaveDatabase(CRVChannelDatabase& db) {
    const std::string path = m_home.Root() + "/channels.xml";
    // EXPECT rather than ASSERT, so the path is still returned after a failed save; the later load
    // then fails instead.
    EXPECT_EQ(0, db.SaveToFile(0, path.c_str()));
    return path;
  }
  // The generator makes 60 services from the guide's stations, with none made up (madeUpEvery 0).
  // One extra service is added whose name only resembles a station. The tests count on exactly
  // that extra service being the single unmatched channel.
  std::string StationDatabase() {
    CRVChannelDatabase db;
    StationChannelOptions options;
    options.services = 60;
    options.madeUpEvery = 0;
    GenerateStationChannels(db, GuideStations(), options);
    // One the guide does not know by name, but something close to it.
    CRVTunerequest near = storetest::Service(RVDVR_MEDIATYPE_DVBC, 90001, db.Tunerequests.begin()->second.LocatorKey,
                                             "PULS 4 Wien Lokal", RV_SERVICE_TV_FTA, 777);
    // The extra service is given its own ONID and TSID values.
    near.ONID = 0xFF10;
    near.TSID = 4;
    std::uint64_t key = 0;
    // AddTunerequest returns 0 on success and writes the new service's key into key, which is not
    // used further.
    EXPECT_EQ(0, db.AddTunerequest(&near, &key));
    return SaveDatabase(db);
  }
  // stderr is sent to one file under the home root, which every run overwrites. The returned
  // ToolRun carries exitCode, out and err.
  testsupport::ToolRun Tool(const std::vector<std::string>& args) {
    return RunProgram(testsupport::BuiltProgram("lumo-channelmap"), args, m_home.Root() + "/stderr.txt");
  }
};

// Tests of ChannelmapRoad run once for the embedded library and once over the network;
// ChannelmapFailures runs only the embedded way.
class ChannelmapRoad : public ChannelmapTool {};
INSTANTIATE_TEST_SUITE_P(Ways, ChannelmapRoad,
                         ::testing::Values(servicetest::Way::Embedded, servicetest::Way::Network), servicetest::WayName);
class ChannelmapFailures : public ChannelmapTool {};
INSTANTIATE_TEST_SUITE_P(Ways, ChannelmapFailures, ::testing::Values(servicetest::Way::Embedded), servicetest::WayName);

TEST_P(ChannelmapRoad, MapsTheStoredChannelsAndReportsEach) {
  CreateAccount();
  StoreAccount("mapper", "secret-1");
  // The count comes from ClumoMapping reading the saved file, the same file the tool maps. The
  // expected numbers therefore follow what the tool will see rather than the generator's settings.
  const std::string db = StationDatabase();
  CRVChannelDatabase stored;
  ASSERT_EQ(0, stored.LoadFromFile(db.c_str(), 0));
  CRVChannellist list;
  ASSERT_TRUE(ClumoMapping(&stored).GetChannelList(&list));
  const int channelCount = static_cast<int>(list.Channels.size());
  // Guards against a generated list too small to make the counts below meaningful.
  ASSERT_GT(channelCount, 40);
  const testsupport::ToolRun run = Tool({"--db", db, "--json"});
  ASSERT_EQ(0, run.exitCode) << run.err;

  json_object* report = json_tokener_parse(run.out.c_str());
  ASSERT_NE(nullptr, report) << run.out;
  // A member missing from the report yields -1, so the EXPECT below fails with a number instead of
  // reading a null object.
  const auto number = [&](const char* name) {
    json_object* v = nullptr;
    return json_object_object_get_ex(report, name, &v) ? json_object_get_int(v) : -1;
  };
  // For example, with 61 channels in the list the report must give 60 matched and 1 unmatched,
  // that one being the extra service.
  EXPECT_EQ(channelCount - 1, number("matched"));
  EXPECT_EQ(1, number("unmatched"));
  EXPECT_EQ(0, number("skipped"));
  json_object* channels = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(report, "channels", &channels));
  // The report holds one entry per channel, matched or not.
  ASSERT_EQ(static_cast<std::size_t>(channelCount), json_object_array_length(channels));
  bool sawNear = false;
  for (std::size_t i = 0; i < json_object_array_length(channels); ++i) {
    json_object* c = json_object_array_get_idx(channels, i);
    json_object *name = nullptr, *match = nullptr, *suggestions = nullptr;
    json_object_object_get_ex(c, "name", &name);
    json_object_object_get_ex(c, "match", &match);
    // Only the extra service is checked in detail; every other entry is passed over.
    if (std::string(json_object_get_string(name)) != "PULS 4 Wien Lokal") continue;
    sawNear = true;
    EXPECT_STREQ("unmatched", json_object_get_string(match));
    ASSERT_TRUE(json_object_object_get_ex(c, "suggestions", &suggestions));
    ASSERT_GE(json_object_array_length(suggestions), 1u);
    // The best suggestion must be the guide station that the extra service's name was built to
    // resemble.
    EXPECT_STREQ("PULS 4", json_object_get_string(json_object_array_get_idx(suggestions, 0)));
  }
  EXPECT_TRUE(sawNear);
  // Frees the whole parsed tree, including the channel objects read above.
  json_object_put(report);

  // The station ids are in the database file, the map in the login folder.
  CRVChannelDatabase reloaded;
  ASSERT_EQ(0, reloaded.LoadFromFile(db.c_str(), 0));
  int withIds = 0;
  // Counts services that now carry a nonzero LumoID. The tool writes these into the database file,
  // so the count must equal the matched count.
  for (const auto& [key, t] : reloaded.Tunerequests) withIds += t.LumoID != 0;
  EXPECT_EQ(channelCount - 1, withIds);
  CChannelMap map;
  ASSERT_TRUE(map.Open((MappingFolder() + "lumo_Channelmap.xml").c_str()));
  std::int32_t unmatched = 0;
  EXPECT_TRUE(map.GetNbOfUnmatchedRecords(&unmatched));
  EXPECT_EQ(1, unmatched);

  // The text report names the same.
  const testsupport::ToolRun text = Tool({"--db", db});
  ASSERT_EQ(0, text.exitCode) << text.err;
  EXPECT_TRUE(Has(text.out, std::to_string(channelCount - 1) + " matched, 1 unmatched, 0 skipped")) << text.out;
  EXPECT_TRUE(Has(text.out, "closest in the guide: PULS 4")) << text.out;
  // Here stdout and stderr are files, not a terminal, so the tool must print no progress line.
  EXPECT_FALSE(Has(text.err, "Mapping channels")) << "no progress line without a terminal: " << text.err;

  // On a terminal (script gives the tool one) the progress line counts up to 100%.
  const std::string command = testsupport::ShellQuote(testsupport::BuiltProgram("lumo-channelmap")) + " --db " +
                              testsupport::ShellQuote(db);
  // script -q -e -c runs the command under a pseudo terminal and returns the command's own exit
  // code. The terminal output arrives on script's stdout, and the typescript file goes to
  // /dev/null.
  const testsupport::ToolRun terminal =
      RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, m_home.Root() + "/script-stderr.txt");
  ASSERT_EQ(0, terminal.exitCode) << terminal.out << terminal.err;
  EXPECT_TRUE(Has(terminal.out, "Mapping channels")) << terminal.out;
  EXPECT_TRUE(Has(terminal.out, "100%")) << terminal.out;
}

// The whole road of a Linux user: a scanner's channels.conf imported with
// lumo-channels, then mapped; real broadcast identifiers find their stations.
TEST_P(ChannelmapRoad, AnImportedScanIsMapped) {
  CreateAccount();
  StoreAccount("mapper", "secret-1");
  // The file does not exist yet; lumo-channels import creates it from scan.conf.
  const std::string db = m_home.Root() + "/scan.xml";
  const testsupport::ToolRun import =
      RunProgram(testsupport::BuiltProgram("lumo-channels"),
                 {"import", std::string(CHANNEL_IMPORT_DATA) + "/scan.conf", db, "--country", "DE"},
                 m_home.Root() + "/import-stderr.txt");
  ASSERT_EQ(0, import.exitCode) << import.err;

  const testsupport::ToolRun run = Tool({"--db", db, "--json"});
  ASSERT_EQ(0, run.exitCode) << run.err;
  json_object* report = json_tokener_parse(run.out.c_str());
  ASSERT_NE(nullptr, report) << run.out;
  json_object* channels = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(report, "channels", &channels));
  // The key joins the name and the system, e.g. "ZDF HD DVB-S". If two entries share a key, the
  // later one wins.
  std::map<std::string, std::pair<std::string, int>> found;  // "name system" -> match, station
  for (std::size_t i = 0; i < json_object_array_length(channels); ++i) {
    json_object* c = json_object_array_get_idx(channels, i);
    json_object *name = nullptr, *system = nullptr, *match = nullptr, *station = nullptr;
    json_object_object_get_ex(c, "name", &name);
    json_object_object_get_ex(c, "system", &system);
    json_object_object_get_ex(c, "match", &match);
    json_object_object_get_ex(c, "stationId", &station);
    found[std::string(json_object_get_string(name)) + " " + json_object_get_string(system)] = {
        json_object_get_string(match), json_object_get_int(station)};
  }
  json_object_put(report);
  // Satellite services whose triples the station facts hold; one station for SD and HD.
  const std::vector<std::tuple<const char*, const char*, int>> expected = {
      {"Das Erste DVB-S", "station-database", 1}, {"Das Erste HD DVB-S", "station-database", 1},
      {"ZDF DVB-S", "station-database", 2},       {"ZDF HD DVB-S", "station-database", 2},
      {"3sat DVB-S", "station-database", 3},      {"KiKA DVB-S", "station-database", 5}};
  // Each expected service must be in the report, matched through the station database, with the
  // given station id. SD and HD channels share one station.
  for (const auto& [channel, match, station] : expected) {
    ASSERT_TRUE(found.count(channel)) << channel << " not in the report: " << run.out;
    EXPECT_EQ(match, found[channel].first) << channel;
    EXPECT_EQ(station, found[channel].second) << channel;
  }
  // Radio services are no TV channels.
  EXPECT_EQ(0u, found.count("Bayern 3 DVB-S"));

  CRVChannelDatabase mapped;
  ASSERT_EQ(0, mapped.LoadFromFile(db.c_str(), 0));
  int withIds = 0;
  for (const auto& [key, t] : mapped.Tunerequests) withIds += t.LumoID != 0;
  // The check is a lower bound: other imported services may also get ids, but at least the
  // expected ones must have them.
  EXPECT_GE(withIds, static_cast<int>(expected.size()));
}

// The runs depend on their order. The first one needs no account stored yet, and each later run
// changes one thing from the state before it. The expected exit codes are: no account 3, wrong
// password 4, radio-only file 6, unreachable service 5, missing file 1, unknown option 2, help 0.
TEST_P(ChannelmapFailures, EachFailureHasItsMessageAndStatus) {
  CRVChannelDatabase radioOnly;
  const std::uint64_t space = storetest::AddSpace(radioOnly, RVDVR_MEDIATYPE_DVBS, 1);
  const std::uint64_t loc = storetest::AddLoc(radioOnly, RVDVR_MEDIATYPE_DVBS, 2, space);
  // One DVB-S tuning space, one locator and one radio service, so the file holds no TV channel.
  storetest::AddService(radioOnly, storetest::Service(RVDVR_MEDIATYPE_DVBS, 3, loc, "Ö1", RV_SERVICE_RADIO_FTA));
  const std::string radio = SaveDatabase(radioOnly);
  const std::string radioPath = m_home.Root() + "/radio.xml";
  // StationDatabase below writes channels.xml again, which would replace this radio-only file if
  // it were not moved first.
  ASSERT_EQ(0, std::rename(radio.c_str(), radioPath.c_str()));
  const std::string tv = StationDatabase();

  testsupport::ToolRun run = Tool({"--db", tv});
  EXPECT_EQ(3, run.exitCode);
  EXPECT_TRUE(Has(run.err, "no lumo account is stored")) << run.err;

  // The account now exists in the service, but the stored password differs from the one it was
  // created with.
  CreateAccount();
  StoreAccount("mapper", "wrong-password");
  run = Tool({"--db", tv});
  EXPECT_EQ(4, run.exitCode);
  EXPECT_TRUE(Has(run.err, "refused the login 'mapper'")) << run.err;

  StoreAccount("mapper", "secret-1");
  run = Tool({"--db", radioPath});
  EXPECT_EQ(6, run.exitCode);
  EXPECT_TRUE(Has(run.err, "holds no TV channels")) << run.err;

  // The variable is set only for this one run and removed straight after, so the runs that follow
  // use the usual service address.
  setenv("LUMO_SERVICE_URL", "http://127.0.0.1:1", 1);
  run = Tool({"--db", tv});
  unsetenv("LUMO_SERVICE_URL");
  EXPECT_EQ(5, run.exitCode);
  EXPECT_TRUE(Has(run.err, "no connection to the lumo service")) << run.err;

  run = Tool({"--db", m_home.Root() + "/missing.xml"});
  EXPECT_EQ(1, run.exitCode);
  EXPECT_TRUE(Has(run.err, "cannot load the channel database")) << run.err;
  // An unknown option is rejected with exit code 2 before any database or account is touched.
  EXPECT_EQ(2, Tool({"--bogus"}).exitCode);
  run = Tool({"--help"});
  EXPECT_EQ(0, run.exitCode);
  EXPECT_TRUE(Has(run.out, "--db")) << run.out;
}

} // namespace
