/*
 * Tests the XML channel database format and the XML channel-list files. Numbers in attributes are
 * read by the xmlattributes functions, which must agree with the CRVXml getters. Whole databases
 * must come back field for field and write the same bytes again. The writer's layout and the
 * empty-file templates are pinned to exact text. Damaged input drops only the broken system, with
 * the same report whether the text comes from memory or a file. Damaged files are copied or moved
 * aside rather than lost, and a channel list can also be built from a folder of media files.
 */
#include "channels/database/CRVChannelDatabase.h"
#include "channels/database/CRVChannelParser_Xml.h"
#include "channels/database/XmlAttributes.h"
#include "StoreTestSupport.h"
#include "platform/files/Files.h"
#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "tests/common/TestSupport.h"
#include "tools/channel-generator/ChannelGenerator.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <vector>

namespace fs = std::filesystem;
using namespace storetest;

namespace {

// Each test gets a fresh mkdtemp folder. Write puts test input there through WriteFileAtomic and
// stops the test if that fails.
class XmlFormat : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "rvxmldb-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Path(const char* name) const { return m_dir + "/" + name; }
  void Write(const char* name, const std::string& text) const {
    ASSERT_TRUE(platform::files::WriteFileAtomic(Path(name), text));
  }
  std::string m_dir;
};

// The numbers read in line are the numbers the getters read, whatever the text.
TEST(XmlAttributes, ReadAsTheGettersRead) {
  // Each row gives the text and what three readers must make of it. Out-of-range values wrap
  // rather than clamp: 4294967295 is -1 as 32 bits, 2147483648 becomes INT32_MIN, -2147483649
  // becomes INT32_MAX, and -2 read as unsigned 64 bits is 2^64 - 2. Only IntOrHex reads 0x1F as
  // 31; the decimal readers stop at the x and give 0. Trailing text is ignored and a leading space
  // or plus is accepted. Text with no digit leaves the defaults 7 and 9 and gives -1 from
  // IntOrHex.
  struct Case {
    const char* text;
    std::int32_t intOrHex, decimal;  // decimal: 7 when unreadable
    std::uint64_t unsigned64;        // 9 when unreadable
  };
  const Case cases[] = {
      {"0", 0, 0, 0},
      {"42", 42, 42, 42},
      {"007", 7, 7, 7},
      {"-2", -2, -2, 0xFFFFFFFFFFFFFFFEull},
      {"-0", 0, 0, 0},
      {"999999999", 999999999, 999999999, 999999999},
      {"4294967295", -1, -1, 4294967295ull},
      {"2147483648", INT32_MIN, INT32_MIN, 2147483648ull},
      {"-2147483649", INT32_MAX, INT32_MAX, 0xFFFFFFFF7FFFFFFFull},
      {"18446744073709551615", -1, -1, 18446744073709551615ull},
      {"0x1F", 31, 0, 0},
      {"12abc", 12, 12, 12},
      {" 5", 5, 5, 5},
      {"+5", 5, 5, 5},
      {"", -1, 7, 9},
      {"-", -1, 7, 9},
      {"abc", -1, 7, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(xmlattributes::IntOrHex(c.text), c.intOrHex);
    EXPECT_EQ(xmlattributes::Decimal(c.text, 7), c.decimal);
    EXPECT_EQ(xmlattributes::Unsigned64(c.text, 9), c.unsigned64);
    // And what the getters themselves make of it.
    EXPECT_EQ(CRVXml::TextToInt(c.text), c.intOrHex);
    // The getters write through a pointer, so the target is preset to the readers' defaults 7 and
    // 9; an unreadable text must leave it untouched.
    std::int32_t d = 7;
    CRVXml::TextToIntDecimal(c.text, &d);
    EXPECT_EQ(d, c.decimal);
    std::uint64_t u = 9;
    CRVXml::TextToUInt64(c.text, &u);
    EXPECT_EQ(u, c.unsigned64);
  }
}

// umask can only be read by setting it, so it is set to 0 and at once put back.
mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The trace lines written while it lives.
class TraceCapture {
public:
  // Starts tracing to the file at once and keeps whether that worked, so Stop only ends a trace
  // that started.
  explicit TraceCapture(std::string path) : m_path(std::move(path)) {
    m_bInitialised = TraceInitEx(1, RVDEBUG_OUT_FILE, m_path.c_str(), 0, 7, RVDEBUG_CTX_ALL, 1, 1) == 1;
    EXPECT_TRUE(m_bInitialised);
  }
  ~TraceCapture() { Stop(); }
  // Ends tracing for this thread, then returns the file's content. Later calls, including the
  // destructor's, skip the ending and only read the file again.
  std::string Stop() {
    if (m_bInitialised) TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    m_bInitialised = false;
    return testsupport::ReadFile(m_path);
  }

private:
  std::string m_path;
  bool m_bInitialised = false;
};

// Gives every stored field of every service a value of its own, away from the
// defaults, so that a field the format forgets shows.
void FillEveryField(CRVChannelDatabase& db) {
  // n counts the services from 1, so every value differs from service to service as well as from
  // the defaults.
  std::uint32_t n = 0;
  for (auto& [key, t] : db.Tunerequests) {
    ++n;
    t.LumoID = 0xF000000000000000ull + n;  // above the signed range
    // Seconds passes 2^32 and BroadcasterId has its top bit set, so both must survive beyond 32
    // signed bits.
    t.Seconds = 5000000000ull + n;
    t.BroadcasterId = 0x80000000u + n;
    t.IdWst830Fmt1 = static_cast<std::uint16_t>(0x1000 + n);
    t.IdWst830Fmt2 = static_cast<std::uint16_t>(0x2000 + n);
    t.IdWstX26 = static_cast<std::uint16_t>(0x3000 + n);
    t.IdVpsCni = static_cast<std::uint16_t>(0x0D00 + n);
    t.IdDabEid = 0xE000 + n;
    t.IdDabSid = 0xD0000000u + n;
    t.IdDabScid = n * 3;
    t.SortChannelNumber = static_cast<std::uint16_t>(n * 2);
    t.VisibleService = static_cast<std::int32_t>(n % 2);
    t.LogoName = "logo " + std::to_string(n) + ".png";
    // The logo folder carries quotes and a non-ASCII letter, which the writer has to escape and
    // encode; every third service keeps "default".
    t.LogoDir = n % 3 == 0 ? "default" : "/usr/share/logos/\"ä\"";
    if (n % 4 == 0) t.LastSeen = -2;
    if (n % 5 == 0) t.VideoFormat = -2;  // not set survives as such
    if (n % 7 == 0) t.IsoLanguage = "---";
    // Only a used first substream gets a Selection, cycling through 0 to 2.
    if (t.Substreams[0].Used()) t.Substreams.At(0)->Selection = static_cast<std::int32_t>(n % 3);
  }
}

// Compares two databases key by key, after checking that both have as many records of each kind.
// Tuning-space parameters are compared as raw bytes. DAB locators are compared by frequency and
// channel, all other locators by their seven parameter slots. Services are compared field by
// field, with the analogue and ATSC parameters only for those media.
void ExpectSameRecords(const CRVChannelDatabase& a, const CRVChannelDatabase& b) {
  ASSERT_EQ(a.Tuningspaces.size(), b.Tuningspaces.size());
  ASSERT_EQ(a.Locators.size(), b.Locators.size());
  ASSERT_EQ(a.Tunerequests.size(), b.Tunerequests.size());
  for (const auto& [key, x] : a.Tuningspaces) {
    const CRVTuningspace& y = b.Tuningspaces.at(key);
    EXPECT_EQ(y.Name, x.Name);
    EXPECT_EQ(y.SystemType, x.SystemType);
    EXPECT_EQ(std::memcmp(&y.DvbS, &x.DvbS, sizeof x.DvbS), 0) << x.Name.str();
    EXPECT_EQ(std::memcmp(&y.Atsc, &x.Atsc, sizeof x.Atsc), 0) << x.Name.str();
  }
  for (const auto& [key, x] : a.Locators) {
    const CRVLocator& y = b.Locators.at(key);
    EXPECT_EQ(y.TuningspaceKey, x.TuningspaceKey);
    EXPECT_EQ(y.Name, x.Name);
    EXPECT_EQ(y.SystemType, x.SystemType);
    if (x.SystemType == RVDVR_MEDIATYPE_DAB_TDMB) {
      EXPECT_EQ(y.Params.Dab.CarrierFrequency, x.Params.Dab.CarrierFrequency);
      EXPECT_EQ(y.Params.Dab.Channel, x.Params.Dab.Channel);
    } else {
      for (int s = 0; s < 7; ++s) EXPECT_EQ(y.Params.Slots[s], x.Params.Slots[s]) << x.Name.str() << " slot " << s;
    }
  }
  for (const auto& [key, x] : a.Tunerequests) {
    const CRVTunerequest& y = b.Tunerequests.at(key);
    SCOPED_TRACE(x.Name.str());
    EXPECT_EQ(y.LocatorKey, x.LocatorKey);
    EXPECT_EQ(y.LumoID, x.LumoID);
    EXPECT_EQ(y.BroadcasterId, x.BroadcasterId);
    EXPECT_EQ(y.IdWst830Fmt1, x.IdWst830Fmt1);
    EXPECT_EQ(y.IdWst830Fmt2, x.IdWst830Fmt2);
    EXPECT_EQ(y.IdWstX26, x.IdWstX26);
    EXPECT_EQ(y.IdVpsCni, x.IdVpsCni);
    EXPECT_EQ(y.IdDabEid, x.IdDabEid);
    EXPECT_EQ(y.IdDabSid, x.IdDabSid);
    EXPECT_EQ(y.IdDabScid, x.IdDabScid);
    EXPECT_EQ(y.ONID, x.ONID);
    EXPECT_EQ(y.SID, x.SID);
    EXPECT_EQ(y.TSID, x.TSID);
    EXPECT_EQ(y.Name, x.Name);
    EXPECT_EQ(y.OriginalName, x.OriginalName);
    EXPECT_EQ(y.ProviderName, x.ProviderName);
    EXPECT_EQ(y.MediaType, x.MediaType);
    EXPECT_EQ(y.ServiceType, x.ServiceType);
    EXPECT_EQ(y.VideoFormat, x.VideoFormat);
    EXPECT_EQ(y.AudioFormat, x.AudioFormat);
    EXPECT_EQ(y.VideoType, x.VideoType);
    EXPECT_EQ(y.Active, x.Active);
    EXPECT_EQ(y.SignalStrength, x.SignalStrength);
    EXPECT_EQ(y.LogoName, x.LogoName);
    EXPECT_EQ(y.LogoDir, x.LogoDir);
    EXPECT_EQ(y.Language, x.Language);
    EXPECT_EQ(y.IsoLanguage, x.IsoLanguage);
    EXPECT_EQ(y.LastSeen, x.LastSeen);
    EXPECT_EQ(y.Seconds, x.Seconds);
    EXPECT_EQ(y.HasLogicalChannelInfo, x.HasLogicalChannelInfo);
    EXPECT_EQ(y.VisibleService, x.VisibleService);
    EXPECT_EQ(y.LogicalChannelNumber, x.LogicalChannelNumber);
    EXPECT_EQ(y.SortChannelNumber, x.SortChannelNumber);
    EXPECT_TRUE(y.Substreams == x.Substreams);
    if (x.MediaType == RVDVR_MEDIATYPE_TV_ANALOG) {
      EXPECT_EQ(y.Params.Analog.CarrierFrequency, x.Params.Analog.CarrierFrequency);
    }
    if (x.MediaType == RVDVR_MEDIATYPE_ATSC) {
      EXPECT_EQ(y.Params.Atsc.Channel, x.Params.Atsc.Channel);
      EXPECT_EQ(y.Params.Atsc.MinorChannel, x.Params.Atsc.MinorChannel);
    }
  }
}

// Starts from 600 generated services, adds the two hand-built systems below and fills every field.
// The six-media assertion makes sure no system's section goes untested by the round trip.
TEST_F(XmlFormat, GeneratedDatabaseRoundTripKeepsEveryStoredField) {
  CRVChannelDatabase db;
  GenerateDatabase(db, {600, 11, true});
  // ATSC and DAB records, which the generator does not make.
  const std::uint64_t atsc = AddSpace(db, RVDVR_MEDIATYPE_ATSC, 0xA0);
  db.Tuningspaces.at(atsc).Atsc = {99, 69, 1, 2};
  const std::uint64_t atscLoc = AddLoc(db, RVDVR_MEDIATYPE_ATSC, 0xA1, atsc, 473000, 0x7FF);
  db.Locators.at(atscLoc).Params.Atsc.PhysicalChannel = 14;
  ASSERT_NE(AddService(db, Service(RVDVR_MEDIATYPE_ATSC, 0xA2, atscLoc, "WXYZ-HD")), RV_NO_KEY);
  const std::uint64_t dab = AddSpace(db, RVDVR_MEDIATYPE_DAB_TDMB, 0xD0);
  const std::uint64_t dabLoc = AddLoc(db, RVDVR_MEDIATYPE_DAB_TDMB, 0xD1, dab, 225648);
  db.Locators.at(dabLoc).Params.Dab.Channel = 12;
  ASSERT_NE(AddService(db, Service(RVDVR_MEDIATYPE_DAB_TDMB, 0xD2, dabLoc, "Ensemble Süd")), RV_NO_KEY);
  FillEveryField(db);
  std::set<std::int32_t> systems;
  for (const auto& [k, t] : db.Tunerequests) systems.insert(t.MediaType);
  ASSERT_EQ(systems.size(), 6u) << "every system is in the file";

  ASSERT_EQ(db.SaveToFile(0, Path("a.xml").c_str()), 0);
  CRVChannelDatabase back;
  ASSERT_EQ(back.LoadFromFile(Path("a.xml").c_str(), 0), 0);
  ExpectSameRecords(db, back);
  // What was read writes the same file again.
  ASSERT_EQ(back.SaveToFile(0, Path("b.xml").c_str()), 0);
  EXPECT_EQ(testsupport::ReadFile(Path("a.xml")), testsupport::ReadFile(Path("b.xml")));
  // A save that succeeds leaves no backup beside the file.
  EXPECT_FALSE(fs::exists(Path("a.xml.bak")));

  // A save that fails at any step leaves the previous file as it was.
  const std::string before = testsupport::ReadFile(Path("a.xml"));
  CRVChannelDatabase smaller;
  GenerateDatabase(smaller, {50, 2, false});
  for (const platform::files::WriteStep step : {platform::files::WriteStep::CreateTemp, platform::files::WriteStep::Write,
                                                platform::files::WriteStep::Sync, platform::files::WriteStep::Rename}) {
    // The lambda passed to the hook captures nothing, so the step to fail lives in a static, and
    // each run fails every call of that one step. XML saves report these failures as -2 and must
    // leave a.xml untouched.
    static platform::files::WriteStep s_failing;
    s_failing = step;
    platform::files::SetWriteFaultHookForTesting([](platform::files::WriteStep at) { return at == s_failing; });
    EXPECT_EQ(smaller.SaveToFile(0, Path("a.xml").c_str()), -2) << static_cast<int>(step);
    platform::files::SetWriteFaultHookForTesting(nullptr);
    EXPECT_EQ(testsupport::ReadFile(Path("a.xml")), before);
  }
  // After all four failed saves, the file still loads with every service of the first database.
  CRVChannelDatabase still;
  EXPECT_EQ(still.LoadFromFile(Path("a.xml").c_str(), 0), 0);
  EXPECT_EQ(still.Tunerequests.size(), db.Tunerequests.size());
}

// Pins the writer's exact output for one DVB-S service. Lines use tab indentation and LF ends. All
// six systems appear in the order shown, with empty ones as self-closing elements. & and quotes
// are escaped, unset strings are written as "default" and "---", and numbers are decimal, so
// SubCategory 0x10001 appears as 65537 and Language 0x0407 as 1031. Only the audio substream,
// having HasSpecialInfo set, gets an Audio child element. Both SaveDatabaseToText and the saved
// file must equal this text.
TEST_F(XmlFormat, WriterLayout) {
  CRVChannelDatabase db;
  const std::uint64_t space = AddSpace(db, RVDVR_MEDIATYPE_DVBS, 1);
  const std::uint64_t locator = AddLoc(db, RVDVR_MEDIATYPE_DVBS, 2, space);
  CRVTunerequest t = Service(RVDVR_MEDIATYPE_DVBS, 3, locator, "Kultur & \"Mehr\"");
  *t.Substreams.At(0) = RV_SUBSTREAM{};
  t.Substreams.At(0)->Category = RV_STREAM_VIDEO;
  t.Substreams.At(0)->SubCategory = 0x10001;
  t.Substreams.At(0)->StreamId = 101;
  t.Substreams.At(0)->VideoId = 101;
  RV_SUBSTREAM* audio = t.Substreams.At(1);
  audio->Category = RV_STREAM_AUDIO;
  audio->SubCategory = 0x20001;
  audio->StreamId = 102;
  audio->VideoId = 101;
  audio->Language = 0x0407;
  audio->HasSpecialInfo = 1;
  audio->Audio = {1, 0, 0};
  t.LastSeen = -2;
  ASSERT_NE(AddService(db, t), RV_NO_KEY);
  const std::string expected =
      "<?xml version=\"1.0\"?>\n"
      "<ChannelDatabase>\n"
      "\t<Tuningspaces>\n"
      "\t\t<Tuningspaces_tv_analog/>\n"
      "\t\t<Tuningspaces_dab/>\n"
      "\t\t<Tuningspaces_atsc/>\n"
      "\t\t<Tuningspaces_dvbc/>\n"
      "\t\t<Tuningspaces_dvbs>\n"
      "\t\t\t<Tuningspace_dvbs Key=\"1\" Name=\"DVB-S\" OrbitalPosition=\"192\" LowBandFreqKHz=\"9750000\" HighBandFreqKHz=\"10600000\" SwitchFreqKHz=\"11700000\" DiseqcOption=\"0\" DiseqcPosition=\"0\"/>\n"
      "\t\t</Tuningspaces_dvbs>\n"
      "\t\t<Tuningspaces_dvbt/>\n"
      "\t</Tuningspaces>\n"
      "\t<Locators>\n"
      "\t\t<Locators_tv_analog/>\n"
      "\t\t<Locators_dab/>\n"
      "\t\t<Locators_atsc/>\n"
      "\t\t<Locators_dvbc/>\n"
      "\t\t<Locators_dvbs>\n"
      "\t\t\t<Locator_dvbs Key=\"2\" TuningspaceKey=\"1\" Name=\"\" CarrierFrequency=\"11494000\" TSID=\"1101\" SymbolRate=\"27500\" InnerFECRate=\"0\" Polarisation=\"1\" Modulation=\"27\" DeliverySystem=\"2\"/>\n"
      "\t\t</Locators_dvbs>\n"
      "\t\t<Locators_dvbt/>\n"
      "\t</Locators>\n"
      "\t<Tunerequests>\n"
      "\t\t<Tunerequests_tv_analog/>\n"
      "\t\t<Tunerequests_dab/>\n"
      "\t\t<Tunerequests_atsc/>\n"
      "\t\t<Tunerequests_dvbc/>\n"
      "\t\t<Tunerequests_dvbs>\n"
      "\t\t\t<Tunerequest_dvbs Key=\"3\" LocatorKey=\"2\" Name=\"Kultur &amp; &quot;Mehr&quot;\" OriginalName=\"Kultur &amp; &quot;Mehr&quot;\" ProviderName=\"\" LogoName=\"default\" LogoDir=\"default\" Language=\"---\" IsoLanguage=\"---\" Active=\"2\" ServiceType=\"2\" VideoFormat=\"-2\" AudioFormat=\"-2\" VideoType=\"-2\" LastSeen=\"-2\" SignalStrength=\"90\" Seconds=\"0\" HasLogicalChannelInfo=\"0\" VisibleService=\"0\" LogicalChannelNumber=\"0\" SortChannelNumber=\"0\" BroadcasterId=\"0\" LumoID=\"0\" IdWst830Fmt1=\"0\" IdWst830Fmt2=\"0\" IdWstX26=\"0\" IdVpsCni=\"0\" IdDabEid=\"0\" IdDabSid=\"0\" IdDabScid=\"0\" ONID=\"1\" SID=\"1\" TSID=\"1101\">\n"
      "\t\t\t\t<Substreams>\n"
      "\t\t\t\t\t<Substream Category=\"1\" SubCategory=\"65537\" StreamId=\"101\" VideoId=\"101\" Language=\"0\" Selection=\"0\" HasSpecialInfo=\"0\"/>\n"
      "\t\t\t\t\t<Substream Category=\"2\" SubCategory=\"131073\" StreamId=\"102\" VideoId=\"101\" Language=\"1031\" Selection=\"0\" HasSpecialInfo=\"1\"><Audio IsDual=\"0\" IsStereo=\"1\" Type=\"0\"/></Substream>\n"
      "\t\t\t\t</Substreams>\n"
      "\t\t\t</Tunerequest_dvbs>\n"
      "\t\t</Tunerequests_dvbs>\n"
      "\t\t<Tunerequests_dvbt/>\n"
      "\t</Tunerequests>\n"
      "</ChannelDatabase>\n";
  CRVChannelParser_Xml parser;
  std::string text;
  ASSERT_EQ(parser.SaveDatabaseToText(&db, text), 0);
  EXPECT_EQ(text, expected);
  ASSERT_EQ(db.SaveToFile(0, Path("layout.xml").c_str()), 0);
  EXPECT_EQ(testsupport::ReadFile(Path("layout.xml")), expected);
}

// Saving straight to JSON must give the same text as saving XML, reloading it and saving JSON,
// once every "UTC" number is set to 0, since those differ between saves. The second half goes from
// JSON to XML and back and compares the records.
TEST_F(XmlFormat, ConversionWithJsonKeepsWhatJsonCarries) {
  CRVChannelDatabase db;
  GenerateDatabase(db, {400, 3, true});
  ASSERT_EQ(db.SaveToFile(1, Path("direct.json").c_str()), 0);
  // XML in between changes nothing JSON writes.
  ASSERT_EQ(db.SaveToFile(0, Path("db.xml").c_str()), 0);
  CRVChannelDatabase fromXml;
  ASSERT_EQ(fromXml.LoadFromFile(Path("db.xml").c_str(), 0), 0);
  ASSERT_EQ(fromXml.SaveToFile(1, Path("via-xml.json").c_str()), 0);
  const auto withoutTime = [](const std::string& text) {
    return std::regex_replace(text, std::regex("\"UTC\": [0-9]+"), "\"UTC\": 0");
  };
  EXPECT_EQ(withoutTime(testsupport::ReadFile(Path("via-xml.json"))),
            withoutTime(testsupport::ReadFile(Path("direct.json"))));
  // And JSON to XML and back.
  CRVChannelDatabase fromJson;
  ASSERT_EQ(fromJson.LoadFromFile(Path("direct.json").c_str(), 0), 0);
  ASSERT_EQ(fromJson.SaveToFile(0, Path("from-json.xml").c_str()), 0);
  CRVChannelDatabase again;
  ASSERT_EQ(again.LoadFromFile(Path("from-json.xml").c_str(), 0), 0);
  ExpectSameRecords(fromJson, again);
}

// A small file by hand: one DVB-T and one DVB-S service, the DVB-S one given as BAD_DVBS.
std::string SmallFile(const std::string& dvbsService, const std::string& dvbsSystem = "") {
  // The DVB-S services end up on the fourteenth line of this text and the DVB-T service on the
  // fifteenth. The DVB-T locator is on the tenth line and its tuning space on the fifth; these are
  // the lines the expected reports name. A non-empty dvbsSystem replaces the whole DVB-S system
  // element, so a case can leave it empty or out. The DVB-T locator's TSID is written in
  // hexadecimal.
  return R"(<?xml version="1.0"?>
<ChannelDatabase>
 <Tuningspaces>
  <Tuningspaces_dvbs><Tuningspace_dvbs Key="10" Name="Satellit Ost" OrbitalPosition="192"/></Tuningspaces_dvbs>
  <Tuningspaces_dvbt><Tuningspace_dvbt Key="20" Name="Antenne"/></Tuningspaces_dvbt>
 </Tuningspaces>
 <Locators>
  <Locators_dvbs><Locator_dvbs Key="11" TuningspaceKey="10" Name="11494 H" CarrierFrequency="11494000" TSID="1101"
     SymbolRate="22000" InnerFECRate="3" Polarisation="1" Modulation="20" DeliverySystem="1"/></Locators_dvbs>
  <Locators_dvbt><Locator_dvbt Key="21" TuningspaceKey="20" Name="UHF 21" CarrierFrequency="474000" TSID="0x3001"
     Bandwidth="8"/></Locators_dvbt>
 </Locators>
 <Tunerequests>
  )" + (dvbsSystem.empty() ? "<Tunerequests_dvbs>" + dvbsService + "</Tunerequests_dvbs>" : dvbsSystem) + R"(
  <Tunerequests_dvbt><Tunerequest_dvbt Key="22" LocatorKey="21" Name="Kultur" ONID="8468" SID="1" TSID="12289"/>
  </Tunerequests_dvbt>
 </Tunerequests>
</ChannelDatabase>
)";
}

// A complete DVB-S service, key 12 on locator 11.
constexpr const char* kGoodDvbs =
    R"(<Tunerequest_dvbs Key="12" LocatorKey="11" Name="Sport" ONID="1" SID="2" TSID="1101"/>)";

// Replaces the first occurrence only. If what is absent, find gives npos and replace throws
// std::out_of_range.
std::string Replaced(std::string text, const std::string& what, const std::string& with) {
  return text.replace(text.find(what), what.size(), with);
}

// As older versions wrote their files: UTF-16LE with a byte order mark.
std::string Utf16(const std::string& utf8) {
  // Writes the little-endian mark FF FE, then each UTF-16 unit low byte first.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : textutil::Utf8ToUtf16(utf8)) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Each case loads a hand-made file and checks the result, how many services of each system stay
// and, for -10, the failure text. A record that is invalid, lacks its parent or has a parent of
// another system drops its whole system but not the other. A DVB-S service without a key is given
// one instead of being refused.
TEST_F(XmlFormat, ReaderEdgeCases) {
  // Every DVB-S service failure starts with this path and the record's index in brackets. In the
  // UTF-16 case the expected text has the name right after the index, so that report names no
  // line.
  const std::string dvbsFailure = "Tunerequests/Tunerequests_dvbs/Tunerequest_dvbs[";
  const struct {
    const char* what;
    std::string file;
    int result;
    std::size_t dvbs, dvbt;  // services loaded
    std::string failure;     // where the report says the dropped system broke
  } cases[] = {
      {"both systems", SmallFile(kGoodDvbs), 0, 1, 1, ""},
      {"both systems, UTF-16", Utf16(SmallFile(kGoodDvbs)), 0, 1, 1, ""},
      {"UTF-16, DVB-S service without a triple",
       Utf16(SmallFile(R"(<Tunerequest_dvbs Key="13" LocatorKey="11" Name="Null" ONID="0" SID="0" TSID="0"/>)")), -10,
       0, 1, dvbsFailure + "0] \"Null\": not valid"},
      {"empty DVB-S system element", SmallFile("", "<Tunerequests_dvbs></Tunerequests_dvbs>"), 0, 0, 1, ""},
      {"DVB-S system element missing", SmallFile("", " "), 0, 0, 1, ""},
      {"DVB-S service without a triple drops DVB-S only",
       SmallFile(std::string(kGoodDvbs) +
                 R"(<Tunerequest_dvbs Key="13" LocatorKey="11" Name="Null" ONID="0" SID="0" TSID="0"/>)"),
       -10, 0, 1, dvbsFailure + "1] (line 14) \"Null\": not valid"},
      {"DVB-S service without a key gets one made",
       SmallFile(R"(<Tunerequest_dvbs LocatorKey="11" Name="N" SID="3"/>)"), 0, 1, 1, ""},
      {"DVB-S service without a locator key",
       SmallFile(R"(<Tunerequest_dvbs Key="14" Name="N" ONID="1" SID="3"/>)"), -10, 0, 1, dvbsFailure + "0] (line 14)"},
      {"DVB-S service with a locator that does not exist",
       SmallFile(R"(<Tunerequest_dvbs Key="14" LocatorKey="99" Name="N" ONID="1" SID="3"/>)"), -10, 0, 1,
       dvbsFailure + "0] (line 14)"},
      {"DVB-S service with a negative service type",
       SmallFile(R"(<Tunerequest_dvbs Key="14" LocatorKey="11" Name="N" ONID="1" SID="3" ServiceType="-2"/>)"), -10,
       0, 1, dvbsFailure + "0] (line 14)"},
      // The systems stay apart: leaving DVB-T out must not take DVB-S records with it.
      {"DVB-T tuning space with the key of the DVB-S one",
       Replaced(SmallFile(kGoodDvbs), R"(Tuningspace_dvbt Key="20")", R"(Tuningspace_dvbt Key="10")"), -10, 1, 0,
       "Tuningspaces/Tuningspaces_dvbt/Tuningspace_dvbt[0] (line 5) \"Antenne\": its key is a record's of another system"},
      {"DVB-T service on the DVB-S locator",
       Replaced(SmallFile(kGoodDvbs), R"(LocatorKey="21")", R"(LocatorKey="11")"), -10, 1, 0,
       "Tunerequests/Tunerequests_dvbt/Tunerequest_dvbt[0] (line 15) \"Kultur\": its parent is of another system"},
      {"DVB-T locator in the DVB-S tuning space",
       Replaced(SmallFile(kGoodDvbs), R"(TuningspaceKey="20")", R"(TuningspaceKey="10")"), -10, 1, 0,
       "Locators/Locators_dvbt/Locator_dvbt[0] (line 10)"},
  };
  // From memory and from a file (parsed in the memory it is read into, its lines
  // told from the file): the same records, the same report.
  for (const auto& c : cases) {
    // Keeps the problem lists of both runs, indexed by fromFile, for the comparison after the
    // inner loop.
    std::vector<std::string> reported[2];
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fromFile ? ", from a file" : ""));
      CRVChannelDatabase db;
      CRVChannelParser_Xml parser;
      if (fromFile) {
        Write("small.xml", c.file);
        EXPECT_EQ(parser.LoadDatabase(Path("small.xml").c_str(), &db), c.result);
      } else {
        EXPECT_EQ(parser.LoadDatabaseFromData(c.file, "small.xml", &db), c.result);
      }
      reported[fromFile] = parser.LastReport().problems;
      std::size_t dvbs = 0, dvbt = 0;
      // Any service that is not DVB-S counts as DVB-T, the only other system in these files.
      for (const auto& [k, t] : db.Tunerequests) (t.MediaType == RVDVR_MEDIATYPE_DVBS ? dvbs : dvbt) += 1;
      EXPECT_EQ(dvbs, c.dvbs);
      EXPECT_EQ(dvbt, c.dvbt);
      if (c.result != -10) continue;
      // Nothing of the dropped system is left, also not the records read before the bad one.
      const std::int32_t dropped = c.dvbs == 0 ? RVDVR_MEDIATYPE_DVBS : RVDVR_MEDIATYPE_DVBT;
      // No tuning space or locator of the dropped system may remain. Every kept locator must still
      // point to a tuning space of its own system, and at() throws, failing the test, if that
      // space is gone.
      for (const auto& [k, ts] : db.Tuningspaces) EXPECT_NE(ts.SystemType, dropped);
      for (const auto& [k, loc] : db.Locators) {
        EXPECT_NE(loc.SystemType, dropped);
        EXPECT_EQ(db.Tuningspaces.at(loc.TuningspaceKey).SystemType, loc.SystemType);
      }
      EXPECT_NE(parser.LastError().find(dropped == RVDVR_MEDIATYPE_DVBS ? "every DVB-S record" : "every DVB-T record"),
                std::string::npos)
          << parser.LastError();
      EXPECT_NE(parser.LastError().find(c.failure), std::string::npos) << parser.LastError();
    }
    // Reading from memory and from the file must report the same problems.
    EXPECT_EQ(reported[0], reported[1]) << c.what;
  }
}

TEST_F(XmlFormat, MissingAttributesAndNumberForms) {
  CRVChannelDatabase db;
  CRVChannelParser_Xml parser;
  // Only what validation needs; ServiceType and SignalStrength in hexadecimal,
  // VideoFormat in hexadecimal too, which only the listed numbers accept.
  const std::string file =
      SmallFile(R"(<Tunerequest_dvbs Key="12" LocatorKey="11" Name="Min" ONID="1" SID="2" ServiceType="0x9"
                    SignalStrength="0x1F" VideoFormat="0x2" LogoName="" LastSeen="-2" Seconds="18446744073709551615"/>)");
  // Left-out attributes get their defaults: Active -1, the formats and TSID 0, LogoName and
  // LogoDir "default", both languages "---", an empty OriginalName and no substreams. An empty
  // LogoName also becomes "default". Seconds keeps the largest 64-bit value, and the DVB-T
  // locator's hexadecimal TSID is read as 0x3001.
  ASSERT_EQ(parser.LoadDatabaseFromData(file, "min.xml", &db), 0);
  const CRVTunerequest& t = db.Tunerequests.at(12);
  EXPECT_EQ(t.ServiceType, 9);
  EXPECT_EQ(t.SignalStrength, 31);
  EXPECT_EQ(t.Active, -1);
  EXPECT_EQ(t.VideoFormat, 0);
  EXPECT_EQ(t.AudioFormat, 0);
  EXPECT_EQ(t.VideoType, 0);
  EXPECT_EQ(t.TSID, 0);
  EXPECT_EQ(t.LastSeen, -2);
  EXPECT_EQ(t.Seconds, 18446744073709551615ull);
  EXPECT_EQ(t.LogoName, "default");
  EXPECT_EQ(t.LogoDir, "default");
  EXPECT_EQ(t.Language, "---");
  EXPECT_EQ(t.IsoLanguage, "---");
  EXPECT_TRUE(t.OriginalName.empty());
  EXPECT_EQ(t.Substreams.UsedCount(), 0u);
  EXPECT_EQ(db.Locators.at(21).Params.DvbT.TSID, 0x3001);

  // A second record with the same key takes the first one's place, and the report says so.
  CRVChannelDatabase twice;
  // The load still returns 0, since a duplicate key is only reported, and the report names the
  // later record by index 1.
  ASSERT_EQ(parser.LoadDatabaseFromData(SmallFile(std::string(kGoodDvbs) + R"(<Tunerequest_dvbs Key="12" LocatorKey="11"
      Name="Sport 2" ONID="1" SID="9"/>)"), "twice.xml", &twice), 0);
  EXPECT_EQ(twice.Tunerequests.at(12).Name, "Sport 2");
  ASSERT_EQ(parser.LastReport().problems.size(), 1u);
  EXPECT_EQ(parser.LastReport().problems[0],
            "Tunerequests/Tunerequests_dvbs/Tunerequest_dvbs[1] (line 14) \"Sport 2\": replaces an earlier record "
            "with the same key");
}

// Broken XML, a wrong root element, a missing section and empty text must each give -2 from both
// entry points, with a LastError naming the file and no records loaded.
TEST_F(XmlFormat, FilesThatCannotBeOpened) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"not XML", "<ChannelDatabase><Tuningspaces>"},
      {"another root", "<Channellist/>"},
      {"a section missing", "<ChannelDatabase><Tuningspaces/><Locators/></ChannelDatabase>"},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    for (const bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (fromFile ? ", from a file" : ""));
      CRVChannelDatabase db;
      CRVChannelParser_Xml parser;
      if (fromFile) {
        Write("broken.xml", c.text);
        EXPECT_EQ(parser.LoadDatabase(Path("broken.xml").c_str(), &db), -2);
      } else {
        EXPECT_EQ(parser.LoadDatabaseFromData(c.text, "broken.xml", &db), -2);
      }
      EXPECT_NE(parser.LastError().find("broken.xml: "), std::string::npos) << parser.LastError();
      EXPECT_TRUE(db.Tunerequests.empty());
    }
  }
}

// The empty template is UTF-16LE with a byte order mark. Every line is padded with spaces to 69
// characters and ends with CR LF. All characters are ASCII, so each is written as its byte
// followed by a zero byte. Unlike the writer, the template indents with four spaces and has
// radio_analog sections.
TEST_F(XmlFormat, EmptyDatabaseFileByteForByte) {
  const char* const lines[] = {
      R"(<?xml version="1.0"?>)",
      "<ChannelDatabase>",
      "    <Tuningspaces>",
      "        <Tuningspaces_tv_analog></Tuningspaces_tv_analog>",
      "        <Tuningspaces_radio_analog></Tuningspaces_radio_analog>",
      "        <Tuningspaces_dab></Tuningspaces_dab>",
      "        <Tuningspaces_atsc></Tuningspaces_atsc>",
      "        <Tuningspaces_dvbc></Tuningspaces_dvbc>",
      "        <Tuningspaces_dvbs></Tuningspaces_dvbs>",
      "        <Tuningspaces_dvbt></Tuningspaces_dvbt>",
      "    </Tuningspaces>",
      "    <Locators>",
      "        <Locators_tv_analog></Locators_tv_analog>",
      "        <Locators_radio_analog></Locators_radio_analog>",
      "        <Locators_dab></Locators_dab>",
      "        <Locators_atsc></Locators_atsc>",
      "        <Locators_dvbc></Locators_dvbc>",
      "        <Locators_dvbs></Locators_dvbs>",
      "        <Locators_dvbt></Locators_dvbt>",
      "    </Locators>",
      "    <Tunerequests>",
      "        <Tunerequests_tv_analog></Tunerequests_tv_analog>",
      "        <Tunerequests_radio_analog></Tunerequests_radio_analog>",
      "        <Tunerequests_dab></Tunerequests_dab>",
      "        <Tunerequests_atsc></Tunerequests_atsc>",
      "        <Tunerequests_dvbc></Tunerequests_dvbc>",
      "        <Tunerequests_dvbs></Tunerequests_dvbs>",
      "        <Tunerequests_dvbt></Tunerequests_dvbt>",
      "    </Tunerequests>",
      "</ChannelDatabase>",
  };
  std::string expected = "\xFF\xFE";
  for (std::string line : lines) {
    // For example, "<ChannelDatabase>" has 17 characters and gets 52 spaces before CR LF.
    line += std::string(69 - line.size(), ' ') + "\r\n";
    for (const char c : line) expected += std::string{c, '\0'};
  }
  const std::string path = Path("empty.xml");
  ASSERT_EQ(CRVChannelParser_Xml::CreateEmptyDatabaseFile(path.c_str()), 0);
  EXPECT_EQ(testsupport::ReadFile(path), expected);
  // Creation never overwrites: an existing file gives -2 and stays as it was, a path in a folder
  // that does not exist also gives -2, and a null path gives -1.
  EXPECT_EQ(CRVChannelParser_Xml::CreateEmptyDatabaseFile(path.c_str()), -2) << "an existing file stays";
  EXPECT_EQ(CRVChannelParser_Xml::CreateEmptyDatabaseFile(nullptr), -1);
  EXPECT_EQ(CRVChannelParser_Xml::CreateEmptyDatabaseFile(Path("no/such/folder.xml").c_str()), -2);
  EXPECT_EQ(testsupport::ReadFile(path), expected);
  mode_t mode = 0;
  ASSERT_TRUE(platform::files::GetMode(path, mode));
  // Permissions are 0666 less the umask, so with a umask of 022 the file is 0644.
  EXPECT_EQ(mode & 0777, 0666 & ~CurrentUmask()) << "normal permissions, as any new file";

  CRVChannelDatabase db;
  // The template loads as a database with no records, and nothing besides it is left in the
  // folder.
  EXPECT_EQ(db.LoadFromFile(path.c_str(), 0), 0);
  EXPECT_TRUE(db.Tuningspaces.empty() && db.Locators.empty() && db.Tunerequests.empty());
  for (const auto& entry : fs::directory_iterator(m_dir)) EXPECT_EQ(entry.path().filename(), "empty.xml");
}

TEST_F(XmlFormat, ADroppedSystemIsKeptAsDamagedCopyBeforeASaveOverItsFile) {
  const std::string bad =
      SmallFile(std::string(kGoodDvbs) + R"(<Tunerequest_dvbs Key="13" LocatorKey="11" Name="Null" ONID="0"/>)");
  for (const char* kept : {"db.xml.damaged", "db.xml.damaged.1"}) {
    SCOPED_TRACE(kept);
    Write("db.xml", bad);
    TraceCapture trace(Path("trace.log"));
    {
      CRVChannelDatabase db;
      ASSERT_EQ(db.LoadFromFile(Path("db.xml").c_str(), 0), -10);
      ASSERT_EQ(db.Tunerequests.size(), 1u);
      // Another file is no danger to it.
      ASSERT_EQ(db.SaveToFile(1, nullptr), 0);
      EXPECT_FALSE(fs::exists(Path(kept)));
      // Setting Modified again is what leads to the save at the closing brace; the copy is checked
      // after it.
      db.Modified = 1;
    }  // the destructor saves over db.xml
    EXPECT_EQ(testsupport::ReadFile(Path(kept)), bad);
    EXPECT_TRUE(testsupport::Has(trace.Stop(), "the file is kept as " + Path(kept)));
    CRVChannelDatabase reread;
    // The saved db.xml holds only the surviving service and now loads without error.
    ASSERT_EQ(reread.LoadFromFile(Path("db.xml").c_str(), 0), 0);
    EXPECT_EQ(reread.Tunerequests.size(), 1u);
  }
  // The first copy was not overwritten by the second.
  EXPECT_EQ(testsupport::ReadFile(Path("db.xml.damaged")), bad);
  // A file that loaded whole is saved over without a copy.
  CRVChannelDatabase whole;
  ASSERT_EQ(whole.LoadFromFile(Path("db.xml").c_str(), 0), 0);
  ASSERT_EQ(whole.SaveToFile(0, nullptr), 0);
  EXPECT_FALSE(fs::exists(Path("db.xml.damaged.2")));
}

// --- channel list files -------------------------------------------------------

TEST_F(XmlFormat, ChannellistRoundTrip) {
  // Builds a list of every generated service and sets every list field. It is saved with format 0
  // under a .json name, so fav.xml is expected, and each loaded channel is compared with ==.
  // ServiceType and LumoID are overwritten first so the comparison does not rest on them, and at
  // least one channel must have LastSeen -2.
  CRVChannelDatabase db;
  GenerateDatabase(db, {120, 5, true});
  FillEveryField(db);
  CRVChannellist list;
  ASSERT_EQ(db.GetChannellist(&list, -1, 0, RV_NO_KEY, 0, -1, 0, 0), 0);
  list.ListName = "Meine \"Lieblinge\" & Co";
  list.ListKey = 0xFEDCBA9876543210ull;
  list.Country = "DEU";
  list.Language = "deu";
  list.Category = "TV";
  // The eighth channel is made current, and its key must come back.
  list.CurrentChannelKey = std::next(list.Channels.begin(), 7)->Key;
  std::size_t neverSeen = 0;
  for (CRVChannel& ch : list.Channels) {
    // Not kept by the list file.
    ch.ServiceType = -2;
    ch.LumoID = 0;
    neverSeen += ch.LastSeen == -2 ? 1 : 0;
  }
  ASSERT_GT(neverSeen, 0u);
  ASSERT_EQ(list.SaveToFile(0, Path("fav.json").c_str()), 0);
  EXPECT_TRUE(fs::exists(Path("fav.xml")));
  EXPECT_FALSE(fs::exists(Path("fav.xml.bak")));

  CRVChannellist back;
  ASSERT_EQ(back.LoadFromFile(Path("fav.xml").c_str()), 0);
  EXPECT_EQ(back.ListName, list.ListName);
  EXPECT_EQ(back.ListKey, list.ListKey);
  EXPECT_EQ(back.Country, "DEU");
  EXPECT_EQ(back.Language, "deu");
  EXPECT_EQ(back.Category, "TV");
  EXPECT_EQ(back.CurrentChannelKey, list.CurrentChannelKey);
  EXPECT_EQ(back.LoadState, 0);
  EXPECT_EQ(back.FilePath, Path("fav.xml"));
  ASSERT_EQ(back.Channels.size(), list.Channels.size());
  for (auto a = list.Channels.begin(), b = back.Channels.begin(); a != list.Channels.end(); ++a, ++b) {
    EXPECT_TRUE(*a == *b) << a->Name.str();
  }

  // No channels: 2, and a list without a name is named after its file.
  CRVChannellist empty;
  ASSERT_EQ(empty.SaveToFile(0, Path("Sport.xml").c_str()), 0);
  CRVChannellist emptyBack;
  EXPECT_EQ(emptyBack.LoadFromFile(Path("Sport.xml").c_str()), 2);
  EXPECT_EQ(emptyBack.ListName, "Sport");
  EXPECT_EQ(emptyBack.CurrentChannelKey, RV_NO_KEY);

  // Saving this list with no name is refused with -13 even after its earlier save, and a null load
  // path gives -1.
  EXPECT_EQ(empty.SaveToFile(0, nullptr), -13);
  EXPECT_EQ(emptyBack.LoadFromFile(nullptr), -1);

  // The same list as JSON keeps what JSON carries.
  ASSERT_EQ(back.SaveToFile(1, nullptr), 0);
  CRVChannellist json;
  ASSERT_EQ(json.LoadFromFile(Path("fav.json").c_str()), 0);
  EXPECT_EQ(json.ListName, list.ListName);
  ASSERT_EQ(json.Channels.size(), list.Channels.size());
  EXPECT_EQ(json.Channels.back().CombinedKey, list.Channels.back().CombinedKey);
}

// Decodes the UTF-16LE file after its two-byte mark, low byte first, and looks for the escaped
// name line padded to 69 characters plus CR LF. With every line that long, the text length is a
// multiple of 71.
TEST_F(XmlFormat, EmptyChannellistFile) {
  const std::string path = Path("Neu.xml");
  ASSERT_EQ(CRVChannelParser_Xml::CreateEmptyChannellistFile(path.c_str(), "Sport & \"Mehr\"", "DEU"), 0);
  const std::string bytes = testsupport::ReadFile(path);
  ASSERT_TRUE(bytes.starts_with("\xFF\xFE"));
  std::u16string units;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  const std::string text = textutil::Utf16ToUtf8(units);
  const std::string nameLine = "\t<ListName Name=\"Sport &amp; &quot;Mehr&quot;\"></ListName>";
  EXPECT_NE(text.find(nameLine + std::string(69 - nameLine.size(), ' ') + "\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.size() % 71, 0u) << "every line 69 characters and CR LF";

  CRVChannellist list;
  // A list with no channels loads with 2, with the name unescaped and no current channel. A second
  // creation on the same path gives -2 and leaves the bytes alone, and a null path gives -1.
  EXPECT_EQ(list.LoadFromFile(path.c_str()), 2);
  EXPECT_EQ(list.ListName, "Sport & \"Mehr\"");
  EXPECT_EQ(list.Country, "DEU");
  EXPECT_EQ(list.CurrentChannelKey, RV_NO_KEY);
  EXPECT_EQ(CRVChannelParser_Xml::CreateEmptyChannellistFile(path.c_str(), "Other", "AUT"), -2);
  EXPECT_EQ(CRVChannelParser_Xml::CreateEmptyChannellistFile(nullptr, "Other", "AUT"), -1);
  EXPECT_EQ(testsupport::ReadFile(path), bytes);
}

// A missing list only gives -2, with nothing moved. Damaged lists are moved rather than copied:
// after each failed load fav.xml is gone, and its text sits under the first free .damaged name.
TEST_F(XmlFormat, ADamagedChannellistIsMovedAsideNeverDeleted) {
  CRVChannellist list;
  EXPECT_EQ(list.LoadFromFile(Path("missing.xml").c_str()), -2);
  EXPECT_FALSE(fs::exists(Path("missing.xml.damaged")));

  const std::string broken[] = {"<Channellist><Channels><Channel Key=\"1\"></Channels>", "<ChannelDatabase/>"};
  for (const char* kept : {"fav.xml.damaged", "fav.xml.damaged.1"}) {
    // "fav.xml.damaged" has 15 characters, so index 15 is its terminator and picks the unclosed
    // list. The second name has a dot there and picks the file with the wrong root.
    const std::string& text = broken[kept[15] == '\0' ? 0 : 1];
    Write("fav.xml", text);
    TraceCapture trace(Path("trace.log"));
    EXPECT_LT(list.LoadFromFile(Path("fav.xml").c_str()), 0) << kept;
    EXPECT_TRUE(testsupport::Has(trace.Stop(), Path("fav.xml") + " couldn't be loaded. Damaged file moved to " +
                                                   Path(kept)));
    EXPECT_FALSE(fs::exists(Path("fav.xml")));
    EXPECT_EQ(testsupport::ReadFile(Path(kept)), text);
  }
  EXPECT_EQ(testsupport::ReadFile(Path("fav.xml.damaged")), broken[0]) << "the first one is not overwritten";
}

// Seventeen files, one of them in a subfolder; only some of them must become channels.
TEST_F(XmlFormat, ChannellistFromFolder) {
  const fs::path dir = Path("media");
  fs::create_directories(dir / "sub");
  for (const char* name : {"TRPT0001.TS", "film.ts", "film(1).ts", "song(2).mp3", "trpc07.ts", "DAB_0003.MP2",
                           "dab_0004.mp2", "TimeShift_01.ts", "news (1).MPG", "news.MPG", "radio.FLAC", "menu.ifo",
                           "list.pls", "photo.jpg", "clip.mkv", "notes.txt", "sub/deep.mp4"}) {
    Write(("media/" + std::string(name)).c_str(), "x");
  }
  CRVChannellist list;
  EXPECT_EQ(list.LoadFromFolder(nullptr, 0), -1);
  EXPECT_EQ(list.LoadFromFolder(Path("no-such-folder").c_str(), 0), -2);

  // Checks that keys run 0, 1, 2 in list order, that every channel is a file, and that Name is the
  // file name of the full path kept in OriginalName.
  const auto names = [&list] {
    std::vector<std::string> n;
    std::uint64_t key = 0;
    for (const CRVChannel& ch : list.Channels) {
      EXPECT_EQ(ch.Key, key++);
      EXPECT_EQ(ch.MediaType, RVDVR_MEDIATYPE_FILE);
      EXPECT_EQ(fs::path(ch.OriginalName.str()).filename(), ch.Name.str());
      n.push_back(ch.Name.str());
    }
    return n;
  };
  // A second argument of 0 leaves the subfolder out. Of the top-level files only film.ts,
  // news.MPG, radio.FLAC and song(2).mp3 become channels, in that order. The folder load sets
  // LoadState 1 and no current channel.
  ASSERT_EQ(list.LoadFromFolder(dir.c_str(), 0), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"film.ts", "news.MPG", "radio.FLAC", "song(2).mp3"}));
  EXPECT_EQ(list.LoadState, 1);
  EXPECT_EQ(list.CurrentChannelKey, RV_NO_KEY);

  // The current channel follows its file to its new place in the list.
  list.CurrentChannelKey = 2;  // radio.FLAC
  // With the subfolder included, deep.mp4 comes last and the current key stays 2.
  ASSERT_EQ(list.LoadFromFolder(dir.c_str(), 1), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"film.ts", "news.MPG", "radio.FLAC", "song(2).mp3", "deep.mp4"}));
  EXPECT_EQ(list.CurrentChannelKey, 2u);
  EXPECT_EQ(list.Channels.back().OriginalName, (dir / "sub" / "deep.mp4").string());

  // The example of a recording folder: one channel.
  fs::create_directories(Path("rec"));
  // Of these three files only film.ts becomes a channel; an empty folder afterwards gives 2.
  for (const char* name : {"TRPT0001.TS", "film.ts", "film(1).ts"}) Write(("rec/" + std::string(name)).c_str(), "x");
  ASSERT_EQ(list.LoadFromFolder(Path("rec").c_str(), 0), 0);
  EXPECT_EQ(names(), std::vector<std::string>{"film.ts"});
  fs::create_directories(Path("none"));
  EXPECT_EQ(list.LoadFromFolder(Path("none").c_str(), 1), 2);
}

} // namespace
