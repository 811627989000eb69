// The channel map document: the empty file, counters, adding and removing
// channels with their exact whitespace, look-ups, and the rollback on failure.
#include "tests/channel_map/MapTestSupport.h"

#include "mapping/ChannelMapScan.h"
#include "platform/files/Files.h"
#include "support/text/Text.h"

#include <atomic>
#include <ctime>
#include <vector>

using maptest::Record;
using maptest::TempFolder;
using testsupport::ReadFile;

namespace {

// Packs three ids in the order of the ONID_SID_TSID element name: 1 in bits 32 and up, 13101 in
// bits 16 to 31, and 1115 in bits 0 to 15, giving 5153555547.
constexpr std::uint64_t kOrf1Triple = (1ull << 32) | (13101ull << 16) | 1115;

// Each test gets a new empty map in its own temporary folder. The map is created and then opened,
// because creating alone does not open it.
class ChannelMapTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_path = m_folder.File("lumo_Channelmap.xml");
    ASSERT_TRUE(m_map.CreateEmptyMap(m_path.c_str(), "lumo", "lumoid", false));
    ASSERT_TRUE(m_map.Open(m_path.c_str()));
  }
  // An ASSERT failure inside this helper returns only from the helper, not from the test.
  void Add(const std::vector<ChannelMapRecord>& records) {
    ASSERT_TRUE(m_map.AddChannels(records.data(), records.size()));
  }
  std::pair<int, int> Counters() {
    // Both values start at -1, so a failed read shows up in the compared pair.
    std::int32_t matched = -1, unmatched = -1;
    EXPECT_TRUE(m_map.GetNbOfRecords(&matched));
    EXPECT_TRUE(m_map.GetNbOfUnmatchedRecords(&unmatched));
    return {matched, unmatched};
  }
  // Serialises the in-memory document so it can be compared byte for byte with the file.
  std::string InMemory() const {
    std::string text;
    EXPECT_TRUE(CRVXml::GetXmlText(m_map.Root().Document(), text));
    return text;
  }

  // Declared before m_map, so it is destroyed after the map; the folder is removed only once the
  // map is gone.
  TempFolder m_folder;
  std::string m_path;
  CChannelMap m_map;
};

TEST(ChannelMapCreate, EmptyMapIsUtf16WithTheTwelveLines) {
  TempFolder folder;
  const std::string path = folder.File("map.xml");
  CChannelMap map;
  // The stored timestamp must fall between the two clock readings taken around the call.
  const auto before = static_cast<std::uint32_t>(std::time(nullptr));
  ASSERT_TRUE(map.CreateEmptyMap(path.c_str(), "lumo", "lumoid", false));
  const auto after = static_cast<std::uint32_t>(std::time(nullptr));
  EXPECT_FALSE(map.IsOpen());  // creating does not open

  ASSERT_TRUE(map.Open(path.c_str()));
  std::uint32_t stamp = 0;
  ASSERT_TRUE(map.GetTimestamp(&stamp));
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);

  // The expected text has twelve tab-indented lines, each ending in a line feed.
  const std::string text = "<?xml version=\"1.0\"?>\n<channelmap>\n\t<info>\n\t\t<map>lumo</map>\n"
                           "\t\t<main_key>lumoid</main_key>\n\t\t<records>0</records>\n"
                           "\t\t<timestamp>" + std::to_string(stamp) + "</timestamp>\n\t\t<unmatched>\n"
                           "\t\t\t<records>0</records>\n\t\t</unmatched>\n\t</info>\n</channelmap>\n";
  // The file is little-endian UTF-16 with a byte order mark: FF FE, then each ASCII character
  // followed by a zero byte.
  std::string expected = "\xFF\xFE";
  for (const char c : text) {
    expected.push_back(c);
    expected.push_back('\0');
  }
  EXPECT_EQ(expected, ReadFile(path));
}

TEST(ChannelMapCreate, AnExistingFileIsReplacedOnlyWithOverwrite) {
  TempFolder folder;
  const std::string path = folder.File("map.xml");
  ASSERT_TRUE(platform::files::WriteFileAtomic(path, "old"));
  CChannelMap map;
  maptest::TraceLines trace;
  // Without overwrite, an existing file is left as it is and the call fails.
  EXPECT_FALSE(map.CreateEmptyMap(path.c_str(), "lumo", "lumoid", false));
  EXPECT_EQ("old", ReadFile(path));
  EXPECT_TRUE(trace.Has("CChannelMap::CreateEmptyMap() File already exists\n"));
  EXPECT_FALSE(map.CreateEmptyMap(nullptr, "lumo", "lumoid", true));
  EXPECT_TRUE(trace.Has("CChannelMap::CreateEmptyMap() missing filename\n"));

  ASSERT_TRUE(map.CreateEmptyMap(path.c_str(), "lumo", "lumoid", true));
  // The explicit length of 6 is needed because the expected bytes contain zeros.
  EXPECT_EQ(std::string("\xFF\xFE<\0?\0", 6), ReadFile(path).substr(0, 6)) << "starts with FF FE";
  // A missing parent folder makes the write fail even with overwrite.
  EXPECT_FALSE(map.CreateEmptyMap(folder.File("missing/map.xml").c_str(), "lumo", "lumoid", true));
  EXPECT_TRUE(trace.Has("CChannelMap::CreateEmptyMap() Could not create empty Channelmap\n"));
}

TEST(ChannelMapOpen, RefusesMissingAndForeignFiles) {
  TempFolder folder;
  CChannelMap map;
  EXPECT_FALSE(map.Open(nullptr));
  EXPECT_FALSE(map.Open(folder.File("none.xml").c_str()));
  const std::string foreign = folder.File("foreign.xml");
  // This is well-formed XML whose root is not channelmap.
  ASSERT_TRUE(platform::files::WriteFileAtomic(foreign, "<?xml version=\"1.0\"?><other/>"));
  maptest::TraceLines trace;
  EXPECT_FALSE(map.Open(foreign.c_str()));
  EXPECT_TRUE(trace.Has("could not open channelmap document\n"));
  EXPECT_FALSE(map.IsOpen());
  std::uint32_t stamp = 0;
  EXPECT_FALSE(map.GetTimestamp(&stamp));
  EXPECT_TRUE(trace.Has("CChannelMap::GetTimestamp() No open map\n"));
  // Close fails when nothing is open.
  EXPECT_FALSE(map.Close());
}

TEST_F(ChannelMapTest, NewMapHasNamesZeroCountersAndNoKeys) {
  std::string text;
  EXPECT_TRUE(m_map.GetMapName(text, 64));
  EXPECT_EQ("lumo", text);
  EXPECT_TRUE(m_map.GetDefaultKey(text, 64));
  EXPECT_EQ("lumoid", text);
  EXPECT_FALSE(m_map.GetDefaultKey(text, 63));  // key buffers hold 64 characters
  // The size is that of a C buffer, counting room for the terminator.
  EXPECT_TRUE(m_map.GetInfo("unmatched/records", text, 2));
  EXPECT_EQ("0", text);
  EXPECT_FALSE(m_map.GetInfo("unmatched/records", text, 1));  // the text must be shorter
  EXPECT_EQ(std::make_pair(0, 0), Counters());

  // With no channels, the call fails and reports a count of 0.
  std::int64_t ids[4] = {};
  std::int32_t count = 4;
  EXPECT_FALSE(m_map.GetChannelKeys(ids, &count));
  EXPECT_EQ(0, count);
}

TEST_F(ChannelMapTest, CountersMoveByOneAndNeverBelowZero) {
  maptest::TraceLines trace;
  // Both decrements at zero fail, leave the counter at 0 and write a trace line.
  EXPECT_FALSE(m_map.DecNbOfRecords());
  EXPECT_FALSE(m_map.DecNbOfUnmatchedRecords());
  EXPECT_TRUE(trace.Has("CChannelMap::DecNbOfRecords() Record counter was already zero!!\n"));
  EXPECT_TRUE(trace.Has("CChannelMap::DecNbOfUnmatchedRecords() Record counter was already zero!!\n"));
  EXPECT_EQ(std::make_pair(0, 0), Counters());
  EXPECT_TRUE(m_map.IncNbOfRecords());
  EXPECT_TRUE(m_map.IncNbOfRecords());
  EXPECT_TRUE(m_map.IncNbOfUnmatchedRecords());
  EXPECT_TRUE(m_map.DecNbOfRecords());
  EXPECT_EQ(std::make_pair(1, 1), Counters());
  // A counter that is not a number reads as 0.
  EXPECT_TRUE(m_map.SetInfo("records", "many"));
  EXPECT_EQ(std::make_pair(0, 1), Counters());
}

TEST_F(ChannelMapTest, AddChannelsWritesTheDocumentWithItsWhitespace) {
  // Station 201 comes with a triple, plus an unmatched name with id 0.
  Add({Record(201, "ORF 1", "DVB-S_KEY", 100, 2753, kOrf1Triple), Record(0, "Foo", "analogTV_KEY", 7)});
  // Second batch: the same record again, a second key of the station, a second
  // key of the unmatched name.
  Add({Record(201, "ORF 1", "DVB-S_KEY", 100, 2753, kOrf1Triple), Record(201, "ORF1 HD", "DVB-T_KEY", 101, 2753),
       Record(0, "Foo", "DVB-C_KEY", 8)});
  // In the second batch the repeated record adds nothing. ORF1 HD adds a DVB-T key to station 201,
  // whose Name stays ORF 1. The DVB-C key joins the Foo entry, which is found by its name.
  EXPECT_EQ(std::make_pair(1, 1), Counters());

  std::uint32_t stamp = 0;
  ASSERT_TRUE(m_map.GetTimestamp(&stamp));
  // Elements added to existing entries carry exactly the indentation shown here, in both the file
  // and memory. Channel children come in the order Name, lumoid, the three codes, the triple, then
  // the keys.
  const std::string expected =
      "<?xml version=\"1.0\"?>\n<channelmap>\n\t<info>\n\t\t<map>lumo</map>\n\t\t<main_key>lumoid</main_key>\n"
      "\t\t<records>1</records>\n\t\t<timestamp>" + std::to_string(stamp) + "</timestamp>\n\t\t<unmatched>\n"
      "\t\t\t<records>1</records>\n\t\t\n"
      "\t\t\t<_channel>\n\t\t\t\t<Name>Foo</Name>\n\t\t\t\t<analogTV_KEY>7</analogTV_KEY>\n"
      "\t\t\t\t\t\t<DVB-C_KEY>8</DVB-C_KEY>\n\t\t\t</_channel>\n\t\t</unmatched>\n\t</info>\n\n"
      "\t<channel>\n\t\t<Name>ORF 1</Name>\n\t\t<lumoid>201</lumoid>\n\t\t<VPS_CNI>2753</VPS_CNI>\n"
      "\t\t<WST_830_1>0</WST_830_1>\n\t\t<WST_830_2>0</WST_830_2>\n\t\t<WST_X26>0</WST_X26>\n"
      "\t\t<ONID_SID_TSID>" + std::to_string(kOrf1Triple) + "</ONID_SID_TSID>\n\t\t<DVB-S_KEY>100</DVB-S_KEY>\n"
      "\t\t<DVB-T_KEY>101</DVB-T_KEY>\n\t</channel>\n</channelmap>\n";
  EXPECT_EQ(expected, ReadFile(m_path));
  EXPECT_EQ(expected, InMemory());
}

TEST_F(ChannelMapTest, ZeroTripleWritesNoDvbElementAndCodesAsZero) {
  // This record gives no triple and no codes.
  Add({Record(7, "Analog", "analogTV_KEY", 1)});
  const std::string text = ReadFile(m_path);
  EXPECT_EQ(std::string::npos, text.find("ONID_SID_TSID"));
  EXPECT_NE(std::string::npos, text.find("<VPS_CNI>0</VPS_CNI>\n\t\t<WST_830_1>0</WST_830_1>"));
}

TEST_F(ChannelMapTest, UpdateKeepsStoredCodesAndAddsAnUnknownTripleOnce) {
  Add({Record(5, "ZDF", "DVB-S_KEY", 1, 0x0DC2)});
  // Both records carry triple 42 and VPS 0 for station 5, which already has VPS 0x0DC2.
  ChannelMapRecord second = Record(5, "ZDF HD", "DVB-S_KEY", 2, 0, 42);
  ChannelMapRecord third = Record(5, "ZDF HD", "DVB-T_KEY", 3, 0, 42);
  Add({second, third});
  std::int64_t vps = 0;
  ASSERT_TRUE(m_map.GetKey(5, "VPS_CNI", &vps));
  EXPECT_EQ(0x0DC2, vps);  // 0 never overwrites a stored code
  const std::string text = ReadFile(m_path);
  // The first and last positions are equal, so triple 42 appears exactly once.
  EXPECT_EQ(text.find("<ONID_SID_TSID>42"), text.rfind("<ONID_SID_TSID>42"));
  std::uint64_t id = 0;
  EXPECT_TRUE(m_map.Get_ID(&id, "ONID_SID_TSID", "42"));
  EXPECT_EQ(5u, id);
  // A non-zero code does replace the stored one: 0x0DC3 is 3523, and the old 0x0DC2 was 3522.
  Add({Record(5, "ZDF", "analogTV_KEY", 4, 0x0DC3)});
  EXPECT_TRUE(m_map.Get_ID(&id, "VPS_CNI", "3523"));  // the index follows the replaced text
  EXPECT_EQ(5u, id);
  EXPECT_FALSE(m_map.Get_ID(&id, "VPS_CNI", "3522"));
}

TEST_F(ChannelMapTest, EarlierRunsDecideWhereAKeyStays) {
  // In the first run, DVB-S key 10 belongs to station 1 and DVB-T key 20 to an unmatched name.
  Add({Record(1, "Das Erste", "DVB-S_KEY", 10), Record(0, "Lokal TV", "DVB-T_KEY", 20)});
  // A later run finds another station for the same receiver channels.
  Add({Record(2, "Das Erste", "DVB-S_KEY", 10), Record(3, "Lokal TV", "DVB-T_KEY", 20)});
  // The lambda is invoked at once, and id stays 0 if Get_ID fails.
  EXPECT_EQ(1u, [&] { std::uint64_t id = 0; m_map.Get_ID(&id, "DVB-S_KEY", "10"); return id; }());
  // The DVB-S key stays with station 1, so station 2 is never created.
  EXPECT_FALSE(m_map.GetChannelNode(2));
  EXPECT_TRUE(m_map.GetChannelNode(3));
  EXPECT_TRUE(m_map.GetUnmatchedChannelNodeByKey("DVB-T_KEY", "20"));  // the old entry stays
  // The map now holds stations 1 and 3 and the one unmatched entry.
  EXPECT_EQ(std::make_pair(2, 1), Counters());
}

TEST_F(ChannelMapTest, QuotationMarksAreKeyTextLikeAnyOther) {
  const std::string name = "Say \"Hi\" TV";
  Add({Record(0, name, "DVB-S_KEY", 1)});
  // The id-0 record joins the existing unmatched entry by name, while id 9 creates a channel with
  // that name.
  Add({Record(0, name, "DVB-S_KEY", 2), Record(9, name, "DVB-C_KEY", 3)});
  EXPECT_EQ(std::make_pair(1, 1), Counters());
  const RVXmlNode entry = m_map.GetUnmatchedChannelNodeByKey("Name", name.c_str());
  ASSERT_TRUE(entry);
  // Looking up by the name and by the second key gives the same node.
  EXPECT_EQ(entry, m_map.GetUnmatchedChannelNodeByKey("DVB-S_KEY", "2"));
  EXPECT_TRUE(m_map.GetChannelNodeByKey("Name", name.c_str()));
  // After a reload too.
  ASSERT_TRUE(m_map.Open(m_path.c_str()));
  EXPECT_TRUE(m_map.GetUnmatchedChannelNodeByKey("Name", name.c_str()));
}

TEST_F(ChannelMapTest, NamesWithControlCharactersAreFoundAgainAfterAReload) {
  // The explicit length of 7 keeps the zero byte inside the name. The last name holds a byte that
  // is not valid UTF-8.
  const std::string names[] = {"Tab\tTV", "Line\r\nTV", std::string("Zero\0TV", 7), "Bad \xFF UTF-8"};
  std::uint64_t key = 1;
  for (const std::string& name : names) Add({Record(0, name, "DVB-S_KEY", key++)});
  ASSERT_TRUE(m_map.Open(m_path.c_str()));
  // After the reload each name must be found again, so each DVB-T key joins the existing entry
  // instead of creating a second one.
  for (const std::string& name : names) Add({Record(0, name, "DVB-T_KEY", key++)});
  EXPECT_EQ(std::make_pair(0, 4), Counters()) << "each name listed once";
  // The name with a zero byte is left out, because c_str() would cut it at that byte.
  for (const std::string& name : {names[0], names[1], names[3]}) {
    EXPECT_TRUE(m_map.GetUnmatchedChannelNodeByKey("Name", name.c_str())) << name;
  }
}

TEST_F(ChannelMapTest, KeyNamesThatAreNoElementNamesAreRefused) {
  Add({Record(9, "Nine", "DVB-S_KEY", 3)});
  // Empty, wildcard, path, expression, leading-digit, colon and spaced names all fail both
  // look-ups.
  for (const char* name : {"", "*", ".", "..", "Name | lumoid", "a/b", "1abc", "x:y", "DVB S"}) {
    EXPECT_FALSE(m_map.GetChannelNodeByKey(name, "3")) << name;
    EXPECT_FALSE(m_map.GetUnmatchedChannelNodeByKey(name, "3")) << name;
  }
  EXPECT_FALSE(m_map.GetChannelNodeByKey(nullptr, "3"));
  EXPECT_FALSE(m_map.GetChannelNodeByKey("Name", nullptr));
  const std::string before = ReadFile(m_path);
  const ChannelMapRecord bad = Record(10, "Ten", "DVB S", 4);
  EXPECT_FALSE(m_map.AddChannels(&bad, 1));
  // A refused key name leaves both the file and memory unchanged.
  EXPECT_EQ(before, ReadFile(m_path));
  EXPECT_EQ(before, InMemory());
}

TEST_F(ChannelMapTest, LookUpsByStationIdAndSignalCodes) {
  ChannelMapRecord orf = Record(201, "ORF 1", "DVB-S_KEY", 100, 2753, kOrf1Triple);
  // Gives station 201 a second code for the look-ups below.
  orf.Wst830Fmt1 = 17153;
  Add({orf, Record(202, "ORF 2", "analogTV_KEY", 101, 2754), Record(203, "ORF 2 W", "analogTV_KEY", 102)});

  // Looks up a key by numeric id, returning -1 when the station or the key is missing.
  EXPECT_EQ(100, m_map.GetChannelKey(std::uint64_t{201}, "DVB-S_KEY"));
  EXPECT_EQ(-1, m_map.GetChannelKey(std::uint64_t{201}, "DVB-T_KEY"));
  EXPECT_EQ(-1, m_map.GetChannelKey(std::uint64_t{999}, "DVB-S_KEY"));
  // The same look-up, with the id given as text.
  EXPECT_EQ(2754, m_map.GetChannelKey("202", "VPS_CNI"));
  EXPECT_EQ(-1, m_map.GetChannelKey("999", "VPS_CNI"));
  std::string text;
  // The size counts the terminator, so 6 fits the five characters of ORF 1 and 5 does not.
  EXPECT_TRUE(m_map.GetKey(201, "Name", text, 6));
  EXPECT_EQ("ORF 1", text);
  EXPECT_FALSE(m_map.GetKey(201, "Name", text, 5));
  EXPECT_TRUE(m_map.GetStringFromChannelNode(m_map.GetChannelNode(202), "Name", text, 64));
  EXPECT_EQ("ORF 2", text);

  struct Case {
    std::uint64_t triple;
    std::uint16_t vps, fmt1;
    bool found;
    std::uint64_t id;
  };
  // The cases in order: triple alone, VPS alone, teletext code alone, unknown triple plus VPS,
  // unknown triple alone, and nothing at all.
  const Case cases[] = {
      {kOrf1Triple, 0, 0, true, 201},
      {0, 2754, 0, true, 202},
      {0, 0, 17153, true, 201},
      {12345, 2754, 0, true, 202},  // an unknown triple gives way to the codes
      {12345, 0, 0, false, 0},
      {0, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    // Id 77 is overwritten with the found id on success and with 0 on failure, as the id column
    // shows.
    ChannelMapRecord r = Record(77, "x", "DVB-S_KEY", 1, c.vps, c.triple);
    r.Wst830Fmt1 = c.fmt1;
    EXPECT_EQ(c.found, m_map.FindChannelId(&r)) << c.triple << " " << c.vps;
    EXPECT_EQ(c.id, r.Id);
  }

  // Looked up by id, the triple of station 201 is filled in.
  ChannelMapRecord byId = Record(201, "x", "DVB-S_KEY", 1);
  EXPECT_TRUE(m_map.FindDvbTriplet(&byId));
  EXPECT_EQ(kOrf1Triple, byId.OnidSidTsid);
  // Looked up by code alone, both the id and the triple are filled in.
  ChannelMapRecord byCode = Record(0, "x", "DVB-S_KEY", 1, 0, 0);
  byCode.Wst830Fmt1 = 17153;
  EXPECT_TRUE(m_map.FindDvbTriplet(&byCode));
  EXPECT_EQ(201u, byCode.Id);
  EXPECT_EQ(kOrf1Triple, byCode.OnidSidTsid);
  // Station 202 has no triple, so the call fails and clears the given 7 to 0.
  ChannelMapRecord noTriple = Record(202, "x", "DVB-S_KEY", 1, 2754, 7);
  EXPECT_FALSE(m_map.FindDvbTriplet(&noTriple));
  EXPECT_EQ(0u, noTriple.OnidSidTsid);

  std::int64_t ids[3] = {};
  std::int32_t count = 2;
  EXPECT_FALSE(m_map.GetChannelKeys(ids, &count));  // capacity below the counter
  count = 3;
  ASSERT_TRUE(m_map.GetChannelKeys(ids, &count));
  EXPECT_EQ(3, count);
  // The three ids come back in the order the stations were added.
  EXPECT_EQ((std::vector<std::int64_t>{201, 202, 203}), std::vector<std::int64_t>(ids, ids + 3));
  // The counter now says 4 while there are only three channel elements, so the call fails.
  ASSERT_TRUE(m_map.SetInfo("records", "4"));
  count = 4;
  maptest::TraceLines trace;
  std::int64_t more[4] = {};
  EXPECT_FALSE(m_map.GetChannelKeys(more, &count));
  EXPECT_TRUE(trace.Has("CChannelMap::GetChannelKeys() counter mismatch\n"));
}

TEST_F(ChannelMapTest, RemoveChannelTakesItOutOfDocumentIndexAndCounter) {
  Add({Record(1, "A", "DVB-S_KEY", 10), Record(2, "B", "DVB-S_KEY", 11), Record(3, "C", "DVB-S_KEY", 12)});
  // Removal updates the node, the key index, the counter and the file together.
  ASSERT_TRUE(m_map.RemoveChannel(2));
  EXPECT_FALSE(m_map.GetChannelNode(2));
  EXPECT_FALSE(m_map.GetChannelNodeByKey("DVB-S_KEY", "11"));
  EXPECT_EQ(std::make_pair(2, 0), Counters());
  EXPECT_EQ(std::string::npos, ReadFile(m_path).find("<Name>B</Name>"));
  maptest::TraceLines trace;
  EXPECT_FALSE(m_map.RemoveChannel(2));
  EXPECT_TRUE(trace.Has("CChannelMap::RemoveChannel() Key not found\n"));
  // The key is free again for another station.
  Add({Record(4, "B2", "DVB-S_KEY", 11)});
  std::uint64_t id = 0;
  EXPECT_TRUE(m_map.Get_ID(&id, "DVB-S_KEY", "11"));
  EXPECT_EQ(4u, id);
}

TEST_F(ChannelMapTest, GetTimestampReadsTheStoredTime) {
  // The largest unsigned 32-bit value is still read.
  ASSERT_TRUE(m_map.SetInfo("timestamp", "4294967295"));
  std::uint32_t stamp = 0;
  EXPECT_TRUE(m_map.GetTimestamp(&stamp));
  EXPECT_EQ(4294967295u, stamp);
  // A non-numeric timestamp fails, unlike a non-numeric counter, which reads as 0.
  ASSERT_TRUE(m_map.SetInfo("timestamp", "soon"));
  EXPECT_FALSE(m_map.GetTimestamp(&stamp));
}

// The save of a change fails: memory goes back to the file, the call says false.
std::atomic<int> g_failRename{0};
// This hook reports a fault only at the rename step and only while g_failRename is positive, so
// each save fails at that step.
bool FailRename(platform::files::WriteStep step) {
  return step == platform::files::WriteStep::Rename && g_failRename.load() > 0;
}

TEST_F(ChannelMapTest, AFailedSaveLeavesTheDocumentEqualToItsFile) {
  // One station and one unmatched entry are saved before the fault is switched on.
  Add({Record(1, "A", "DVB-S_KEY", 10), Record(0, "U", "DVB-S_KEY", 11)});
  const std::string saved = ReadFile(m_path);
  platform::files::SetWriteFaultHookForTesting(FailRename);
  g_failRename = 1;
  maptest::TraceLines trace;
  // The batch covers all three kinds of change: a new station, a new key on station 1, and a new
  // unmatched entry.
  const std::vector<ChannelMapRecord> batch = {Record(2, "B", "DVB-S_KEY", 12), Record(1, "A2", "DVB-T_KEY", 13),
                                               Record(0, "V", "DVB-S_KEY", 14)};
  const bool added = m_map.AddChannels(batch.data(), batch.size());
  const bool removed = m_map.RemoveChannel(1);
  // The hook is cleared before any ASSERT below, so an early return cannot leave it installed for
  // later tests.
  g_failRename = 0;
  platform::files::SetWriteFaultHookForTesting(nullptr);

  EXPECT_FALSE(added);
  EXPECT_FALSE(removed);
  EXPECT_TRUE(trace.Has("CChannelMap::AddChannels() Could not save"));
  EXPECT_TRUE(trace.Has("CChannelMap::RemoveChannel() Could not save"));
  ASSERT_TRUE(m_map.IsOpen());
  // The file and memory both still hold the state saved before the fault.
  EXPECT_EQ(saved, ReadFile(m_path));
  EXPECT_EQ(saved, InMemory());
  // The counters and index entries roll back too, and channel 1 survives the failed removal.
  EXPECT_EQ(std::make_pair(1, 1), Counters());
  EXPECT_FALSE(m_map.GetChannelNode(2));
  EXPECT_FALSE(m_map.GetChannelNodeByKey("DVB-T_KEY", "13"));
  EXPECT_FALSE(m_map.GetUnmatchedChannelNodeByKey("DVB-S_KEY", "14"));
  EXPECT_TRUE(m_map.GetChannelNode(1));
  // And the same batch goes in once the file can be written.
  EXPECT_TRUE(m_map.AddChannels(batch.data(), batch.size()));
  // This time station 2 and entry V go in, bringing both counters to 2.
  EXPECT_EQ(std::make_pair(2, 2), Counters());
}

TEST_F(ChannelMapTest, NothingWorksWithoutAnOpenMap) {
  // Every call below must fail, and each one named in the list leaves a No open map trace line.
  m_map.Close();
  maptest::TraceLines trace;
  const ChannelMapRecord r = Record(1, "A", "DVB-S_KEY", 10);
  EXPECT_FALSE(m_map.AddChannels(&r, 1));
  EXPECT_FALSE(m_map.RemoveChannel(1));
  EXPECT_FALSE(m_map.IncNbOfRecords());
  std::string text;
  EXPECT_FALSE(m_map.GetInfo("map", text, 64));
  EXPECT_FALSE(m_map.SetInfo("map", "x"));
  for (const char* line : {"CChannelMap::AddChannels() No open map\n", "CChannelMap::RemoveChannel() No open map\n",
                           "CChannelMap::GetInfo() No open map\n", "CChannelMap::SetInfo() No open map\n"}) {
    EXPECT_TRUE(trace.Has(line)) << line;
  }
}

} // namespace
