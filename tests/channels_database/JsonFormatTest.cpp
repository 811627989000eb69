/*
 * Tests the JSON form of the channel database from end to end. It covers the exact text the writer
 * produces, a full round trip of a generated database, the reader's defaults, type rules and
 * problem report, broken input, favourite lists and the file's permissions. Each test gets its own
 * temporary directory from the fixture, which TearDown removes. Keys in the written file are JSON
 * keys built from a record's tuning data, so records read back are looked up under those keys
 * rather than under the in-memory ones. Timestamps are masked before any text comparison.
 */
#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVChannelParser_Json.h"
#include "channels/database/ChannelKeys.h"
#include "StoreTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

namespace fs = std::filesystem;
using namespace storetest;

namespace {

class JsonFormat : public ::testing::Test {
protected:
  // mkdtemp replaces the XXXXXX in place, so the pattern string itself becomes the directory name.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rvjson-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  static std::string WithoutTime(const std::string& text) {
    // The UTC field carries the save time. Setting it to 0 lets two saves be compared byte for
    // byte.
    return std::regex_replace(text, std::regex("\"UTC\": [0-9]+"), "\"UTC\": 0");
  }
  std::string m_dir;
};

// The key a tune request gets when its JSON form is read back.
std::uint64_t ReadBackKey(const CRVChannelDatabase& db, const CRVTunerequest& t) {
  const CRVLocator& loc = db.Locators.at(t.LocatorKey);
  // DVB-T requests are stored under their own key XORed with their locator's key, which keeps one
  // service on two transmitters apart. Other requests keep their JSON key as read.
  return t.MediaType == RVDVR_MEDIATYPE_DVBT ? t.JsonKey ^ loc.JsonKey : t.JsonKey;
}

TEST_F(JsonFormat, WriterLayoutEscapingAndOmissions) {
  CRVChannelDatabase db;
  // Tuning space key 10 and locator key 20 are in-memory keys; the file shows keys built from the
  // data instead.
  AddSpace(db, RVDVR_MEDIATYPE_DVBS, 10);
  CRVLocator loc(RVDVR_MEDIATYPE_DVBS);
  loc.Key = 20;
  loc.TuningspaceKey = 10;
  // Frequency 11494000 kHz and TSID 1101 appear in the locator's key as AF6270 and 044D in hex.
  // FEC value 9 is written as the pair 6/7, and the 8VSB modulation comes out as 8PSK.
  loc.Params.DvbS = {11494000, 1101, RV_MODULATION_8VSB, 27500, 9, RV_POLARISATION_HORIZONTAL, RV_DELIVERY_DVBS2};
  std::uint64_t key = 0;
  ASSERT_EQ(db.AddLocator(&loc, &key), 0);
  CRVTunerequest t = Service(RVDVR_MEDIATYPE_DVBS, 30, 20, "Das \"Erste\" HD", RV_SERVICE_TV_FTA, 28106);
  t.VideoType = RV_VIDEOTYPE_HD;
  t.VideoFormat = 3;
  t.IsoLanguage = "deu";
  const struct {
    int category, sub, pid;
    std::uint16_t lang;
  } streams[] = {{1, 0x10002, 5101, 0}, {2, 0x20001, 5102, 0x0407}, {4, 0x40001, 5104, 0x0407}, {2, 0x20003, 5106, 0x0809}};
  for (const auto& s : streams) {
    RV_SUBSTREAM* slot = t.Substreams.FirstFree();
    slot->Category = s.category;
    slot->SubCategory = s.sub;
    slot->StreamId = s.pid;
    slot->Language = s.lang;
  }
  AddService(db, t);
  // An analogue service is left out with its tuning space and locator.
  AddService(db, Service(RVDVR_MEDIATYPE_TV_ANALOG, 31, AddLoc(db, 1, 21, AddSpace(db, 1, 11), 471250), "Analog"));

  // Saving to a .xml path writes channels.json beside it, and no .xml file is created.
  ASSERT_EQ(db.SaveToFile(1, Path("channels.xml").c_str()), 0);
  // The text starts with a UTF-8 byte order mark. SID 28106 shows as 6DCA in the request key, and
  // the quotes in the name are escaped with backslashes.
  const std::string expected =
      "\xEF\xBB\xBF{\n"
      "  \"Version\": 1,\n"
      "  \"UTC\": 0,\n"
      "  \"Tuningspaces\":[\n"
      "    {\n"
      "      \"Key\": \"00040000C0FFFFFF\",\n"
      "      \"SystemType\": \"DVBS\",\n"
      "      \"Name\": \"DVB-S\",\n"
      "      \"OrbitalPosition\": 192,\n"
      "      \"Tunelocators\":[\n"
      "        {\n"
      "          \"Key\": \"00AF6270044D00FF\",\n"
      "          \"TSID\": 1101,\n"
      "          \"FrequencyKhz\": 11494000,\n"
      "          \"SymbolrateKs\": 27500,\n"
      "          \"FecNumer\": 6,\n"
      "          \"FecDenom\": 7,\n"
      "          \"Polarization\": \"Horizontal\",\n"
      "          \"Modulation\": \"8PSK\",\n"
      "          \"ModulationV2\": \"8PSK\",\n"
      "          \"DeliverySystem\": \"DVBS2\",\n"
      "          \"Tunerequests\":[\n"
      "            {\n"
      "              \"Key\": \"00016DCA020301FF\",\n"
      "              \"Name\": \"Das \\\"Erste\\\" HD\",\n"
      "              \"OriginalName\": \"Das \\\"Erste\\\" HD\",\n"
      "              \"Language\": \"deu\",\n"
      "              \"ServiceType\": \"HDTV\",\n"
      "              \"Transmission\": \"FTA\",\n"
      "              \"SID\": 28106,\n"
      "              \"ONID\": 1,\n"
      "              \"VideoType\": \"H264\",\n"
      "              \"PIDs\": \"5101-13,5102-1-deu,5106-12-eng,5104-2-deu\"\n"
      "            }\n"
      "          ]\n"
      "        }\n"
      "      ]\n"
      "    }\n"
      "  ]\n"
      "}";
  EXPECT_EQ(WithoutTime(testsupport::ReadFile(Path("channels.json"))), expected);
  EXPECT_FALSE(fs::exists(Path("channels.xml")));

  CRVChannelDatabase back;
  ASSERT_EQ(back.LoadFromFile(Path("channels.json").c_str(), 0), 0);
  ASSERT_EQ(back.Tunerequests.size(), 1u);
  EXPECT_EQ(back.Tunerequests.begin()->second.Name, "Das \"Erste\" HD");
  EXPECT_EQ(back.Locators.begin()->second.Params.DvbS.InnerFECRate, -1);  // the pair is not read
}

TEST_F(JsonFormat, GeneratedDatabaseRoundTrip) {
  CRVChannelDatabase db;
  GenerateDatabase(db, {600, 7, true});
  std::size_t digital = 0, terrestrial = 0;
  for (const auto& [k, t] : db.Tunerequests) {
    digital += RV_IsDvb(t.MediaType) ? 1 : 0;
    terrestrial += t.MediaType == RVDVR_MEDIATYPE_DVBT ? 1 : 0;
  }
  ASSERT_GT(terrestrial, 0u);
  // The generated database must hold DVB-T services and some non-DVB ones, so both the XOR key and
  // the leaving-out of analogue services are exercised.
  ASSERT_LT(digital, db.Tunerequests.size());
  ASSERT_EQ(db.SaveToFile(1, Path("a.json").c_str()), 0);

  CRVChannelDatabase back;
  ASSERT_EQ(back.LoadFromFile(Path("a.json").c_str(), 0), 0);
  ASSERT_EQ(back.Tunerequests.size(), digital) << "every digital service, the same one on two transmitters twice";
  for (const auto& [k, t] : db.Tunerequests) {
    if (!RV_IsDvb(t.MediaType)) continue;
    // Requests read back are keyed by their JSON key (or by the XOR for DVB-T), not by the key
    // they had before saving.
    const auto found = back.Tunerequests.find(ReadBackKey(db, t));
    ASSERT_NE(found, back.Tunerequests.end()) << t.Name.str();
    const CRVTunerequest& r = found->second;
    SCOPED_TRACE(t.Name.str());
    EXPECT_EQ(r.Name, t.Name);
    EXPECT_EQ(r.OriginalName, t.OriginalName);
    EXPECT_EQ(r.ProviderName, t.ProviderName);
    EXPECT_EQ(r.IsoLanguage, t.IsoLanguage);
    EXPECT_EQ(r.Language, t.Language);
    EXPECT_EQ(r.ServiceType, t.ServiceType);
    EXPECT_EQ(r.VideoType, t.VideoType);
    EXPECT_EQ(r.VideoFormat, t.VideoFormat);
    EXPECT_EQ(r.ONID, t.ONID);
    EXPECT_EQ(r.SID, t.SID);
    EXPECT_EQ(r.TSID, t.TSID);
    EXPECT_EQ(r.BroadcasterId, t.BroadcasterId);
    EXPECT_EQ(r.HasLogicalChannelInfo, t.HasLogicalChannelInfo);
    EXPECT_EQ(r.LogicalChannelNumber, t.LogicalChannelNumber);
    EXPECT_EQ(r.Active, t.Active);
    EXPECT_TRUE(r.Substreams == t.Substreams);
    const CRVLocator& a = db.Locators.at(t.LocatorKey);
    const CRVLocator& b = back.Locators.at(r.LocatorKey);
    // A locator read back carries the original's JSON key as its own key.
    EXPECT_EQ(b.Key, a.JsonKey);
    EXPECT_EQ(b.Name, a.Name);
    // Slot 4 is skipped. For DVB-S it holds the FEC, which is written as a numerator and
    // denominator that the reader does not turn back into a value.
    for (int slot : {0, 1, 2, 3, 5, 6}) EXPECT_EQ(b.Params.Slots[slot], a.Params.Slots[slot]) << slot;
    const CRVTuningspace& ta = db.Tuningspaces.at(a.TuningspaceKey);
    const CRVTuningspace& tb = back.Tuningspaces.at(b.TuningspaceKey);
    EXPECT_EQ(tb.Name, ta.Name);
    EXPECT_EQ(tb.SystemType, ta.SystemType);
    EXPECT_EQ(tb.DvbS.OrbitalPosition, ta.DvbS.OrbitalPosition);
  }
  // What was read writes the same file again.
  ASSERT_EQ(back.SaveToFile(1, Path("b.json").c_str()), 0);
  CRVChannelDatabase again;
  ASSERT_EQ(again.LoadFromFile(Path("b.json").c_str(), 0), 0);
  ASSERT_EQ(again.SaveToFile(1, Path("c.json").c_str()), 0);
  // Loading and saving again must reach a fixed point: b.json and c.json must match once their
  // timestamps are masked.
  EXPECT_EQ(WithoutTime(testsupport::ReadFile(Path("b.json"))), WithoutTime(testsupport::ReadFile(Path("c.json"))));
}

TEST_F(JsonFormat, ReaderRules) {
  // The input holds several problem cases: a request without a key, one without a name, values of
  // the wrong JSON type, a tuning space with an unknown system type, and a DVB-T service whose
  // stored key is XORed with its locator's key.
  const std::string text = R"({"Version": 1, "Tuningspaces": [
    {"Key": "0008000000FFFFFF", "SystemType": "DVBC", "Name": "Kabel", "Tunelocators": [
      {"Key": "000547900041FFFF", "TSID": 65, "FrequencyKhz": 346000, "SymbolrateKs": 6900,
       "Modulation": "QAM256", "ModulationV2": "", "Tunerequests": [
        {"Key": "0001000101010100", "Name": "PIDs", "ServiceType": "TV", "SID": 1, "ONID": 1,
         "PIDs": "101-0,102-1-deu,103-2,-5-1,104-99,105-14-xx"},
        {"Key": "0001000203000100", "Name": "Disabled radio", "ServiceType": "Radio", "Transmission": "Scrambled",
         "SID": 2, "ONID": 1, "Disabled": 1, "Language": "ger", "LCN": 7},
        {"Name": "No key", "SID": 3, "ONID": 1},
        {"Key": "0001000400000100", "Name": "Wrong types", "SID": "4", "ONID": 1, "BroadcasterId": "9"},
        {"Key": "0001000500000100", "SID": 5, "ONID": 1}
      ]}]},
    {"Key": "1", "SystemType": "PAL", "Name": "Unknown system", "Tunelocators": [
      {"Key": "2", "TSID": 1, "FrequencyKhz": 1, "Tunerequests": [{"Key": "3", "Name": "Skipped", "SID": 1, "ONID": 1}]}]},
    {"Key": "0002FFFFFFFFFFFF", "SystemType": "DVBT", "Name": "Antenne", "Tunelocators": [
      {"Key": "00073F6000010000", "TSID": 1, "FrequencyKhz": 474000, "BandwidthKhz": 8000, "Tunerequests": [
        {"Key": "2114000101010100", "Name": "T", "SID": 1, "ONID": 8468, "ServiceType": "HDTV", "VideoType": "MPEG4"}]}]}
  ]})";
  CRVChannelDatabase db;
  CRVChannelParser_Json parser;
  ASSERT_EQ(parser.LoadDatabaseFromText(text, "test.json", &db), 0);
  // The PAL tuning space is dropped together with its locator and request, leaving two spaces and
  // two locators.
  EXPECT_EQ(db.Tuningspaces.size(), 2u);
  EXPECT_EQ(db.Locators.size(), 2u);
  ASSERT_EQ(db.Tunerequests.size(), 4u);
  const RVLoadReport& report = parser.LastReport();
  // Index 0 counts tuning spaces and index 2 counts requests. The request under the PAL space is
  // not even counted as seen, so 6 requests are seen. The keyless and nameless requests then leave
  // 4 added.
  EXPECT_EQ(report.seen[0], 3);
  EXPECT_EQ(report.added[0], 2);
  EXPECT_EQ(report.seen[2], 6);
  EXPECT_EQ(report.added[2], 4);
  // Each problem gives the item's path, its name in quotes and the reason. The wrong-typed values
  // produce no entry.
  const std::vector<std::string> problems = {
      "Tuningspaces[0].Tunelocators[0].Tunerequests[2] \"No key\": no key",
      "Tuningspaces[0].Tunelocators[0].Tunerequests[4] \"\": not valid",
      "Tuningspaces[1] \"Unknown system\": not valid, left out with what it holds"};
  EXPECT_EQ(report.problems, problems);

  const CRVLocator& cable = db.Locators.at(0x000547900041FFFFull);
  EXPECT_EQ(cable.Params.DvbC.Modulation, RV_MODULATION_QAM256);
  EXPECT_EQ(cable.Params.DvbC.SymbolRate, 6900);

  const CRVTunerequest& pids = db.Tunerequests.at(0x0001000101010100ull);
  // Of six PID entries, the one with no PID and the one with category 99 are dropped. Audio and
  // teletext are tied to video PID 101, teletext gets index page 100, and the unknown language
  // code xx becomes 0.
  EXPECT_EQ(pids.Substreams.UsedCount(), 4u);
  EXPECT_EQ(pids.Substreams[0].Category, RV_STREAM_VIDEO);
  EXPECT_EQ(pids.Substreams[0].StreamId, 101);
  EXPECT_EQ(pids.Substreams[1].Category, RV_STREAM_AUDIO);
  EXPECT_EQ(pids.Substreams[1].Language, 0x0407);
  EXPECT_EQ(pids.Substreams[1].VideoId, 101);
  EXPECT_EQ(pids.Substreams[1].Audio.IsStereo, 1);
  EXPECT_EQ(pids.Substreams[2].Category, RV_STREAM_TELETEXT);
  EXPECT_EQ(pids.Substreams[2].Teletext.IndexPage, 100);
  EXPECT_EQ(pids.Substreams[2].VideoId, 101);
  EXPECT_EQ(pids.Substreams[3].Category, RV_STREAM_SUBTITLE);
  EXPECT_EQ(pids.Substreams[3].Language, 0);  // unknown code
  EXPECT_EQ(pids.Active, RV_ACTIVE_ENABLED);
  // With no Transmission field, TV is read as free-to-air. The TSID comes from the locator, signal
  // strength defaults to 100, and the ISO language stays empty.
  EXPECT_EQ(pids.ServiceType, RV_SERVICE_TV_FTA);
  EXPECT_EQ(pids.TSID, 65);
  EXPECT_EQ(pids.SignalStrength, 100);
  EXPECT_EQ(pids.IsoLanguage, "");

  const CRVTunerequest& radio = db.Tunerequests.at(0x0001000203000100ull);
  EXPECT_EQ(radio.Active, RV_ACTIVE_DISABLED);
  EXPECT_EQ(radio.ServiceType, RV_SERVICE_RADIO_SCRAMBLED);
  EXPECT_EQ(radio.IsoLanguage, "ger");
  // The three-letter code is also turned into a language name.
  EXPECT_EQ(radio.Language, "Deutsch");
  EXPECT_EQ(radio.LogicalChannelNumber, 7);
  EXPECT_EQ(radio.VisibleService, 1);

  const CRVTunerequest& wrong = db.Tunerequests.at(0x0001000400000100ull);
  // A string where a number is expected reads as 0 rather than rejecting the service, and a
  // missing ServiceType gives RV_SERVICE_UNKNOWN.
  EXPECT_EQ(wrong.SID, 0);
  EXPECT_EQ(wrong.BroadcasterId, 0u);
  EXPECT_EQ(wrong.ServiceType, RV_SERVICE_UNKNOWN);

  // The DVB-T request is stored under the key from the file XORed with its locator's key, as
  // ReadBackKey assumes.
  const std::uint64_t terrestrialKey = 0x2114000101010100ull ^ 0x00073F6000010000ull;
  ASSERT_EQ(db.Tunerequests.count(terrestrialKey), 1u);
  const CRVTunerequest& t = db.Tunerequests.at(terrestrialKey);
  // HDTV with MPEG4 gives VideoType HD and VideoFormat 2, and BandwidthKhz 8000 becomes 8.
  EXPECT_EQ(t.VideoType, RV_VIDEOTYPE_HD);
  EXPECT_EQ(t.VideoFormat, 2);
  EXPECT_EQ(db.Locators.at(0x00073F6000010000ull).Params.DvbT.Bandwidth, 8);
}

TEST_F(JsonFormat, BrokenFilesSayWhereAndAddNothing) {
  CRVChannelParser_Json parser;
  CRVChannelDatabase db;
  // A syntax error returns -10 with the file name and line in LastError, and nothing reaches the
  // database.
  EXPECT_EQ(parser.LoadDatabaseFromText("{\n \"Tuningspaces\": [\n {\"Key\": }", "broken.json", &db), -10);
  EXPECT_NE(parser.LastError().find("broken.json: line 3"), std::string::npos) << parser.LastError();
  EXPECT_TRUE(db.Tuningspaces.empty());
  // Valid JSON without a Tuningspaces array, or not an object at all, returns -100. Text after the
  // closing brace counts as a syntax error, and a leading byte order mark is accepted.
  EXPECT_EQ(parser.LoadDatabaseFromText("{\"Version\": 1}", "x.json", &db), -100);
  EXPECT_EQ(parser.LoadDatabaseFromText("[1, 2]", "x.json", &db), -100);
  EXPECT_EQ(parser.LoadDatabaseFromText("{\"Tuningspaces\": []} trailing", "x.json", &db), -10);
  EXPECT_EQ(parser.LoadDatabaseFromText("\xEF\xBB\xBF{\"Tuningspaces\": []}\n", "bom.json", &db), 0);
}

TEST_F(JsonFormat, FavouritesRoundTrip) {
  CRVChannelDatabase db;
  GenerateDatabase(db, {300, 3, false});
  CRVChannellist lists[2];
  // The list is filled from the generated database, and only its first 40 channels are kept.
  ASSERT_EQ(db.GetChannellist(&lists[0], -1, 0, RV_NO_KEY, 0, -1, 0, 0), 0);
  lists[0].Channels.resize(40);
  // Quotes, a dash and an umlaut in the name must survive the round trip.
  lists[0].ListName = "Meine \"Liebsten\" – Süd";
  lists[0].ListKey = 0x0123456789ABCDEFull;
  lists[0].Country = "DEU";
  lists[0].Language = "deu";
  lists[1].ListName = "Leer";
  lists[1].ListKey = 1;

  CRVChannelParser_Json parser;
  ASSERT_EQ(parser.SaveChannellistsInternal(Path("fav.json").c_str(), lists, 2), 0);
  // A first save creates no .bak file.
  EXPECT_FALSE(fs::exists(Path("fav.json.bak")));
  CRVChannellist back[3];
  // Three targets are given for two lists, so the third stays empty. Fields that were never set,
  // such as Category, come back empty.
  ASSERT_EQ(parser.LoadChannellistsInternal(Path("fav.json").c_str(), back, 3), 0);
  EXPECT_EQ(back[0].ListName, lists[0].ListName);
  EXPECT_EQ(back[0].ListKey, lists[0].ListKey);
  EXPECT_EQ(back[0].Country, "DEU");
  EXPECT_EQ(back[0].Category, "");
  EXPECT_EQ(back[1].ListName, "Leer");
  EXPECT_TRUE(back[1].Channels.empty());
  EXPECT_TRUE(back[2].ListName.empty());
  ASSERT_EQ(back[0].Channels.size(), 40u);
  auto it = back[0].Channels.begin();
  for (const CRVChannel& ch : lists[0].Channels) {
    const CRVChannel& r = *it++;
    SCOPED_TRACE(ch.Name.str());
    EXPECT_EQ(r.Name, ch.Name);
    // The OriginalName read back equals the saved Name.
    EXPECT_EQ(r.OriginalName, ch.Name);
    EXPECT_EQ(r.ProviderName, ch.ProviderName);
    EXPECT_EQ(r.CombinedKey, ch.CombinedKey);
    EXPECT_EQ(r.TuningspaceKey, ch.TuningspaceKey);
    EXPECT_EQ(r.LocatorKey, ch.LocatorKey);
    EXPECT_EQ(r.TunerequestKey, ch.TunerequestKey);
    EXPECT_EQ(r.MediaType, ch.MediaType);
    EXPECT_EQ(r.Frequency, ch.Frequency);
    EXPECT_EQ(r.ServiceType, ch.ServiceType);
    EXPECT_EQ(r.LogicalChannelNumber, ch.LogicalChannelNumber);
  }
  // Only as many lists as asked for; one list without items makes the result -100.
  CRVChannellist one;
  // LoadChannellists fills just one target, from the first list.
  EXPECT_EQ(parser.LoadChannellists(Path("fav.json").c_str(), &one), 0);
  EXPECT_EQ(one.Channels.size(), 40u);
  CRVChannellist noItems;
  EXPECT_EQ(parser.LoadChannellistsFromText(R"({"Favourites": [{"Name": "x"}]})", "f.json", &noItems, 1), -100);
}

TEST_F(JsonFormat, FileIsNotWorldWritable) {
  CRVChannelDatabase db;
  GenerateDatabase(db, {20, 1, false});
  // With the umask at 0 nothing is masked off, so the file's mode is exactly what the writer asked
  // for, and the other-write bit must still be clear. The umask is restored before the asserts.
  const mode_t old = ::umask(0);
  const int hr = db.SaveToFile(1, Path("open.json").c_str());
  ::umask(old);
  ASSERT_EQ(hr, 0);
  struct stat st {};
  ASSERT_EQ(::stat(Path("open.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0002, 0u);
}

} // namespace
