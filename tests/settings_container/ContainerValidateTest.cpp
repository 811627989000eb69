/*
 * Checks the validation that runs when the container loads: which stored values are repaired,
 * which repairs count as a failure, and how windows are placed on the screens in the environment.
 * Each case writes a small INI file, loads a container, and compares the value text with the
 * trace, where a failure shows as "something CHANGED !!!" and otherwise "success" appears.
 * ValidateSettings is also called directly, both without and with correction, to see the change
 * list it returns. The screen layout comes from CSettingsEnvironment, which some tests change
 * before building the container.
 */
#include "SettingsFixture.h"

#include "tests/settings_paths/TraceCapture.h"

#include <cinttypes>
#include <cstring>

namespace {

class ContainerValidate : public SettingsFixture {};

// Exactly one of these two traces is expected from each load.
constexpr const char* kChanged = "CSettingsContainer::ValidateSettings something CHANGED !!!";
constexpr const char* kSuccess = "CSettingsContainer::ValidateSettings success";

TEST_F(ContainerValidate, DefaultsOfTheFixtureAreValid) {
  TraceCapture trace;
  ASSERT_TRUE(trace.Ok());
  CSettingsContainer container(0, 1, Env());
  EXPECT_TRUE(trace.Contains("CSettingsContainer::CSettingsContainer() - Loading settings from " + m_ini + "\n"));
  // The trace names the record's address as 16 uppercase hex digits, taken from the container's
  // own settings.
  EXPECT_TRUE(trace.Contains(textutil::Format("CSettingsContainer::ValidateSettings(0x%016" PRIXPTR ", TRUE)\n",
                                              reinterpret_cast<std::uintptr_t>(&container.Settings()))))
      << trace.Text();
  EXPECT_TRUE(trace.Contains(kSuccess)) << trace.Text();
  EXPECT_FALSE(trace.Contains(kChanged));

  // A second argument of 0 loads no file and traces that defaults are used.
  CSettingsContainer fresh(0, 0, Env());
  EXPECT_TRUE(trace.Contains("CSettingsContainer::CSettingsContainer() - Using default settings\n"));
  EXPECT_EQ(std::memcmp(&fresh.Settings(), &fresh.Defaults(), sizeof(RV_SETTINGS)), 0);
}

TEST_F(ContainerValidate, ValuesFromTheFileAreRepairedOnLoad) {
  struct Row {
    const char* section;
    const char* key;
    const char* stored;
    const char* loaded;
    bool failure;  // "something CHANGED !!!"
  };
  const Row rows[] = {
      // Schedule periods are quantised and never a failure.
      {"lumo_Settings", "GetJobs_interval", "0", "0", false},
      {"lumo_Settings", "GetJobs_interval", "1", "3600000", false},
      {"lumo_Settings", "GetJobs_interval", "3600000", "3600000", false},
      {"lumo_Settings", "GetJobs_interval", "3600001", "7200000", false},
      {"lumo_Settings", "GetJobs_interval", "14400001", "21600000", false},
      {"lumo_Settings", "GetJobs_interval", "21600001", "43200000", false},
      {"lumo_Settings", "GetJobs_interval", "43200000", "43200000", false},
      {"lumo_Settings", "GetJobs_interval", "43200001", "86400000", false},
      {"lumo_Settings", "GetJobs_interval", "50000000", "86400000", false},
      {"lumo_Settings", "GetJobs_interval", "-1", "86400000", false},  // unsigned
      {"lumo_Settings", "EPG_download_period", "1", "86400000", false},
      {"lumo_Settings", "EPG_download_period", "86400001", "259200000", false},
      {"lumo_Settings", "EPG_download_period", "604800000", "604800000", false},
      {"lumo_Settings", "EPG_download_period", "700000000", "864000000", false},
      {"lumo_Settings", "EPG_download_period", "864000001", "1209600000", false},
      // Ranges and lists: the default back, the record invalid.
      {"Window timers", "Signal info", "100", "500", true},
      {"Window timers", "Number input", "5001", "700", true},
      {"Window timers", "Record", "5000", "5000", false},
      {"Main", "Volume", "-1", "8000", true},
      {"Main", "Volume", "10000", "10000", false},
      {"Main", "FavType1", "5", "0", true},
      {"OSD", "Transparency", "150", "15", true},
      {"OSD", "Zap list timeout (ms)", "-1", "-1", false},
      {"OSD", "Zap list timeout (ms)", "-2", "10000", true},
      {"Record", "Timeshift file size (MB)", "3000", "4000", true},
      {"Record", "Tile size (MB)", "600", "4000", true},
      {"Record", "Tile size (MB)", "8000", "8000", false},
      {"Record", "ShutdownMode", "6", "0", true},
      {"Record", "TV Rec File format", "5", "0", true},
      {"Screenshot", "Teletext format", "3", "1", true},
      {"Telnet", "Port", "0", "23", true},
      {"DVBEpgDb", "CurrentNextHours", "25", "24", true},
      {"Record", "Directory", "/no/such/folder", "", false},  // replaced while reading
      // Adjustments that are not a failure.
      {"Main", "Priority", "100", "32768", false},
      {"Main", "Priority", "128", "128", false},
      {"EPG", "OSDViewMode", "535", "534", false},
      {"EPG", "OSDViewMode", "536", "536", false},
      {"EPG Query", "AutoSearch", "1", "3", false},
      {"EPG Query", "AutoSearch", "0", "0", false},
      {"Record", "ShutdownMode", "2", "0", false},        // no hibernation in the fixture
      {"Record", "TV Rec File format", "3", "0", false},  // other recording formats disabled
      {"Record", "Radio Rec File format", "5", "2", false},
      {"Record", "Radio Rec File format", "3", "3", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.section) + "/" + row.key + "=" + row.stored);
    WriteIni(std::string("[") + row.section + "]\n" + row.key + "=" + row.stored + "\n");
    TraceCapture trace;
    ASSERT_TRUE(trace.Ok());
    CSettingsContainer container(0, 1, Env());
    // A missing recording folder is replaced by the fixture's Videos folder, so the expected text
    // is built from m_root.
    const std::string expected = std::string(row.key) == "Directory" ? m_root + "/Videos" : row.loaded;
    EXPECT_EQ(Value(container.Settings(), row.section, row.key), expected);
    EXPECT_EQ(trace.Contains(kChanged), row.failure) << trace.Text();
    // Checked apart from the failure trace, so a load that reports both, or neither, also fails.
    EXPECT_EQ(trace.Contains(kSuccess), !row.failure);
  }
}

TEST_F(ContainerValidate, ConditionsOfTheQuietRules) {
  CSettingsEnvironment env = Env();
  // With hibernation allowed and the other recording formats mode at 0, the quiet rules that set
  // ShutdownMode 2 and format 3 to 0 in the previous test do not fire.
  env.bHibernationAllowed = true;
  env.iOtherRecordingFormatsMode = 0;
  WriteIni("[Record]\nShutdownMode=2\nTV Rec File format=4\nRadio Rec File format=6\n");
  CSettingsContainer container(0, 1, env);
  EXPECT_EQ(container.Settings().record.iShutdownMode, 2);
  EXPECT_EQ(container.Settings().record.iTVRecFileFormat, 4);
  EXPECT_EQ(container.Settings().record.iRadioRecFileFormat, 6);
}

TEST_F(ContainerValidate, CheckingWithoutCorrectingLeavesTheRecordAndListsTheRules) {
  CSettingsContainer container(0, 0, Env());
  // A copy of the container's record, so validating it leaves the container's own settings alone.
  RV_SETTINGS record = container.Settings();
  record.windowTimers.iSignalInfo = 100;
  record.epg.iOSDViewMode = 535;
  record.record.iTileSizeMB = 600;
  const RV_SETTINGS copy = record;
  std::vector<RVSettingsChange> changes;
  // Without correction the call returns 0, changes nothing, and lists each rule that would apply,
  // in table order.
  EXPECT_EQ(container.ValidateSettings(&record, 0, &changes), 0);
  EXPECT_EQ(std::memcmp(&record, &copy, sizeof(record)), 0);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_EQ(changes[0].key->key, "Signal info");
  // A range violation is a failure, while the OSDViewMode adjustment is listed as a change but not
  // as a failure.
  EXPECT_TRUE(changes[0].bFailure);
  EXPECT_EQ(changes[1].key->key, "OSDViewMode");
  EXPECT_FALSE(changes[1].bFailure);

  changes.clear();
  // With correction the same three changes are applied, and the change list holds the value texts
  // before and after.
  EXPECT_EQ(container.ValidateSettings(&record, 1, &changes), 0);
  EXPECT_EQ(changes[0].before, "100");
  EXPECT_EQ(changes[0].after, "500");
  EXPECT_EQ(record.record.iTileSizeMB, 4000);
  // Validated once, the record stays as it is.
  changes.clear();
  // A second corrected pass finds nothing to change and returns 1.
  EXPECT_EQ(container.ValidateSettings(&record, 1, &changes), 1);
  EXPECT_TRUE(changes.empty());
}

TEST_F(ContainerValidate, WindowsAreMovedIntoTheWorkAreaOfTheirScreen) {
  struct Row {
    RV_RECT stored;
    RV_RECT loaded;
  };
  // Two screens side by side; the second has a 40-pixel panel on top.
  const Row rows[] = {
      {{100, 100, 500, 400}, {100, 100, 500, 400}},        // inside: unchanged
      {{1700, 900, 2000, 1200}, {1620, 740, 1920, 1040}},  // mostly on the first: pushed back into its work area
      {{2000, 0, 2400, 300}, {2000, 40, 2400, 340}},       // on the second, under its panel
      {{-500, -500, 3000, 3000}, {0, 0, 1920, 1040}},      // larger than any: shrunk to the first
      {{5000, 5000, 5400, 5300}, {1520, 740, 1920, 1040}}, // on no screen: the primary one
      {{0, 0, 20, 20}, {600, 50, 1320, 590}},              // too small: the default
  };
  CSettingsEnvironment env = Env();
  // The second monitor sits right of the first, with a work area starting 40 pixels below its top.
  env.screen.monitors.push_back({{1920, 0, 3200, 1024}, {1920, 40, 3200, 1024}});
  for (const Row& row : rows) {
    const RV_RECT& s = row.stored;
    SCOPED_TRACE(textutil::Format("%d,%d,%d,%d", s.left, s.top, s.right, s.bottom));
    WriteIni(textutil::Format("[Display window]\nWindow.left=%d\nWindow.top=%d\nWindow.right=%d\nWindow.bottom=%d\n",
                              s.left, s.top, s.right, s.bottom));
    TraceCapture trace;
    CSettingsContainer container(0, 1, env);
    const RV_RECT& rc = container.Settings().displayWindow.rcWindow;
    EXPECT_EQ(textutil::Format("%d,%d,%d,%d", rc.left, rc.top, rc.right, rc.bottom),
              textutil::Format("%d,%d,%d,%d", row.loaded.left, row.loaded.top, row.loaded.right, row.loaded.bottom));
    // Moving a window is an adjustment, never a failure.
    EXPECT_FALSE(trace.Contains(kChanged));
  }
}

TEST_F(ContainerValidate, WithoutAScreenTheFallbackDesktopCounts) {
  CSettingsEnvironment env = Env();
  // With no monitors the fallback desktop of 384 x 288 is used.
  env.screen.monitors.clear();
  CSettingsContainer container(0, 1, env);
  const RV_SETTINGS& s = container.Settings();
  // The 720 x 540 default shrunk into 384 x 288; aspect ratio 4:3.
  EXPECT_EQ(Value(s, "Display window", "Window"), "0,0,384,288");
  EXPECT_EQ(s.displayWindow.iMonitorAspectRatioHorz, 4);
  // 384 : 288 reduces to 4 : 3.
  EXPECT_EQ(s.displayWindow.iMonitorAspectRatioVert, 3);
}

} // namespace
