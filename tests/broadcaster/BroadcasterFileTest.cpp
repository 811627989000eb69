/*
 * Tests the broadcaster code tables, ReadBroadcasterFile and WriteBroadcasterFile, and
 * ReadSortOrderFile. They check which country and TV-system spellings are accepted, how each
 * attribute lands in a record, that missing values fall back to 0 or -1, and that long texts are
 * cut whole. They also check that errors start with "line N:" and leave no records, and that a
 * written file reads back unchanged.
 */
#include "support/broadcaster/BroadcasterCodes.h"
#include "support/broadcaster/BroadcasterFile.h"
#include "support/broadcaster/SortOrderFile.h"

#include <gtest/gtest.h>

namespace {

using broadcaster::BroadcasterFileContent;
using broadcaster::ReadBroadcasterFile;

TEST(BroadcasterCodes, CountriesAndTvSystems) {
  struct Case {
    const char* text;
    int index;
  };
  // Both the two-letter code and the kBroadcasterCountry name map to an index, and matching is
  // case sensitive. "GB" and "kBroadcasterCountryUK" both give 25, while "UK", "de" and
  // "kBroadcasterCountryGB" give -1.
  const Case countries[] = {
      {"AT", 0},  {"kBroadcasterCountryAT", 0}, {"GB", 25}, {"kBroadcasterCountryUK", 25}, {"UK", -1},
      {"de", -1}, {"DE", 4},  {"UA", 26}, {"kBroadcasterCountryUR", 26}, {"US", 27}, {"kBroadcasterCountryUSA", 27},
      {"TH", 30}, {"", -1},   {"DEU", -1}, {"kBroadcasterCountryGB", -1},
  };
  for (const Case& c : countries) EXPECT_EQ(c.index, broadcaster::CountryIndex(c.text)) << c.text;
  // CountryIndex must invert CountryCode for every index.
  for (int i = 0; i < broadcaster::kCountryCount; ++i) EXPECT_EQ(i, broadcaster::CountryIndex(broadcaster::CountryCode(i)));
  // 31 lies past TH at 30, the highest index in the cases, and gives an empty code.
  EXPECT_EQ("", broadcaster::CountryCode(31));

  EXPECT_EQ(0, broadcaster::TvSystem("kBroadcasterTVSystemPAL"));
  EXPECT_EQ(1, broadcaster::TvSystem("kBroadcasterTVSystemNTSC"));
  EXPECT_EQ(2, broadcaster::TvSystem("kBroadcasterTVSystemSECAM"));
  EXPECT_EQ(-1, broadcaster::TvSystem("PAL"));
  EXPECT_EQ(-1, broadcaster::TvSystem(""));
}

TEST(BroadcasterFile, ReadsEveryElementInDocumentOrder) {
  const std::string xml =
      "<broadcasters>\n"
      "  <broadcaster id=\"5\" idMaster=\"12\" country=\"AT\" tvSystem=\"kBroadcasterTVSystemPAL\" icon=\"i\"\n"
      "     cni1=\"1\" cni2=\"2\" cni3=\"3\" cni4=\"70000\" cniText1=\"t1\" cniText2=\"t2\" nameShort=\"ORF 2 E\"\n"
      "     name=\"ORF 2 Europe\" lumoID=\"15\" satName=\"ORF2E\" satProvider=\"ORF\" serviceID=\"13014\"\n"
      "     transponderID=\"1117\" originalNetworkID=\"1\" weight=\"-3\"/>\n"
      "  <group><broadcaster id=\"7\" country=\"Narnia\" tvSystem=\"kBroadcasterTVSystemSECAM\"/></group>\n"
      "  <broadcaster/>\n"
      "</broadcasters>\n";
  BroadcasterFileContent content;
  std::string error;
  ASSERT_TRUE(ReadBroadcasterFile(xml, content, error)) << error;
  ASSERT_EQ(3u, content.records.size());
  ASSERT_EQ(3u, content.index.size());
  const BroadcasterRecord& r = content.records[0];
  EXPECT_EQ(5, r.id);
  EXPECT_EQ(12, r.idMaster);
  EXPECT_EQ(0, r.country);
  EXPECT_EQ(0, r.tvSystem);
  EXPECT_EQ("i", r.icon);
  EXPECT_EQ(70000u, r.cni4);
  EXPECT_EQ("t2", r.cniText2);
  EXPECT_EQ("ORF 2 E", r.nameShort);
  EXPECT_EQ(15, r.lumoID);
  EXPECT_EQ("ORF", r.satProvider);
  EXPECT_EQ(MakeDvbId(1, 1117, 13014), DvbIdOf(r));
  // Network 1 fills the high 32 bits; transport stream 1117 (0x045D) and service 13014 (0x32D6)
  // fill 16 bits each.
  EXPECT_EQ(0x00000001045D32D6u, DvbIdOf(r));  // network, then transport stream, then service
  EXPECT_EQ(-3, content.index[0].weight);
  // The nested broadcaster is read too, and an unknown country becomes -1.
  EXPECT_EQ(7, content.records[1].id);
  EXPECT_EQ(-1, content.records[1].country);
  EXPECT_EQ(2, content.records[1].tvSystem);
  // Everything missing: numbers 0, country and TV system unknown.
  EXPECT_EQ(0, content.records[2].id);
  EXPECT_EQ(0, content.records[2].lumoID);
  EXPECT_EQ(-1, content.records[2].country);
  EXPECT_EQ(-1, content.records[2].tvSystem);
  EXPECT_EQ(2u, content.index[2].record);
}

TEST(BroadcasterFile, TextsAreCutAtACharacterBoundary) {
  // The umlaut's bytes are 129 and 130, so the cut must drop the whole character and the tail
  // rather than keep half of it.
  const std::string longName = std::string(128, 'a') + "\xC3\xBC" + "tail";  // the umlaut straddles byte 129
  BroadcasterFileContent content;
  std::string error;
  ASSERT_TRUE(ReadBroadcasterFile("<broadcaster id=\"1\" name=\"" + longName + "\"/>", content, error));
  EXPECT_EQ(std::string(128, 'a'), content.records[0].name);
}

TEST(BroadcasterFile, BadInputSaysWhereAndKeepsNothing) {
  struct Case {
    const char* xml;
    const char* error;
  };
  const Case cases[] = {
      {"<broadcasters>\n<broadcaster id=\"1\"/>\n<broadcaster id=\"70000\"/>\n</broadcasters>",
       "line 3: broadcaster: bad id"},
      {"<broadcasters>\n\n<broadcaster cni1=\"0x10\"/></broadcasters>", "line 3: broadcaster: bad cni1 \"0x10\""},
      {"<broadcasters>\n<broadcaster lumoID=\"-1\"/><broadcaster serviceID=\"-1\"/></broadcasters>",
       "line 2: broadcaster: bad serviceID"},
      {"<broadcaster weight=\"99999999999\"/>", "line 1: broadcaster: bad weight"},
      {"<broadcaster id=\" 1\"/>", "line 1: broadcaster: bad id"},
      {"<broadcasters>\n<broadcaster id=\"1\">\n", "line 2: not an XML document"},
      {"", "line 1: not an XML document"},
  };

  for (const Case& c : cases) {
    BroadcasterFileContent content;
    // Records are placed in the output before each read, so the test shows that a failed read
    // clears them.
    content.records.resize(2);
    std::string error;
    EXPECT_FALSE(ReadBroadcasterFile(c.xml, content, error)) << c.xml;
    // rfind at position 0 tests that the message starts with the expected text.
    EXPECT_EQ(0u, error.rfind(c.error, 0)) << error;
    EXPECT_TRUE(content.records.empty());
  }
}

TEST(BroadcasterFile, WriterAndReaderAgree) {
  BroadcasterFileContent content;
  BroadcasterRecord full{1943, 1901, 25, 0, "bbc", 1, 2, 3, 4, "a", "b", "BBC1W", "BBC One Wales HD", 402,
                         "BBC1WALHD", "BSKYB", 8911, 2061, 2};
  BroadcasterRecord sparse;
  sparse.id = 7;
  // The quote, ampersand and less-than must be escaped by the writer, and the non-ASCII letter
  // must survive the round trip.
  sparse.name = "Quote \" & <less> Ü";
  sparse.tvSystem = -1;
  content.records = {full, sparse};
  content.index = {{0, 5}, {1, 0}};
  BroadcasterFileContent back;
  std::string error;
  ASSERT_TRUE(ReadBroadcasterFile(broadcaster::WriteBroadcasterFile(content, " a comment "), back, error)) << error;
  EXPECT_EQ(content.records, back.records);
  EXPECT_EQ(5, back.index[0].weight);
  EXPECT_EQ(0, back.index[1].weight);
}

} // namespace

namespace {

TEST(SortOrderFile, FollowDecidesAndBadTextSaysWhere) {
  std::vector<std::int32_t> list;
  std::string error;
  ASSERT_TRUE(broadcaster::ReadSortOrderFile(
      "<sortorder><sorting broadCasterID=\"7\" follow=\"1\"/><sorting broadCasterID=\"8\" follow=\"0\"/>"
      "<sorting broadCasterID=\"9\"/><sorting broadCasterID=\"x\" follow=\"1\"/>"
      "<sorting broadCasterID=\"70000\" follow=\"1\"/><sorting broadCasterID=\"3\" follow=\"12\"/></sortorder>",
      list, error));
  // Only follow values 1 and 12 keep an entry; 0 and a missing follow do not. The ids "x" and
  // "70000" are skipped without failing the read.
  EXPECT_EQ((std::vector<std::int32_t>{7, 3}), list);
  EXPECT_FALSE(broadcaster::ReadSortOrderFile("<sortorder>\n<sorting broadCasterID=\"7\" follow=\"1\">", list, error));
  EXPECT_EQ(0u, error.rfind("line 2: not an XML document", 0)) << error;
  // A failed read also leaves the list empty.
  EXPECT_TRUE(list.empty());
}

} // namespace
