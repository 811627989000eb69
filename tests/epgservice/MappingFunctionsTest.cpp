// The functions the channel mapping uses, through the C interface, on both ways.
#include "tests/epgservice/ServiceTestSupport.h"

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <sstream>

using namespace servicetest;

namespace {

// Station ids of the shipped station database.
constexpr std::uint16_t kDasErste = 1;
constexpr std::uint16_t kZdf = 2;
constexpr std::uint16_t kZdfNeo = 11;
constexpr std::uint16_t kOrf1 = 201;
constexpr std::uint16_t kSrf1 = 301;
constexpr std::uint16_t kBbcOne = 401;

// GuidePath is where a download writes the guide inside the test home. In LogInTo, the Login that
// follows Create must answer already-logged-in, which proves the creation left a session open.
class MappingFunctions : public BothWaysTest {
protected:
  std::string GuidePath() const { return m_home.Root() + "/settings/lumo/lumo_channelguide.xml"; }
  void LogInTo(const std::string& target) {
    ASSERT_EQ(RVEPG_OK, Create(MakeSettings("mapper", "secret-1", "mapper@mail.example", target)));
    ASSERT_EQ(RVEPG_ERR_ALREADY_LOGGED_IN, Login(MakeSettings("mapper", "secret-1")));
  }
};

// Every test here runs twice, once for each Way, and WayName names each instance.
INSTANTIATE_TEST_SUITE_P(Ways, MappingFunctions, ::testing::Values(Way::Embedded, Way::Network), WayName);

// Each case lists the VPS, 8/30 format 1, format 2 and X/26 codes, then the expected code and
// station. The codes are tried in the order the two mixed cases show.
TEST_P(MappingFunctions, VbiCodesInTheStationDatabase) {
  struct Case {
    std::uint16_t vps, fmt1, fmt2, x26;
    std::uint32_t code;
    std::uint16_t station;
  };
  const Case cases[] = {
      {0x0DC1, 0, 0, 0, RVEPG_OK, kDasErste},
      {0, 0x4902, 0, 0, RVEPG_OK, kZdf},
      {0, 0, 0x1AC1, 0, RVEPG_OK, kOrf1},
      {0, 0, 0x24C1, 0, RVEPG_OK, kSrf1},
      {0, 0x447F, 0, 0, RVEPG_OK, kBbcOne},
      {0x0DC1, 0x4902, 0, 0, RVEPG_OK, kDasErste},  // VPS is tried first
      {0x0FFF, 0x4902, 0, 0, RVEPG_OK, kZdf},       // an unknown code does not stop the search
      {0x0FFF, 0, 0, 0, RVEPG_ERR_STATION_NOT_FOUND, 0},
      {0, 0, 0, 0, RVEPG_ERR_STATION_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    // Starting from 0xFFFF means an expected 0 proves the function wrote 0 on a miss rather than
    // leaving the output alone.
    std::uint16_t station = 0xFFFF;
    EXPECT_EQ(c.code, RVEPG_GetLumoID_by_VBI_Params(c.vps, c.fmt1, c.fmt2, c.x26, &station,
                                                    RVEPG_SOURCE_STATION_DATABASE))
        << std::hex << c.vps << " " << c.fmt1 << " " << c.fmt2;
    EXPECT_EQ(c.station, station);
  }
  // A null output is refused. Source 2 is refused while 0 and 1 are accepted in the other tests.
  EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, RVEPG_GetLumoID_by_VBI_Params(0x0DC1, 0, 0, 0, nullptr, 1));
  std::uint16_t station = 0;
  EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, RVEPG_GetLumoID_by_VBI_Params(0x0DC1, 0, 0, 0, &station, 2));
}

// Two different feeds map to one station. The swapped case shows that sid and tsid are matched by
// position. This call takes no source argument.
TEST_P(MappingFunctions, DvbTriplesInTheStationDatabase) {
  struct Case {
    std::uint16_t onid, sid, tsid;
    std::uint32_t code;
    std::uint16_t station;
  };
  const Case cases[] = {
      {1, 28106, 1101, RVEPG_OK, kDasErste},
      {1, 10301, 1019, RVEPG_OK, kDasErste},  // the HD feed is the same station
      {1, 11130, 1011, RVEPG_OK, kZdfNeo},
      {2, 8911, 2061, RVEPG_OK, 402},          // BBC One Wales HD
      {1, 1101, 28106, RVEPG_ERR_STATION_NOT_FOUND, 0},  // service and stream swapped
      {0, 0, 0, RVEPG_ERR_STATION_NOT_FOUND, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t station = 0xFFFF;
    EXPECT_EQ(c.code, RVEPG_GetLumoID_by_DVB_Params(c.onid, c.sid, c.tsid, &station)) << c.sid;
    EXPECT_EQ(c.station, station);
  }
}

// The first 40 bytes of the record are compared byte by byte, which pins the position of every
// field. The expected table is written for a little-endian host.
TEST_P(MappingFunctions, NormalisedStationRecordBytes) {
  const LUMO_NORMALISED_STATION record = RVEPG_GetNormalisedStationByLumoId(kDasErste);
  std::array<unsigned char, 40> bytes{};
  std::memcpy(bytes.data(), &record, bytes.size());
  const std::array<unsigned char, 40> expected = {
      0x01, 0, 0, 0, 0, 0, 0, 0,   // station id, u64
      'd', 'e', 0, 0,              // country, reserved
      0x01, 0x49, 0xC1, 0x1D,      // 8/30 format 1 0x4901, format 2 0x1DC1
      0x00, 0x00, 0xC1, 0x0D,      // X/26 0, VPS 0x0DC1
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x01, 0x00, 0xCA, 0x6D,      // ONID 1, SID 28106
      0x4D, 0x04, 0x00, 0x00};     // TSID 1101, reserved
  EXPECT_EQ(expected, bytes);

  // An unknown id gives a record of all zero bytes, not an error code.
  const LUMO_NORMALISED_STATION unknown = RVEPG_GetNormalisedStationByLumoId(9999);
  std::memcpy(bytes.data(), &unknown, bytes.size());
  EXPECT_EQ((std::array<unsigned char, 40>{}), bytes);
}

// Without a session the download refuses and opening the guide answers 0. A session alone is not
// enough: for this account the download then answers RVEPG_ERR_FOLDER.
TEST_P(MappingFunctions, ChannelGuideNeedsASessionAndALoginFolder) {
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, RVEPG_DownloadChannelguide(0));
  EXPECT_EQ(0, RVEPG_CG_OpenChannelguide());
  ASSERT_EQ(RVEPG_OK, Create(MakeSettings("nofolder", "secret-1", "n@mail.example")));
  EXPECT_EQ(RVEPG_ERR_FOLDER, RVEPG_DownloadChannelguide(0));
}

// The first download writes the guide with mode 0600. The second reports it current.
TEST_P(MappingFunctions, DownloadStoresTheGuideAndASecondDownloadFindsItCurrent) {
  LogInTo("at.lumo.example");
  ASSERT_EQ(RVEPG_OK, RVEPG_DownloadChannelguide(0));
  struct stat info {};
  ASSERT_EQ(0, stat(GuidePath().c_str(), &info));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(RVEPG_INFO_CHANNELGUIDE_CURRENT, RVEPG_DownloadChannelguide(0));

  // A damaged guide is replaced by the next download.
  { std::ofstream(GuidePath(), std::ios::trunc) << "<channelguide"; }
  // The truncated file cannot be opened. The next download then answers RVEPG_OK rather than
  // current, so a damaged guide is not taken as current just because the file exists.
  EXPECT_EQ(0, RVEPG_CG_OpenChannelguide());
  EXPECT_EQ(RVEPG_OK, RVEPG_DownloadChannelguide(0));
  EXPECT_EQ(1, RVEPG_CG_OpenChannelguide());
}

TEST_P(MappingFunctions, LookUpsInTheOpenedGuide) {
  LogInTo("at.lumo.example");
  std::uint16_t station = 0;
  // Before any download, source 0 answers RVEPG_ERR_NO_CHANNELGUIDE and a name lookup answers 0.
  EXPECT_EQ(RVEPG_ERR_NO_CHANNELGUIDE, RVEPG_GetLumoID_by_VBI_Params(0x0AC1, 0, 0, 0, &station, 0));
  EXPECT_EQ(0, RVEPG_CG_GetLumoID_by_Stationname(u"ORF 1"));
  ASSERT_EQ(RVEPG_OK, RVEPG_DownloadChannelguide(0));
  ASSERT_EQ(1, RVEPG_CG_OpenChannelguide());

  // The Austrian guide holds Austrian and German stations, not British ones.
  EXPECT_EQ(RVEPG_OK, RVEPG_GetLumoID_by_VBI_Params(0x0AC1, 0, 0, 0, &station, 0));
  EXPECT_EQ(kOrf1, station);
  EXPECT_EQ(RVEPG_OK, RVEPG_GetLumoID_by_VBI_Params(0x0DC1, 0, 0, 0, &station, 0));
  EXPECT_EQ(kDasErste, station);
  // The same code is missing with source 0, which reads the opened guide, and found with source 1,
  // which reads the station database.
  EXPECT_EQ(RVEPG_ERR_STATION_NOT_FOUND, RVEPG_GetLumoID_by_VBI_Params(0, 0x447F, 0, 0, &station, 0));
  EXPECT_EQ(RVEPG_OK, RVEPG_GetLumoID_by_VBI_Params(0, 0x447F, 0, 0, &station, 1));
  EXPECT_EQ(kBbcOne, station);

  struct Case {
    const char16_t* name;
    std::uint16_t station;
  };
  // Name matching ignores case and blanks and knows an alias. A name missing from this guide, an
  // unknown name, an empty name and a name of only punctuation each give 0.
  const Case cases[] = {
      {u"ORF 1", kOrf1},  {u"orf1", kOrf1},        {u"DAS ERSTE HD", kDasErste}, {u"ZDF neo", kZdfNeo},
      {u"ARD", kDasErste}, {u"BBC One", 0},         {u"Nope TV", 0},              {u"", 0},
      {u"---", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.station, RVEPG_CG_GetLumoID_by_Stationname(c.name)) << textutil::Utf16ToUtf8(c.name);
  }
  EXPECT_EQ(0, RVEPG_CG_GetLumoID_by_Stationname(nullptr));
}

// The uk target yields a guide holding the country's own stations and not the others. The country
// attribute written into the file says uk.
TEST_P(MappingFunctions, TheGuideFollowsTheAccountsCountry) {
  LogInTo("uk.lumo.example");
  ASSERT_EQ(RVEPG_OK, RVEPG_DownloadChannelguide(0));
  ASSERT_EQ(1, RVEPG_CG_OpenChannelguide());
  EXPECT_EQ(kBbcOne, RVEPG_CG_GetLumoID_by_Stationname(u"BBC One"));
  EXPECT_EQ(0, RVEPG_CG_GetLumoID_by_Stationname(u"ORF 1"));
  std::ifstream in(GuidePath());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(std::string::npos, text.str().find("<channelguide country=\"uk\">"));
}

} // namespace
