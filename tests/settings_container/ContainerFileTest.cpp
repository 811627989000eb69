/*
 * Checks how the settings container loads, saves and protects its INI file, using the table from
 * RV_SettingsKeys() to know every key, section and flag. Each test writes or removes the fixture
 * file m_ini, builds a CSettingsContainer over it, then inspects either the loaded record or the
 * written file through the profile reader. Saves are checked for key layout, round trips,
 * scrambled account secrets, kept foreign content, file mode 0600, atomic replacement and writing
 * only changed keys. The commit fault hook is process-wide state, so the test that installs it
 * clears it again before it ends.
 */
#include "SettingsFixture.h"

#include "platform/profile/Profile.h"
#include "platform/profile/ProfileFaults.h"
#include "settings/ScrambledText.h"
#include "tests/settings_paths/TraceCapture.h"

#include <cstring>
#include <random>
#include <sys/stat.h>

namespace profile = platform::profile;

namespace {

// Masks with 07777 so only the permission, setuid, setgid and sticky bits are compared; a failed
// stat returns 0, so a missing file never matches an expected mode.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A rectangle row is stored as four keys with the suffixes .left, .top, .right and .bottom; every
// other type is one key named as in the table.
std::vector<std::string> RowKeys(const RVSettingsKey& row) {
  if (row.type != RVKeyType::Rect) return {row.key};
  return {row.key + ".left", row.key + ".top", row.key + ".right", row.key + ".bottom"};
}

class ContainerFile : public SettingsFixture {};

// Runs once with no file and once with a zero-byte file; both must load exactly the defaults and
// save the full set of saved keys.
TEST_F(ContainerFile, AbsentOrEmptyFileGivesDefaultsAndSaveWritesEverySavedKey) {
  for (bool emptyFile : {false, true}) {
    SCOPED_TRACE(emptyFile ? "empty file" : "no file");
    fs::remove(m_ini);
    if (emptyFile) WriteIni("");
    {
      CSettingsContainer container(0, 1, Env());
      // Compares the whole record byte for byte, padding included, so any field that loading
      // touched would show here.
      EXPECT_EQ(std::memcmp(&container.Settings(), &container.Defaults(), sizeof(RV_SETTINGS)), 0);
      ASSERT_EQ(container.SaveSettings(), 1);
    }
    // The container's scope has ended before this check, so the file is inspected after the
    // container is gone.
    EXPECT_EQ(ModeOf(m_ini), 0600u);

    // "INI file version" first, then the sections in table order.
    const auto main = profile::GetSection(m_ini, "Main");
    ASSERT_FALSE(main.empty());
    EXPECT_EQ(main.front(), (std::pair<std::string, std::string>("INI file version", "2")));
    std::vector<std::string> expectedSections;
    for (const RVSettingsKey& row : RV_SettingsKeys()) {
      // Builds the expected section order by taking each saved row's section and dropping a repeat
      // of the section just added, so rows of one section must sit together in the table for the
      // list to match.
      if (!row.Has(RV_KEY_LOAD_ONLY) && (expectedSections.empty() || expectedSections.back() != row.section))
        expectedSections.push_back(row.section);
    }
    EXPECT_EQ(profile::GetSectionNames(m_ini), expectedSections);

    for (const RVSettingsKey& row : RV_SettingsKeys()) {
      for (const std::string& key : RowKeys(row)) {
        SCOPED_TRACE(row.section + "/" + key);
        // A saved key must be present and a load-only key absent; the value itself is pinned
        // elsewhere.
        EXPECT_EQ(profile::GetValue(m_ini, row.section, key).has_value(), !row.Has(RV_KEY_LOAD_ONLY));
      }
    }
    // Windows are placed for the 1920-pixel screen of the fixture.
    EXPECT_EQ(profile::GetString(m_ini, "Display window", "Window.left"), "600");
    EXPECT_EQ(profile::GetString(m_ini, "Control window", "Window.top"), "600");
    EXPECT_EQ(profile::GetString(m_ini, "MmsStreaming", "Enable"), "0");
    // The default recording folder lies under the fixture root, so the expected text is built from
    // m_root.
    EXPECT_EQ(profile::GetString(m_ini, "Record", "Directory"), m_root + "/Documents");
  }
}

// Key texts, order, defaults and which keys are saved are what the TV
// application reads: pinned in a reviewed file (the fixture's folders as
// @ROOT@), since every other check here derives its keys from the table.
TEST_F(ContainerFile, FreshSaveHoldsExactlyTheKeysTheApplicationReads) {
  {
    CSettingsContainer container(0, 0, Env());
    ASSERT_EQ(container.SaveSettings(), 1);
  }
  std::string actual;
  // Rebuilds the file as text in section and key order from the parsed profile, so whitespace or
  // line-ending differences in the file do not affect the comparison.
  for (const std::string& section : profile::GetSectionNames(m_ini)) {
    actual += "[" + section + "]\n";
    for (const auto& [key, value] : profile::GetSection(m_ini, section)) actual += key + "=" + value + "\n";
  }
  // Each pass searches from the start again and swaps one occurrence of the fixture root for
  // @ROOT@, until none remains.
  for (std::size_t at; (at = actual.find(m_root)) != std::string::npos;) actual.replace(at, m_root.size(), "@ROOT@");
  // Opened in binary mode so the reference bytes are compared exactly as they are stored.
  std::ifstream in(std::string(SETTINGS_CONTAINER_DATA) + "/FreshSave.ini", std::ios::binary);
  ASSERT_TRUE(in.good());
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str());
}

TEST_F(ContainerFile, EverySavedKeyRoundTrips) {
  RV_SETTINGS written;
  {
    CSettingsContainer container(0, 0, Env());
    RV_SETTINGS& s = container.Settings();
    // Every key that no rule constrains gets a value other than its default.
    for (const RVSettingsKey& row : RV_SettingsKeys()) {
      // Skips rows whose reloaded value could differ for reasons other than the file: load-only
      // rows are not written, save-only rows are not read, rows with a check or quiet rule may be
      // changed by validation, and rectangles are moved onto a screen.
      if (row.Has(RV_KEY_LOAD_ONLY) || row.Has(RV_KEY_SAVE_ONLY) || row.rule.check != RVCheck::None ||
          row.rule.quietWhen != RVQuietWhen::Never || row.type == RVKeyType::Rect)
        continue;
      std::string value;
      switch (row.type) {
        // Integers move 7 away from their default; the row filter above means no rule can pull
        // them back.
        case RVKeyType::Int: value = std::to_string(std::stoi(Value(s, row.section, row.key)) + 7); break;
        case RVKeyType::Bool:
        // Switches are flipped, so a default of "1" is saved as "0" and the other way round.
        case RVKeyType::ByteBool: value = Value(s, row.section, row.key) == "1" ? "0" : "1"; break;
        // Any other type gets a text with a non-ASCII letter plus the key name, so each value is
        // distinct and the text encoding is exercised.
        default: value = "v\u00e4-" + row.key; break;
      }
      std::string error;
      ASSERT_TRUE(RV_SetSettingsValueText(s, row, value, error)) << row.key << ": " << error;
    }
    ASSERT_EQ(container.SaveSettings(), 1);
    // Keeps a copy of the record as it was saved, since the container goes away at the end of this
    // scope.
    written = s;
  }
  CSettingsContainer reloaded(0, 1, Env());
  for (const RVSettingsKey& row : RV_SettingsKeys()) {
    // Save-only rows are not read back, so their reloaded value may differ.
    if (row.Has(RV_KEY_SAVE_ONLY)) continue;
    EXPECT_EQ(RV_SettingsValueText(reloaded.Settings(), row), RV_SettingsValueText(written, row))
        << row.section << "/" << row.key;
  }
}

TEST_F(ContainerFile, WizardServiceBlockIsStoredAndReadBack) {
  LUMO_SETTINGS block{};
  textutil::CopyBounded(block.szLogin, LUMO_TEXT_CHARS, std::string_view("anna"));
  textutil::CopyBounded(block.szPassword, LUMO_TEXT_CHARS, std::string_view("Geheim99"));
  textutil::CopyBounded(block.szProduct, LUMO_TEXT_CHARS, std::string_view("PRODUCT-1"));
  textutil::CopyBounded(block.szTarget, LUMO_TEXT_CHARS, std::string_view("tv.example.de"));
  textutil::CopyBounded(block.szEmail, LUMO_TEXT_CHARS, std::string_view("anna@example.de"));
  textutil::CopyBounded(block.szProxy, LUMO_TEXT_CHARS, std::string_view("u:p@10.0.0.1:8080"));
  block.bProxyEnabled = 1;
  {
    CSettingsContainer container(1, 1, Env());
    // Copies the whole block at once so every field, the unset ones included, takes part in the
    // comparison below.
    std::memcpy(&container.Settings().lumo.settings, &block, sizeof(block));
    container.Settings().lumo.bEnable = 1;
    ASSERT_EQ(container.SaveSettings(), 1);
  }  // saves a second time

  const std::string stored = profile::GetString(m_ini, "lumo_Settings", "Password");
  // An eight-character password is stored as 16 characters, two uppercase hex digits for each of
  // its characters.
  EXPECT_EQ(stored.size(), 16u);
  EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << stored;
  // The proxy is scrambled too: the plain address must not appear in the stored value.
  EXPECT_EQ(profile::GetString(m_ini, "lumo_Settings", "Proxy").find("10.0.0.1"), std::string::npos);
  // The e-mail field is never written, so the reloaded block holds an empty e-mail and the
  // comparison below must exclude it.
  EXPECT_FALSE(profile::GetValue(m_ini, "lumo_Settings", "Email").has_value());

  CSettingsContainer reloaded(0, 1, Env());
  LUMO_SETTINGS back = reloaded.Settings().lumo.settings;
  EXPECT_EQ(back.szEmail[0], u'\0');  // never written
  // Puts the original e-mail into the reloaded copy so the memcmp covers every other field of the
  // block exactly.
  std::memcpy(back.szEmail, block.szEmail, sizeof(block.szEmail));
  EXPECT_EQ(std::memcmp(&back, &block, sizeof(block)), 0);
  EXPECT_EQ(reloaded.Settings().lumo.bEnable, 1);
}

TEST_F(ContainerFile, ScrambledValuesOfWindowsFileAndDefaults) {
  // As the Windows program writes it: UTF-16LE with BOM, CRLF, a login with an
  // umlaut and a password with an umlaut and a euro sign.
  const std::u16string text =
      u"\uFEFF[lumo_Settings]\r\nLogIn=J\u00fcrgen\r\nPassword=160F1615F248\r\nProxy=10.1.1.1:3128\r\n";
  // Writes the UTF-16 code units as raw bytes, twice as many bytes as units.
  WriteIni(std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
  {
    CSettingsContainer container(0, 1, Env());
    // The scrambled password from the file is unscrambled with the stored login as key text.
    EXPECT_EQ(Value(container.Settings(), "lumo_Settings", "Password"), "K\u00e4se\u20ac1");
    // Equal to the default (the system proxy): taken as it stands.
    EXPECT_EQ(Value(container.Settings(), "lumo_Settings", "Proxy"), "10.1.1.1:3128");
    ASSERT_EQ(container.SaveSettings(), 1);
  }
  const std::string bytes = ReadIni();
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");  // still UTF-16LE
  // The password is unchanged, so a save writes back the same scrambled text and the file keeps
  // its UTF-16LE encoding.
  EXPECT_EQ(profile::GetString(m_ini, "lumo_Settings", "Password"), "160F1615F248");
}

// With no login there is no key text to scramble with, so a password makes the save return 0 and,
// on a fresh start, no file is created.
TEST_F(ContainerFile, ASecretThatCannotBeStoredFailsTheWholeSave) {
  TraceCapture trace;
  ASSERT_TRUE(trace.Ok());
  {
    CSettingsContainer container(0, 0, Env());
    textutil::CopyBounded(container.Settings().lumo.settings.szPassword, LUMO_TEXT_CHARS, std::string_view("pw"));
    ASSERT_EQ(container.SaveSettings(), 0);
  }
  EXPECT_FALSE(fs::exists(m_ini));
  EXPECT_TRUE(trace.Contains("lumo_Settings/Password not written: empty key text")) << trace.Text();

  // An account stored before; the next one's password (or proxy) has a
  // character Windows-1252 cannot hold: nothing of it is stored.
  {
    CSettingsContainer container(0, 1, Env());
    LUMO_SETTINGS& block = container.Settings().lumo.settings;
    textutil::CopyBounded(block.szLogin, LUMO_TEXT_CHARS, std::string_view("anna"));
    textutil::CopyBounded(block.szPassword, LUMO_TEXT_CHARS, std::string_view("s3cret"));
    ASSERT_EQ(container.SaveSettings(), 1);
  }
  const std::string stored = ReadIni();
  struct Row { const char* login; const char* password; const char* proxy; };
  // Each row holds a character from the UTF-8 bytes \xC5\x82, the kind described above, once in
  // the password and once in the proxy.
  const Row rows[] = {{"bob", "has\xC5\x82o", ""}, {"bob", "pw", "u:\xC5\x82@1.2.3.4:80"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.login) + " " + row.password + " " + row.proxy);
    CSettingsContainer container(0, 1, Env());
    LUMO_SETTINGS& block = container.Settings().lumo.settings;
    textutil::CopyBounded(block.szLogin, LUMO_TEXT_CHARS, std::string_view(row.login));
    textutil::CopyBounded(block.szPassword, LUMO_TEXT_CHARS, std::string_view(row.password));
    textutil::CopyBounded(block.szProxy, LUMO_TEXT_CHARS, std::string_view(row.proxy));
    // Also changes the volume, so the check below shows that no other key is written either when
    // the secret cannot be stored.
    container.Settings().main.iVolume = 77;
    EXPECT_EQ(container.SaveSettings(), 0);
    // The file must be byte for byte the one saved with the previous account.
    EXPECT_TRUE(ReadIni() == stored);  // the whole file would be too long to print
  }

  // A stored password with no login has no key text, so it loads as empty and the failure is
  // traced.
  WriteIni("[lumo_Settings]\nPassword=0E0C0E\n");
  CSettingsContainer reloaded(0, 1, Env());
  EXPECT_EQ(Value(reloaded.Settings(), "lumo_Settings", "Password"), "");
  EXPECT_TRUE(trace.Contains("lumo_Settings/Password not read: empty key text")) << trace.Text();
}

TEST_F(ContainerFile, ForeignSectionsKeysAndCommentsSurvive) {
  // Carries a comment before any section, an unknown section, a comment inside a known section and
  // an unknown key, all with CRLF line ends.
  WriteIni("; written by hand\r\n[Foreign]\r\nkeep=me\r\n[Main]\r\n; volume comment\r\nVolume=1234\r\n"
           "UnknownKey=x\r\n");
  CSettingsContainer container(0, 1, Env());
  EXPECT_EQ(container.Settings().main.iVolume, 1234);
  ASSERT_EQ(container.SaveSettings(), 1);
  const std::string text = ReadIni();
  // rfind with position 0 is a starts-with test: the hand-written head of the file must come first
  // and unchanged.
  EXPECT_EQ(text.rfind("; written by hand\r\n[Foreign]\r\nkeep=me\r\n", 0), 0u) << text;
  // The comment stays above Volume, and the unknown key stays right after it, with the CRLF line
  // ends.
  EXPECT_NE(text.find("; volume comment\r\nVolume=1234\r\nUnknownKey=x\r\n"), std::string::npos) << text;
}

// The keys a save leaves out are still read; the one only saved is not.
TEST_F(ContainerFile, ReadOnlyKeysAreLoadedAndTheSaveOnlyKeyIsNot) {
  // The dump folder exists, so the stored TS Dump directory is expected back as written; the test
  // treats a missing recording directory as replaced.
  fs::create_directories(m_root + "/dump");
  std::string ini =
      "[Debug]\nDisable EPG=1\nDisable OSD=1\nDisable Teletext=1\nDiscardMsecAfterTune=81\nUpdates=1\n"
      "TraceTiming=1\nThreadedTuning=1\nDisableAssertionsDialog=1\nNS4SatUseFrontendIndex=1\n"
      "[DisconCounter]\nEnable=1\nUpdateMs=10001\nDumpAll=1\n"
      "[Record]\nPostRecAction=shutdown.cmd\n[TS Dump]\nDirectory=" + m_root + "/dump\n"
      "[MmsStreaming]\nEnable=1\n";
  // Each of the seven keys is written as 5 in each of the three DVD encoder sections, so each
  // profile must read back as seven fives.
  const char* const profileKeys[] = {"AudioBitrateKbps", "AudioFrequencyHz", "VideoBitrateKbps", "VideoBitrateType",
                                     "VideoResolutionX", "VideoResolutionY", "VideoQuality"};
  for (const char* section : {"MpegEncoderDvdHq", "MpegEncoderDvdStd", "MpegEncoderDvdEco"}) {
    ini += std::string("[") + section + "]\n";
    for (const char* key : profileKeys) ini += std::string(key) + "=5\n";
  }
  WriteIni(ini);
  CSettingsContainer container(0, 1, Env());
  const RV_SETTINGS& s = container.Settings();
  const RV_SETTINGS_DEBUG& d = s.debug;
  EXPECT_EQ(std::vector<int>({d.bDisableEPG, d.bDisableOSD, d.bDisableTeletext, d.iDiscardMsecAfterTune, d.bUpdates,
                              d.bTraceTiming, d.bThreadedTuning, d.bDisableAssertionsDialog,
                              d.bNS4SatUseFrontendIndex}),
            std::vector<int>({1, 1, 1, 81, 1, 1, 1, 1, 1}));
  EXPECT_EQ(s.disconCounter.bEnable, 1);
  EXPECT_EQ(s.disconCounter.iUpdateMs, 10001);
  EXPECT_EQ(s.disconCounter.bDumpAll, 1);
  EXPECT_EQ(Value(s, "Record", "PostRecAction"), "shutdown.cmd");
  EXPECT_EQ(Value(s, "TS Dump", "Directory"), m_root + "/dump");
  // Walks the profiles from RV_MPEG_DVD_HQ to RV_MPEG_DVD_ECO by index, so those constants must be
  // adjacent in that order.
  for (std::size_t p = RV_MPEG_DVD_HQ; p <= RV_MPEG_DVD_ECO; ++p) {
    const RV_SETTINGS_MPEG_ENCODER_PROFILE& e = s.mpegEncoder[p];
    EXPECT_EQ(std::vector<int>({e.iAudioBitrateKbps, e.iAudioFrequencyHz, e.iVideoBitrateKbps, e.iVideoBitrateType,
                                e.iVideoResolutionX, e.iVideoResolutionY, e.iVideoQuality}),
              std::vector<int>(7, 5))
        << p;
  }
  // The file says Enable=1, but this key is only saved, never read, so the default 0 remains.
  EXPECT_EQ(s.mmsStreaming.bEnable, 0);
}

TEST_F(ContainerFile, SaveMakesTheFileWritableAndPrivate) {
  // Includes read-only modes; 0600 comes last, so the one-shot write below starts from the file
  // that loop left behind.
  for (mode_t mode : {0444, 0400, 0644, 0666, 0600}) {
    SCOPED_TRACE(mode);
    WriteIni("[Main]\nVolume=1\n");
    ASSERT_EQ(chmod(m_ini.c_str(), mode), 0);
    CSettingsContainer container(0, 1, Env());
    container.Settings().main.iVolume = 4321;
    ASSERT_EQ(container.SaveSettings(), 1);
    EXPECT_EQ(profile::GetString(m_ini, "Main", "Volume"), "4321");
    EXPECT_EQ(ModeOf(m_ini), 0600u);
  }
  // The one-shot writes do the same.
  ASSERT_EQ(chmod(m_ini.c_str(), 0444), 0);
  EXPECT_EQ(CRVSettingsEx::WriteInt(m_ini, "Main", "Volume", 77), 1);
  EXPECT_EQ(profile::GetString(m_ini, "Main", "Volume"), "77");
  EXPECT_EQ(ModeOf(m_ini), 0600u);
}

// Shared with CountingHook, which runs outside the test body.
std::atomic<int> g_commits{0};
std::atomic<bool> g_failSync{false};
// Counts one commit for each temporary file created, and returns false at the synced stage while
// g_failSync is set, so that commit fails.
bool CountingHook(profile::CommitStage stage) {
  if (stage == profile::CommitStage::TempCreated) ++g_commits;
  return !(stage == profile::CommitStage::TempSynced && g_failSync);
}

TEST_F(ContainerFile, SaveIsOneReplacementAndAFailedOneChangesNothing) {
  WriteIni("[Main]\nVolume=1\n");
  CSettingsContainer container(0, 1, Env());
  // Installed after the container is built, so only the saves below are counted.
  profile::SetCommitFaultHook(CountingHook);
  g_commits = 0;
  EXPECT_EQ(container.SaveSettings(), 1);
  // One save creates one temporary file, so the whole file is replaced in one step.
  EXPECT_EQ(g_commits, 1);

  const std::string before = ReadIni();
  container.Settings().main.iVolume = 999;
  g_failSync = true;
  TraceCapture trace;
  EXPECT_EQ(container.SaveSettings(), 0);
  g_failSync = false;
  // The hook is process-wide, so it is cleared before the checks that could end the test early.
  profile::SetCommitFaultHook(nullptr);
  // The failed commit must leave the file exactly as before the second save.
  EXPECT_EQ(ReadIni(), before);
  EXPECT_TRUE(trace.Contains("CRVSettingsEx::CommitIni() - writing " + m_ini + " FAILED")) << trace.Text();
}

TEST_F(ContainerFile, SkinIsReadAndWrittenOnlyWithTheSkinsFeature) {
  for (int skinsMode : {0, 1}) {
    SCOPED_TRACE(skinsMode);
    WriteIni("[Main]\nSkin=Night\n");
    CSettingsEnvironment env = Env();
    env.iSkinsMode = skinsMode;
    CSettingsContainer container(0, 1, env);
    // With mode 0 the stored skin is loaded as written; with mode 1 it is ignored and the load
    // gives "DefaultClassic".
    EXPECT_EQ(Value(container.Settings(), "Main", "Skin"), skinsMode == 0 ? "Night" : "DefaultClassic");
    textutil::CopyBounded(container.Settings().main.szSkin, RV_SETTINGS_TEXT, std::string_view("Default"));
    ASSERT_EQ(container.SaveSettings(), 1);
    // With mode 1 the save does not write the skin, so the file keeps "Night".
    EXPECT_EQ(profile::GetString(m_ini, "Main", "Skin"), skinsMode == 0 ? "Default" : "Night");
  }
}

TEST_F(ContainerFile, ASaveWritesOnlyWhatChangedSoOtherProgramsChangesSurvive) {
  WriteIni("[Main]\nVolume=1\n[EPG]\nEnable=1\n");
  // Both containers load the same file before either saves, so each knows only its own changes.
  CSettingsContainer first(0, 1, Env());
  CSettingsContainer second(0, 1, Env());
  first.Settings().main.iVolume = 2;
  second.Settings().epg.bEnable = 0;
  // Writing only changed keys lets the second save keep the first one's Volume=2.
  ASSERT_EQ(first.SaveSettings(), 1);  // writes the keys the file lacks, and Volume
  ASSERT_EQ(second.SaveSettings(), 1);
  EXPECT_EQ(profile::GetString(m_ini, "Main", "Volume"), "2");
  EXPECT_EQ(profile::GetString(m_ini, "EPG", "Enable"), "0");
  // A second save of the same container writes only its new changes.
  ASSERT_EQ(profile::WriteString(m_ini, "Main", "Volume", "3"), profile::Result::Ok);
  second.Settings().epg.bEnable = 1;
  ASSERT_EQ(second.SaveSettings(), 1);
  EXPECT_EQ(profile::GetString(m_ini, "Main", "Volume"), "3");
  EXPECT_EQ(profile::GetString(m_ini, "EPG", "Enable"), "1");
  // A changed login re-scrambles the unchanged password under the new key text.
  textutil::CopyBounded(second.Settings().lumo.settings.szLogin, LUMO_TEXT_CHARS, std::string_view("anna"));
  textutil::CopyBounded(second.Settings().lumo.settings.szPassword, LUMO_TEXT_CHARS, std::string_view("pw"));
  ASSERT_EQ(second.SaveSettings(), 1);
  textutil::CopyBounded(second.Settings().lumo.settings.szLogin, LUMO_TEXT_CHARS, std::string_view("bert"));
  ASSERT_EQ(second.SaveSettings(), 1);
  CSettingsContainer reread(0, 1, Env());
  EXPECT_EQ(Value(reread.Settings(), "lumo_Settings", "Password"), "pw");
}

TEST_F(ContainerFile, TheAllUsersGuideFolderIsReadableByAll) {
  // A 077 umask would make new folders 0700; the check expects 0755, so the container must set the
  // folder mode itself.
  const mode_t before = umask(077);
  CSettingsContainer container(0, 0, Env());
  // Restored right after construction so the restrictive umask reaches no other code.
  umask(before);
  struct stat st{};
  ASSERT_EQ(stat((m_root + "/common/EPG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

TEST_F(ContainerFile, RandomBytesLoadAsDefaults) {
  // A fixed seed makes every round the same on each run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 20; ++round) {
    // Lengths run from 1 to 4096 bytes, so the file is never empty.
    std::string bytes(1 + random() % 4096, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Even rounds begin with the UTF-16LE byte order mark; for a one-byte file the replace turns
    // the single byte into those two.
    if (round % 2 == 0) bytes.replace(0, 2, "\xFF\xFE");  // claims UTF-16LE
    WriteIni(bytes);
    CSettingsContainer container(0, 1, Env());
    EXPECT_EQ(std::memcmp(&container.Settings(), &container.Defaults(), sizeof(RV_SETTINGS)), 0) << round;
  }
}

TEST_F(ContainerFile, SingleKeyReadsFallBackToTheirDefaults) {
  // Number has spaces around it, Junk is not a number, Flag is neither 0 nor 1, and the two
  // rectangles differ only in size.
  WriteIni("[S]\nEmpty=\nText=abc\nNumber= -42 \nJunk=x1\nFlag=7\n"
           "Small.left=0\nSmall.top=0\nSmall.right=31\nSmall.bottom=100\n"
           "Big.left=1\nBig.top=2\nBig.right=33\nBig.bottom=34\n");
  char16_t text[8] = u"";
  // An empty value falls back to the default just as a missing key does.
  CRVSettingsEx::ReadString(m_ini, "S", "Empty", u"def", text, 8);
  EXPECT_EQ(std::u16string(text), u"def");
  CRVSettingsEx::ReadString(m_ini, "S", "Missing", u"def", text, 8);
  EXPECT_EQ(std::u16string(text), u"def");
  // A capacity of 3 holds two characters and the terminator, so "abc" becomes "ab".
  CRVSettingsEx::ReadString(m_ini, "S", "Text", u"def", text, 3);  // cut to the capacity
  EXPECT_EQ(std::u16string(text), u"ab");

  std::int32_t number = 0;
  CRVSettingsEx::ReadInt(m_ini, "S", "Number", 5, &number);
  EXPECT_EQ(number, -42);
  // "x1" is not a number, so the default 5 is stored.
  CRVSettingsEx::ReadInt(m_ini, "S", "Junk", 5, &number);
  EXPECT_EQ(number, 5);
  // Any nonzero value reads as 1; here 7 gives 1.
  CRVSettingsEx::ReadBool(m_ini, "S", "Flag", 0, &number);
  EXPECT_EQ(number, 1);

  const RV_RECT def{10, 20, 110, 220};
  RV_RECT rc{};
  // Small is 31 - 0 = 31 wide and is rejected whole, so every side comes from the default; Big is
  // 33 - 1 = 32 wide and 34 - 2 = 32 high and is taken as stored.
  CRVSettingsEx::ReadRect(m_ini, "S", "Small", &def, &rc);  // 31 wide: too small
  EXPECT_EQ(rc.right, 110);
  CRVSettingsEx::ReadRect(m_ini, "S", "Big", &def, &rc);
  EXPECT_EQ(rc.left, 1);
  EXPECT_EQ(rc.bottom, 34);

  // A switch is written "1" only for 1.
  EXPECT_EQ(CRVSettingsEx::WriteBool(m_ini, "S", "Two", 2), 1);
  EXPECT_EQ(profile::GetString(m_ini, "S", "Two"), "0");
}

} // namespace
