/*
 * Checks that Reset restores only the sections flagged for reset and deletes the settings file,
 * and how a stored skin name falls back and where skin files are found. The reset tests compare
 * every table row of the record after Reset against either the defaults or the values loaded
 * before it. The skin tests build folders under the fixture's app/Skinz tree and load a container
 * whose file names a skin. The rows of the fallback test run in order, and the folders they remove
 * stay removed for the rows after them.
 */
#include "SettingsFixture.h"

#include "tests/settings_paths/TraceCapture.h"

#include <algorithm>
#include <set>

namespace {

class ContainerReset : public SettingsFixture {};
class ContainerSkins : public SettingsFixture {};

TEST_F(ContainerReset, ResetSectionsGetTheirDefaultsOthersKeepTheirValuesAndTheFileGoes) {
  WriteIni("[EPG Query]\nHistory0=news\nHistory9=film\nAutoSearch=0\n"
           "[Telnet]\nEnable=1\nPort=2323\n[UdpStreaming]\nPort=999\n"
           "[lumo_Settings]\nLogIn=anna\nEnable=1\nChannelLimit=99\nGetJobs_interval=1\n"
           "[Main]\nVolume=5\n[MpegEncoderUser1]\nVideoQuality=7\n[Debug]\nDisable OSD=1\n");
  TraceCapture trace;
  ASSERT_TRUE(trace.Ok());
  CSettingsContainer container(0, 1, Env());
  // A copy of the loaded record, taken before Reset, is what rows outside the reset sections must
  // still show.
  const RV_SETTINGS loaded = container.Settings();
  container.Reset();

  const RV_SETTINGS& s = container.Settings();
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    // Each row is compared with the defaults if its row has the reset flag, otherwise with its
    // value before the reset.
    const RV_SETTINGS& expected = row.Has(RV_KEY_RESET) ? container.Defaults() : loaded;
    EXPECT_EQ(RV_SettingsValueText(s, row), RV_SettingsValueText(expected, row)) << row.section << "/" << row.key;
  }
  // Which sections go back, written out apart from the table.
  const std::set<std::string> resetSections = {
      "Main", "Control window", "Tooltips", "Window timers", "Display window", "AudioVideo", "OSD", "Scan", "EPG",
      "lumo_Settings", "Record", "Screenshot", "TS Dump", "Debug", "DisconCounter", "MpegEncoderMain",
      "MpegEncoderDvdHq", "MpegEncoderDvdStd", "MpegEncoderDvdEco", "MpegEncoderUser1", "MpegEncoderUser2"};
  std::set<std::string> allSections;
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    allSections.insert(row.section);
    // Every row of a listed section must carry the reset flag and no other row may.
    EXPECT_EQ(row.Has(RV_KEY_RESET), resetSections.count(row.section) == 1) << row.section << "/" << row.key;
  }
  // std::includes needs sorted ranges, which both std::set instances provide; every listed section
  // must exist in the table.
  EXPECT_TRUE(std::includes(allSections.begin(), allSections.end(), resetSections.begin(), resetSections.end()));
  // The cases that matter, spelled out.
  EXPECT_EQ(Value(s, "EPG Query", "History0"), "news");
  EXPECT_EQ(Value(s, "EPG Query", "History9"), "film");
  EXPECT_EQ(s.telnet.iPort, 2323);
  EXPECT_EQ(s.telnet.bEnable, 1);
  EXPECT_EQ(Value(s, "lumo_Settings", "LogIn"), "");
  EXPECT_EQ(s.lumo.bEnable, 0);
  // ChannelLimit was 99 in the file; the reset brings back its default of 30.
  EXPECT_EQ(s.lumo.iChannelLimit, 30);
  EXPECT_EQ(s.mpegEncoder[RV_MPEG_USER1].iVideoQuality, 10);
  EXPECT_EQ(s.debug.bDisableOSD, 0);

  // Reset also deletes the settings file and traces each step.
  EXPECT_FALSE(fs::exists(m_ini));
  EXPECT_TRUE(trace.Contains("Reset Settings to Default\n"));
  EXPECT_TRUE(trace.Contains("Delete INI-File\n"));
  EXPECT_TRUE(trace.Contains("Delete INI-File success\n")) << trace.Text();
}

TEST_F(ContainerReset, AFailedDeleteIsReportedAndTheRecordResetAllTheSame) {
  // A folder is placed at the file's path with something inside it, so the delete during Reset
  // fails.
  fs::create_directories(m_ini + "/in-the-way");  // a folder where the file should be
  WriteIni("");
  CSettingsContainer container(0, 0, Env());
  container.Settings().main.iVolume = 1;
  TraceCapture trace;
  container.Reset();
  // 8000 is the default volume; the record is reset even though the delete failed.
  EXPECT_EQ(container.Settings().main.iVolume, 8000);
  EXPECT_TRUE(trace.Contains("Delete INI-File FAIL\n")) << trace.Text();
}

TEST_F(ContainerSkins, SkinFallsBackToTheDefaultsSkinThenDefault) {
  struct Row {
    const char* stored;
    const char* removeFolder;  // under Skinz, before loading
    const char* loaded;
    bool failure;
  };
  // Rows build on each other: the fourth removes DefaultClassic, and the fifth then removes
  // Default with DefaultClassic already gone.
  const Row rows[] = {
      {"Night", nullptr, "Night", false},
      {"Gone", nullptr, "DefaultClassic", true},
      {"../Skinz/Night", nullptr, "DefaultClassic", true},  // not a folder name
      {"Gone", "DefaultClassic", "Default", true},
      {"Gone", "Default", "Default", true},  // nothing left: "Default" all the same
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.stored) + (row.removeFolder ? std::string(" without ") + row.removeFolder : ""));
    if (row.removeFolder) fs::remove_all(m_root + "/app/Skinz/" + row.removeFolder);
    WriteIni(std::string("[Main]\nSkin=") + row.stored + "\n");
    TraceCapture trace;
    CSettingsContainer container(0, 1, Env());
    EXPECT_EQ(Value(container.Settings(), "Main", "Skin"), row.loaded);
    // Every replacement of the stored name is reported as a validation failure; a skin that exists
    // is not.
    EXPECT_EQ(trace.Contains("something CHANGED !!!"), row.failure);
  }
}

TEST_F(ContainerSkins, FilesComeFromTheSkinTheCategoryDefaultOrDefault) {
  const std::string skinz = m_root + "/app/Skinz";
  fs::create_directories(skinz + "/DefaultClassic/Bitmaps");
  // std::ofstream creates no folders, so the Night/Bitmaps and Default folders must already exist
  // for these writes to succeed.
  std::ofstream(skinz + "/Night/Bitmaps/Splash.jpg") << "n";
  std::ofstream(skinz + "/DefaultClassic/Bitmaps/Splash.jpg") << "c";
  std::ofstream(skinz + "/DefaultClassic/Bitmaps/Background.bmp") << "c";
  std::ofstream(skinz + "/Default/Skin.ini") << "[Colors]\nText=010,020,030\nBroken=300,x\n[Layout]\nMargin=12\n";
  WriteIni("[Main]\nSkin=Night\n");
  CSettingsContainer container(0, 1, Env());

  // Each file is looked up in the chosen skin first, then in DefaultClassic, then in Default; the
  // splash image exists in Night.
  EXPECT_EQ(container.Skin_GetSplashImage(), skinz + "/Night/Bitmaps/Splash.jpg");
  EXPECT_EQ(container.Skin_GetControlBackground(), skinz + "/DefaultClassic/Bitmaps/Background.bmp");
  EXPECT_EQ(container.Skin_GetIniFile(), skinz + "/Default/Skin.ini");
  EXPECT_EQ(container.Skin_GetFullPath(m_ini), m_ini);  // an existing path as it stands
  TraceCapture trace;
  // No skin has this bitmap, so the result is empty and the missing relative path is traced.
  EXPECT_EQ(container.Skin_GetDisplayBackground(), "");
  EXPECT_TRUE(trace.Contains("CSettingsContainer::Skin_GetFullPath() - 'Bitmaps/DisplayBackground.bmp' doesn't exist!"))
      << trace.Text();

  // The three components pack red into the low byte: 10 + 20 * 256 + 30 * 65536 = 1971210.
  EXPECT_EQ(container.GetSkinColor("Colors", "Text", 0), 10u + 20u * 256u + 30u * 65536u);
  EXPECT_EQ(container.GetSkinColor("Colors", "Missing", 0x030201), 0x030201u);
  // "300,x" gives red clamped to 255, while green and blue come from the default 0x030201, that is
  // 2 and 3.
  EXPECT_EQ(container.GetSkinColor("Colors", "Broken", 0x030201), 255u + 2u * 256u + 3u * 65536u);
  EXPECT_EQ(container.GetSkinInt("Layout", "Margin", 0), 12);
  EXPECT_EQ(container.GetSkinString("Layout", "Missing", "dflt"), "dflt");
}

} // namespace
