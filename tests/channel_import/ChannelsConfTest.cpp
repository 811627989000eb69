/*
 * Feeds text to ReadChannelsConf and checks what comes back: one service for each line of thirteen
 * colon-separated fields, and one error for each rejected line, holding its line number and a
 * reason. The first test reads satellite, cable and terrestrial services. It checks how each
 * field, including the letter-coded parameter string, is split and converted. The second test
 * shows that a broken line is reported without stopping the read. The third pins how frequencies
 * are scaled to kHz for each source.
 */
#include "channels/import/ChannelsConf.h"

#include <gtest/gtest.h>

using channels::import::ReadChannelsConf;
using channels::import::ScanSource;

namespace {

// One service per reception system, as the scanners write them, plus a group line.
constexpr const char* kScan =
    ":Satellit\r\n"
    "Das Erste HD;ARD:11494:HC23M5O35P0S1:S19.2E:22000:5101=27:5102=deu@3,5103=mis@3;5106=deu@106:5104;5105=deu:0:10301:1:1019:0\r\n"
    "Bayern 3;ARD:12265:HC34M2O35S0:S19.2E:27500:0:2321=deu@3:0:0:28402:1:1093:0\n"
    "Sky Cinema,SkyCin;Sky:11914:hC56M5O35S1:S28.2E:27500:2301+2300=27:2302=eng+fra@4:2304:960,961,9C4:4003:2:2014:0\n"
    "\n"
    "# comment\n"
    "Das Erste;ARD:346000:M256:C:6900:101=2:102=deu@3:104:0:28106:61441:10001:0\n"
    "Das Erste HD;ARD:538000000:B8C23D0G16M256P0S1T32X0Y0:T:27500:5101=36:5102=deu@3:0:0:769:8468:769:0\n"
    "Rai 1 Sat|HD;RAI:10992:VC23M5O35S1:S13E:27500:1=27:2=ita@3:0:0:3401:318:1100:0\n"
    "West;Prov:12500:HM2S0:S30.0W:27500:1:2:0:0:7:1:1:0\n";

// Line numbers count from 1 and include the group line, the blank line and the comment line, none
// of which becomes a service. Both CRLF and LF endings are read, so the seven service lines give
// seven services.
TEST(ChannelsConf, ReadsEveryReceptionSystem) {
  const auto result = ReadChannelsConf(kScan);
  // gtest builds the streamed message only when the assertion fails, so front() is reached only
  // when errors is non-empty.
  ASSERT_TRUE(result.errors.empty()) << result.errors.front().line << ": " << result.errors.front().text;
  ASSERT_EQ(result.services.size(), 7u);

  const auto& hd = result.services[0];
  EXPECT_EQ(hd.line, 2);
  EXPECT_EQ(hd.name, "Das Erste HD");
  EXPECT_EQ(hd.provider, "ARD");
  EXPECT_EQ(hd.source, ScanSource::Satellite);
  // S19.2E gives the orbital position in tenths of a degree, so 19.2 east becomes 192. Further
  // down, S13E becomes 130, and S30.0W, being west, becomes -300.
  EXPECT_EQ(hd.orbitalPosition, 192);
  // Satellite frequencies are written in MHz, so 11494 is multiplied by 1000 to give kHz.
  EXPECT_EQ(hd.frequencyKHz, 11494000);
  // The parameter field HC23M5O35P0S1 is a run of letter-number pairs: H sets polarisation, C23
  // code rate, M5 modulation, O35 roll-off and S1 delivery system.
  EXPECT_EQ(hd.polarisation, 'H');
  EXPECT_EQ(hd.codeRate, 23);
  EXPECT_EQ(hd.modulation, 5);
  EXPECT_EQ(hd.rollOff, 35);
  EXPECT_EQ(hd.deliverySystem, 1);
  EXPECT_EQ(hd.symbolRateKSym, 22000);
  // The video field 5101=27 reads as PID=stream type.
  EXPECT_EQ(hd.video.pid, 5101);
  EXPECT_EQ(hd.video.type, 27);
  // For 5102=deu@3,5103=mis@3;5106=deu@106, commas separate audio tracks and entries after the
  // semicolon go to dolby, each written as PID=language@type.
  ASSERT_EQ(hd.audio.size(), 2u);
  EXPECT_EQ(hd.audio[1].pid, 5103);
  EXPECT_EQ(hd.audio[1].language, "mis");
  ASSERT_EQ(hd.dolby.size(), 1u);
  EXPECT_EQ(hd.dolby[0].type, 106);
  // The field 5104;5105=deu holds the teletext PID, then the subtitle entries after the semicolon.
  EXPECT_EQ(hd.teletextPid, 5104);
  ASSERT_EQ(hd.subtitles.size(), 1u);
  EXPECT_EQ(hd.subtitles[0].pid, 5105);
  EXPECT_EQ(hd.subtitles[0].language, "deu");
  // A CA field of 0 means no CA systems.
  EXPECT_FALSE(hd.IsScrambled());
  EXPECT_EQ(hd.sid, 10301);
  EXPECT_EQ(hd.nid, 1);
  EXPECT_EQ(hd.tid, 1019);

  // Bayern 3 has video PID 0.
  EXPECT_TRUE(result.services[1].IsRadio());

  const auto& pay = result.services[2];
  // The name field Sky Cinema,SkyCin;Sky holds the name, the short name after the comma and the
  // provider after the semicolon.
  EXPECT_EQ(pay.shortName, "SkyCin");
  EXPECT_EQ(pay.polarisation, 'H'); // lower-case letters from older scanners
  // In the video field 2301+2300=27, the number after + is the PCR PID.
  EXPECT_EQ(pay.pcrPid, 2300);
  EXPECT_EQ(pay.audio[0].language, "eng");
  EXPECT_EQ(pay.audio[0].language2, "fra");
  // CA systems are read as hexadecimal, so 9C4 becomes 0x9C4.
  EXPECT_EQ(pay.caSystems, (std::vector<int>{0x960, 0x961, 0x9C4}));
  EXPECT_TRUE(pay.IsScrambled());

  const auto& cable = result.services[3];
  EXPECT_EQ(cable.source, ScanSource::Cable);
  // The cable value 346000 is already in kHz and is kept as it is.
  EXPECT_EQ(cable.frequencyKHz, 346000);
  EXPECT_EQ(cable.modulation, 256);

  const auto& terrestrial = result.services[4];
  EXPECT_EQ(terrestrial.source, ScanSource::Terrestrial);
  EXPECT_EQ(terrestrial.frequencyKHz, 538000); // given in Hz
  // B8, G16 and T32 in the terrestrial parameter string fill bandwidth, guard and transmission.
  EXPECT_EQ(terrestrial.bandwidthMHz, 8);
  EXPECT_EQ(terrestrial.guard, 16);
  EXPECT_EQ(terrestrial.transmission, 32);

  EXPECT_EQ(result.services[5].name, "Rai 1 Sat:HD"); // '|' stands for ':'
  EXPECT_EQ(result.services[5].orbitalPosition, 130);
  EXPECT_EQ(result.services[6].orbitalPosition, -300);
}

TEST(ChannelsConf, ReportsBrokenLinesAndKeepsTheRest) {
  struct Case {
    const char* line;
    const char* reason; // part of the message
  } const cases[] = {
      {"Too;Few:11494:H:S19.2E:22000:1:2:0:0", "expected 13 fields"},
      {";ARD:11494:HS0:S19.2E:22000:1:2:0:0:7:1:1:0", "no name"},
      {"A:abc:HS0:S19.2E:22000:1:2:0:0:7:1:1:0", "bad frequency"},
      {"A:11494:HS0:X19.2E:22000:1:2:0:0:7:1:1:0", "unknown source"},
      {"A:11494:HS0:S19.2N:22000:1:2:0:0:7:1:1:0", "orbital position"},
      {"A:11494:S0:S19.2E:22000:1:2:0:0:7:1:1:0", "polarisation"},
      {"A:11494:HM:S19.2E:22000:1:2:0:0:7:1:1:0", "parameter M has no value"},
      {"A:11494:H:S19.2E:22000:9000:2:0:0:7:1:1:0", "bad video PID"},
      {"A:11494:H:S19.2E:22000:1:2=deu@x:0:0:7:1:1:0", "audio PID type"},
      {"A:11494:H:S19.2E:22000:1:2:0:ZZ:7:1:1:0", "bad CA system"},
      {"A:11494:H:S19.2E:22000:1:2:0:0:70000:1:1:0", "bad service id"},
      {"A:11494:H:S19.2E:22000:1:2:0:0:0:1:1:0", "service id is 0"},
  };
  std::string text = "Good;P:11494:H:S19.2E:22000:1:2:0:0:7:1:1:0\n";
  for (const Case& c : cases) text += std::string(c.line) + "\n";
  text += "Also good;P:12000:V:S19.2E:27500:0:3:0:0:8:1:1:0"; // no final line feed

  const auto result = ReadChannelsConf(text);
  ASSERT_EQ(result.services.size(), 2u);
  EXPECT_EQ(result.services[1].line, static_cast<int>(std::size(cases)) + 2);
  ASSERT_EQ(result.errors.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Errors come in line order, with case i on line i + 2.
    EXPECT_EQ(result.errors[i].line, static_cast<int>(i) + 2) << cases[i].line;
    EXPECT_NE(result.errors[i].text.find(cases[i].reason), std::string::npos)
        << cases[i].line << " -> " << result.errors[i].text;
  }
}

// The satellite value is taken as MHz. For cable and terrestrial the unit follows from the size of
// the number, so 346 and 346000 for cable, and 474, 474000 and 474000000 for terrestrial, all give
// the same kHz value.
TEST(ChannelsConf, FrequencyUnits) {
  struct Case {
    const char* frequency;
    const char* source;
    int64_t khz;
  } const cases[] = {
      {"11494", "S19.2E", 11494000}, {"346", "C", 346000}, {"346000", "C", 346000},
      {"474000000", "T", 474000},    {"474000", "T", 474000}, {"474", "T", 474000},
  };
  for (const Case& c : cases) {
    // The remaining fields hold fixed valid values, so only the frequency and the source vary
    // between cases.
    const std::string line = std::string("A:") + c.frequency + ":H:" + c.source + ":0:1:2:0:0:7:1:1:0";
    const auto result = ReadChannelsConf(line);
    ASSERT_EQ(result.services.size(), 1u) << line;
    EXPECT_EQ(result.services[0].frequencyKHz, c.khz) << line;
  }
}

} // namespace
