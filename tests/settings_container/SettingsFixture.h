// A settings file, folders, skins and a screen in a temporary folder, and an
// environment that points the container at them.
#pragma once

#include "settings/CSettingsContainer.h"
#include "settings/SettingsKeyTable.h"
#include "settings/SettingsValueText.h"
#include "support/text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

// Each test gets a fresh temporary root, so settings files and folders from one test never reach
// another.
class SettingsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/settings_container_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    // The skin folders under app/Skinz are what the container can find as skins. Night is the only
    // one with a Bitmaps subfolder.
    for (const char* folder : {"home", "Documents", "Pictures", "Videos", "bin", "app/Skinz/Default",
                               "app/Skinz/DefaultClassic", "app/Skinz/Night/Bitmaps"})
      fs::create_directories(m_root + "/" + folder);
    // These variables point every folder lookup at the temporary root, so the tests never touch
    // the real home or configuration folders.
    setenv("HOME", (m_root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (m_root + "/state").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_root + "/data").c_str(), 1);
    setenv("RV_COMMON_DATA_DIR", (m_root + "/common").c_str(), 1);
    setenv("RV_REGISTRY_DIR", (m_root + "/registry").c_str(), 1);
    m_ini = m_root + "/NorvelDVR.ini";
  }
  void TearDown() override {
    // Owner permissions are added back before removal, so remove_all can still descend into
    // folders whose permissions a test took away.
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(m_root);
  }

  // Builds a fixed machine description for the container. Values such as the proxy host and port,
  // the scramble key and the telnet credentials are what tests can expect to appear as defaults.
  CSettingsEnvironment Env() const {
    CSettingsEnvironment env;
    env.strIniPath = m_ini;
    // One monitor, with a work area 40 pixels shorter than the full screen.
    env.screen.monitors.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}});
    env.dwAffinityMask = 3;
    env.iGeoId = 94;
    env.wUILanguage = 0x0407;
    env.dwProcessorMHz = 2400;
    env.bHibernationAllowed = false;
    env.strComputerName = "tvbox";
    env.strDocumentsFolder = m_root + "/Documents";
    env.strPicturesFolder = m_root + "/Pictures";
    env.strVideosFolder = m_root + "/Videos";
    env.strExecutableFolder = m_root + "/bin";
    env.strProgramFolder = m_root + "/app";
    env.strEpgDatabaseFolder = m_root + "/common/EPG";
    env.systemProxy.bFound = 1;
    textutil::CopyBounded(env.systemProxy.szHost, RV_PROXY_HOST_CAPACITY, std::string_view("10.1.1.1"));
    env.systemProxy.iPort = 3128;
    env.iOemCategory = 1;  // default skin "DefaultClassic"
    env.iSkinsMode = 0;
    env.iOtherRecordingFormatsMode = 1;
    env.strProxyScrambleKey = "TestKey12345";
    env.strTelnetUser = "user";
    env.strTelnetPassword = "access";
    return env;
  }

  void WriteIni(const std::string& text) const { std::ofstream(m_ini, std::ios::binary) << text; }
  std::string ReadIni() const {
    std::ifstream in(m_ini, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Throws instead of returning null, so a misspelled section or key fails the test with its name
  // instead of crashing.
  static const RVSettingsKey& Key(std::string_view section, std::string_view key) {
    const RVSettingsKey* row = RV_FindSettingsKey(section, key);
    if (row == nullptr) throw std::runtime_error("no key " + std::string(section) + "/" + std::string(key));
    return *row;
  }
  // Renders a field of the record as text through the key table, so tests compare strings, not
  // typed fields.
  static std::string Value(const RV_SETTINGS& record, std::string_view section, std::string_view key) {
    return RV_SettingsValueText(record, Key(section, key));
  }

  std::string m_root;
  std::string m_ini;
};
