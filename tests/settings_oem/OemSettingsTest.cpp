/*
 * Tests how CSettingsOem builds OEM_SETTINGS: it starts from placeholder defaults and then reads
 * an OEM.xml encrypted with CBlowFish under RV_XmlDefaultKey. The tests cover where the document
 * is looked for, which elements override the defaults and how values are cut or converted. They
 * also check that damaged files leave every default in place, and which trace lines the loading
 * leaves. Values flattens the settings through ForEachValue into a map keyed by element path, and
 * the mode checks run on that map.
 */
#include "settings/CSettingsOem.h"
#include "settings/OemFolderNames.h"
#include "settings/ProxyAndFolders.h"
#include "support/xml/CBlowFish.h"
#include "tests/xml/XmlTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using xmltest::TempDir;
using xmltest::TraceCapture;
using xmltest::WriteBytes;

namespace {

// Encrypts the document the same way the shipped one is, so the loader's decryption path is
// exercised.
void WriteEncrypted(const std::string& path, const std::string& text) {
  ASSERT_EQ(CBlowFish::EncryptBstr2File(RV_XmlDefaultKey().c_str(), text.c_str(), path.c_str()), 1);
}

std::map<std::string, std::string> Values(const OEM_SETTINGS& s) {
  std::map<std::string, std::string> values;
  CSettingsOem::ForEachValue(s, [&](const std::string& name, const std::string& value) {
    values[name] = value;
  });
  return values;
}

// With the placeholders, the tv_app module mode is 0 and every other value whose name ends in
// "@mode" is 1.
void ExpectPlaceholderModes(const OEM_SETTINGS& s) {
  for (const auto& [name, value] : Values(s)) {
    if (name == "tv_app/module/module_mode@mode") {
      EXPECT_EQ(value, "0") << name;
    } else if (name.ends_with("@mode")) {  // features, lumo and the other modules
      EXPECT_EQ(value, "1") << name;
    }
  }
}

} // namespace

TEST(SettingsOem, WithoutDocumentThePlaceholdersStay) {
  TempDir dir;
  const CSettingsOem oem((dir / "OEM.xml").c_str());
  EXPECT_FALSE(oem.IsLoaded());
  const OEM_SETTINGS& s = oem.GetSettings();
  EXPECT_EQ(s.strCompanyShort, "#Short company name#");
  EXPECT_EQ(s.strCompanyLong, "#Company name#");
  EXPECT_EQ(s.strSettingsSubfolder, "#settings_subfolder#");
  EXPECT_EQ(s.iCategory, -1);
  EXPECT_EQ(s.wVersionMajor, 1);
  EXPECT_EQ(s.tvApp.strExecutable, "#dvr.exe#");
  EXPECT_EQ(s.tvApp.strProductHomepage, "#http://dvr_product_homepage.html#");
  EXPECT_EQ(s.hdtvCodec.strAutoupdateLink, "#ftp://hdtv_codec_pack_update.xml#");
  EXPECT_EQ(s.channelEditor.strExtraLink, "#ftp://channel_editor_channellist_svr.xml#");
  EXPECT_EQ(s.streamingServer.strExtraLink, "#http://streaming_server_config_link.html#");
  EXPECT_EQ(s.cut.strExtraLink, "");
  EXPECT_EQ(Values(s).size(), 16u + 1u + 15u + 12u * 6u + 2u);
  ExpectPlaceholderModes(s);
}

TEST(SettingsOem, DocumentIsFoundBesideTheProgramOrOneFolderUp) {
  TempDir dir;
  const std::string bin = dir / "bin";
  std::filesystem::create_directory(bin);
  // The lookup order is bin/OEM.xml first, then bin/../OEM.xml. When neither exists, the first
  // candidate is still returned.
  EXPECT_EQ(CSettingsOem::FindDocument(bin), bin + "/OEM.xml");  // neither: the first candidate
  WriteBytes(dir / "OEM.xml", "x");
  EXPECT_EQ(CSettingsOem::FindDocument(bin), bin + "/../OEM.xml");
  WriteBytes(bin + "/OEM.xml", "x");
  EXPECT_EQ(CSettingsOem::FindDocument(bin), bin + "/OEM.xml");
}

TEST(SettingsOem, ValuesOfTheDocumentReplaceTheDefaults) {
  TempDir dir;
  const std::string path = dir / "OEM.xml";
  const std::string longName(140, 'L');
  WriteEncrypted(path, R"(<?xml version="1.0"?>
<oem>
  <debug enum_all_devices="1"/>
  <rds mode="7"/>
  <pip mode="5"/>
  <features>
    <main>
      <setup_package/>
      <company_long name=")" + longName + R"("/>
      <company_short name="Norvel"/>
      <company_id id="-1" sub_id="0x10"/>
      <version major="2" minor="3" build_major="4" build_minor="70000"/>
    </main>
    <lumo mode="0"/>
    <file_browser mode="0"/>
    <pip mode="0"/>
    <tv_app><module><module_mode mode="0"/><executable name="NorvelDVR"/></module></tv_app>
    <channel_editor>
      <channellist_import url="beside"/>
      <module><module_mode mode="0"/><channellist_import url="inside"/></module>
    </channel_editor>
    <streaming_server><config_link url="only-beside"/></streaming_server>
  </features>
</oem>
)");
  const CSettingsOem oem(path.c_str());
  ASSERT_TRUE(oem.IsLoaded());
  const OEM_SETTINGS& s = oem.GetSettings();
  EXPECT_EQ(s.iCategory, -1);                        // setup_package without category
  EXPECT_EQ(s.strCompanyLong, std::string(127, 'L'));  // cut to its capacity
  EXPECT_EQ(s.strCompanyShort, "Norvel");
  EXPECT_EQ(s.strSettingsSubfolder, "#settings_subfolder#");
  EXPECT_EQ(s.iCompanyId, 1);                        // -1 counts as absent
  EXPECT_EQ(s.iCompanySubId, 16);
  EXPECT_EQ(s.wVersionMajor, 2);
  EXPECT_EQ(s.wBuildMajor, 4);
  // The value is stored in 16 bits, so 70000 wraps to 70000 - 65536 = 4464.
  EXPECT_EQ(s.wBuildMinor, static_cast<std::uint16_t>(70000));
  EXPECT_TRUE(s.bEnumAllDevices);                    // directly below oem
  EXPECT_EQ(s.iRdsMode, 7);
  EXPECT_EQ(s.iPipMode, 0);                          // "features" wins over the direct one
  EXPECT_EQ(s.iLumoMode, 1);                         // always offered
  EXPECT_EQ(s.iFileBrowserMode, 2);                  // never offered
  EXPECT_EQ(s.tvApp.strExecutable, "NorvelDVR");
  EXPECT_EQ(s.tvApp.strName, "#DVR name#");
  EXPECT_EQ(s.channelEditor.iMode, 0);
  EXPECT_EQ(s.channelEditor.strExtraLink, "inside");
  EXPECT_EQ(s.streamingServer.strExtraLink, "only-beside");
}

TEST(SettingsOem, FeatureModesAsWritten) {
  TempDir dir;
  const std::string path = dir / "OEM.xml";
  struct Row { const char* mode; std::int32_t expected; };
  // An empty mode and -1 both fall back to 1, and "0x0" is read as a hexadecimal 0.
  const Row rows[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"", 1}, {"-1", 1}, {"0x0", 0}};
  for (const auto& row : rows) {
    WriteEncrypted(path, std::string("<oem><features><skins mode=\"") + row.mode + "\"/></features></oem>");
    const CSettingsOem oem(path.c_str());
    EXPECT_EQ(oem.GetSettings().iSkinsMode, row.expected) << row.mode;
  }
}

// The settings are only read below a "features" element. Here main and skins sit directly under
// oem, so their values are ignored, but the file browser mode still turns to 2 because the
// document loaded.
TEST(SettingsOem, WithoutFeaturesNothingIsReadButTheFileBrowserIsOff) {
  TempDir dir;
  const std::string path = dir / "OEM.xml";
  WriteEncrypted(path, R"(<oem><main><company_short name="Norvel"/></main><skins mode="0"/></oem>)");
  const CSettingsOem oem(path.c_str());
  EXPECT_TRUE(oem.IsLoaded());
  EXPECT_EQ(oem.GetSettings().strCompanyShort, "#Short company name#");
  EXPECT_EQ(oem.GetSettings().iSkinsMode, 1);
  EXPECT_EQ(oem.GetSettings().iFileBrowserMode, 2);
}

// Each damaged form must leave IsLoaded false and keep the file browser mode at its default of 1,
// unlike the 2 that a loaded document gives.
TEST(SettingsOem, DamagedDocumentsLeaveTheDefaults) {
  TempDir dir;
  const std::string good = dir / "good.xml";
  WriteEncrypted(good, "<oem><features><main><company_short name=\"Norvel\"/></main></features></oem>");
  const std::string cipher = xmltest::ReadBytes(good);
  ASSERT_TRUE(CSettingsOem(good.c_str()).IsLoaded());

  std::string otherKey;
  ASSERT_TRUE(CBlowFish::EncryptText("not-the-default", "<oem><features/></oem>", otherKey));
  std::string wrongRoot;
  ASSERT_TRUE(CBlowFish::EncryptText(RV_XmlDefaultKey(), "<other><features/></other>", wrongRoot));
  const std::pair<const char*, std::string> files[] = {
      {"truncated", cipher.substr(0, cipher.size() / 2)},
      {"empty", ""},
      {"random", std::string("\x13\x99\xFE\x01\x7F\x80\x00\x42\x55\xAA\x10\x20", 12)},
      {"plain", "<oem><features/></oem>"},
      {"other key", otherKey},
      {"wrong root", wrongRoot},
  };
  for (const auto& [name, bytes] : files) {
    // A new capture on each pass keeps every log limited to its own case.
    TraceCapture trace(dir);
    const std::string path = dir / "OEM.xml";
    WriteBytes(path, bytes);
    const CSettingsOem oem(path.c_str());
    EXPECT_FALSE(oem.IsLoaded()) << name;
    EXPECT_EQ(oem.GetSettings().strCompanyShort, "#Short company name#") << name;
    EXPECT_EQ(oem.GetSettings().iFileBrowserMode, 1) << name;
    const std::string log = trace.Text();
    EXPECT_NE(log.find("Open document " + path + " - FAILED"), std::string::npos) << name;
    EXPECT_NE(log.find("Load settings - fRet = 0"), std::string::npos) << name;
  }
}

TEST(SettingsOem, TraceLines) {
  TempDir dir;
  TraceCapture trace(dir);
  const std::string path = dir / "OEM.xml";
  WriteEncrypted(path, "<oem><features/></oem>");
  CSettingsOem oem(path.c_str());
  std::filesystem::remove(path);
  // Loading again after the file is gone returns 0 and clears the loaded state that the
  // constructor set.
  EXPECT_EQ(oem.LoadSettings(), 0);
  EXPECT_FALSE(oem.IsLoaded());
  const std::string log = trace.Text();
  const std::string lines[] = {"CSettingsOem::CSettingsOem", "Init default settings - fRet = 1",
                                 "CSettingsOem::LoadSettings", "Load settings - fRet = 1",
                                 "Check file exists " + path + " - FAILED"};
  for (const std::string& line : lines) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

// The build puts the encrypted OEM.xml beside its programs, this test among them.
TEST(SettingsOem, ShippedDocumentIsFoundAndNamesTheFolders) {
  TempDir dir;
  ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  const CSettingsOem& oem = RV_GetSettingsOem();
  ASSERT_TRUE(oem.IsLoaded()) << oem.GetPath();
  const OEM_SETTINGS& s = oem.GetSettings();
  EXPECT_EQ(s.strCompanyShort, "Norvel");
  EXPECT_EQ(s.strSettingsSubfolder, "Palisade");
  EXPECT_EQ(s.tvApp.strName, "Palisade");
  EXPECT_EQ(s.iLumoMode, 1);
  EXPECT_EQ(s.iFileBrowserMode, 2);

  // Registered without anyone asking: the folder functions use these names.
  const OemFolderNames names = GetOemFolderNames();
  EXPECT_EQ(names.companyShortName, "Norvel");
  EXPECT_EQ(names.settingsSubfolder, "Palisade");
  std::string ini;
  ASSERT_EQ(GetIniFilePath(ini, false), 1);
  // The path joins the company short name and the settings subfolder from the shipped document
  // with the ini file name.
  EXPECT_EQ(ini, dir / "config/Norvel/Palisade/NorvelDVR.ini");
}
