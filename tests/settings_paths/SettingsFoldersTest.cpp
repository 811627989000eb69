/*
 * Tests how the folder functions build paths from XDG_CONFIG_HOME, XDG_STATE_HOME,
 * RV_COMMON_DATA_DIR, RV_COMMON_FILES_DIR and the registry folder, all set to a temporary root.
 * The company, settings subfolder and executable names come from the registered OEM folder names
 * provider. The tests check that folders are created only on request, with fixed permissions, that
 * bad names leave the output unchanged, and the fallbacks that the user folder lookups take.
 */
#include "settings/OemFolderNames.h"
#include "settings/ProxyAndFolders.h"

#include "TraceCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The backslash in the settings subfolder becomes a nested folder in the paths built below.
OemFolderNames NorvelNames() { return {"Norvel", "NorvelDVR\\Settings", "NorvelDVR.exe"}; }

class SettingsFoldersTest : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/settings_folders_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    m_home = m_root + "/home";
    fs::create_directories(m_home);
    setenv("HOME", m_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
    setenv("XDG_STATE_HOME", (m_root + "/state").c_str(), 1);
    setenv("RV_COMMON_DATA_DIR", (m_root + "/common").c_str(), 1);
    setenv("RV_COMMON_FILES_DIR", (m_root + "/lib").c_str(), 1);
    setenv("RV_REGISTRY_DIR", (m_root + "/registry").c_str(), 1);
    // Clearing the provider makes each test start from the placeholder names.
    SetOemFolderNamesProvider(nullptr);
  }
  void TearDown() override {
    SetOemFolderNamesProvider(nullptr);
    fs::remove_all(m_root);
  }
  void WriteUserDirs(const std::string& text) {
    fs::create_directories(m_root + "/config");
    std::ofstream(m_root + "/config/user-dirs.dirs") << text;
  }

  std::string m_root, m_home;
};

TEST_F(SettingsFoldersTest, DataFolderAppendsSubfoldersAndCreatesOnlyWhenAsked) {
  std::string out;
  // The fourth argument picks the all-users root instead of the user's config root, and the fifth
  // asks for the folders to be created.
  ASSERT_EQ(GetDataFolder(out, "Norvel", "", false, false), 1);
  EXPECT_EQ(out, m_root + "/config/Norvel");
  EXPECT_FALSE(fs::exists(out));

  // All users' folders are readable by every user, a user's own are private,
  // whatever the umask of the user who happens to make them first.
  const mode_t umaskBefore = umask(077);
  // Backslashes count as separators and the trailing slash is dropped, so "A\\B/" becomes A/B.
  ASSERT_EQ(GetDataFolder(out, "Norvel", "A\\B/", true, true), 1);
  EXPECT_EQ(out, m_root + "/common/Norvel/A/B");
  std::string own;
  ASSERT_EQ(GetDataFolder(own, "Norvel", "Own", false, true), 1);
  umask(umaskBefore);
  const auto modeOf = [](const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  for (const std::string& level : {m_root + "/common/Norvel", m_root + "/common/Norvel/A", out})
    EXPECT_EQ(modeOf(level), 0755u) << level;
  EXPECT_EQ(modeOf(own), 0700u);
  EXPECT_EQ(modeOf(m_root + "/config/Norvel"), 0700u);

  // An empty company name gives the bare config root.
  ASSERT_EQ(GetDataFolder(out, "", "", false, false), 1);
  EXPECT_EQ(out, m_root + "/config");

  TraceCapture trace;
  out = "kept";
  // A name climbing out with ".." and a 300-character company are both refused, and out keeps
  // "kept".
  EXPECT_EQ(GetDataFolder(out, "Norvel", "..\\..\\etc", false, true), 0);
  EXPECT_EQ(GetDataFolder(out, std::string(300, 'x'), "", false, false), 0);
  EXPECT_EQ(out, "kept");
  EXPECT_TRUE(trace.Contains("GetDataFolder() - invalid folder name '..\\..\\etc'"));
  EXPECT_TRUE(trace.Contains("GetDataFolder() - path too long"));

  fs::create_directories(m_root + "/config");
  std::ofstream(m_root + "/config/file") << "x";  // a file where a folder must go
  // A plain file named "file" stands where the company folder must go, so creating the folder
  // fails.
  EXPECT_EQ(GetDataFolder(out, "file", "sub", false, true), 0);
  EXPECT_TRUE(trace.Contains("GetDataFolder() - could not create folder"));
}

TEST_F(SettingsFoldersTest, SettingsLogAndIniFollowTheOemNames) {
  struct Row {
    OemFolderNamesProvider provider;
    std::string settings, log, commonLog, ini;
  };
  // An empty executable name gives the same "#dvr.ini" file name as having no provider. Without
  // the create flag, the settings folder is never made.
  const Row rows[] = {
      {nullptr, "/config/#Short company name#/#settings_subfolder#",
       "/state/#Short company name#/#settings_subfolder#/Log",
       "/common/#Short company name#/#settings_subfolder#/Log",
       "/config/#Short company name#/#settings_subfolder#/#dvr.ini"},
      {NorvelNames, "/config/Norvel/NorvelDVR/Settings", "/state/Norvel/NorvelDVR/Settings/Log",
       "/common/Norvel/NorvelDVR/Settings/Log", "/config/Norvel/NorvelDVR/Settings/NorvelDVR.ini"},
      {[] { return OemFolderNames{"Norvel", "NorvelDVR", ""}; }, "/config/Norvel/NorvelDVR",
       "/state/Norvel/NorvelDVR/Log", "/common/Norvel/NorvelDVR/Log", "/config/Norvel/NorvelDVR/#dvr.ini"},
  };
  for (const Row& row : rows) {
    SetOemFolderNamesProvider(row.provider);
    std::string settings, log, commonLog, ini;
    ASSERT_EQ(GetSettingsFolder(settings, false, false), 1);
    ASSERT_EQ(GetLogFolder(log, false, false), 1);
    ASSERT_EQ(GetLogFolder(commonLog, true, false), 1);
    ASSERT_EQ(GetIniFilePath(ini, false), 1);
    EXPECT_EQ(settings, m_root + row.settings);
    EXPECT_EQ(log, m_root + row.log);
    EXPECT_EQ(commonLog, m_root + row.commonLog);
    EXPECT_EQ(ini, m_root + row.ini);
    EXPECT_FALSE(fs::exists(settings));
  }
  std::string ini, log;
  // Creating for the ini path makes its folder but not the file itself.
  ASSERT_EQ(GetIniFilePath(ini, true), 1);
  EXPECT_TRUE(fs::is_directory(fs::path(ini).parent_path()));
  EXPECT_FALSE(fs::exists(ini));
  ASSERT_EQ(GetLogFolder(log, false, true), 1);
  EXPECT_TRUE(fs::is_directory(log));
}

TEST_F(SettingsFoldersTest, ProgramFolder) {
  SetOemFolderNamesProvider(NorvelNames);
  std::string out = "kept";
  // With the common-files flag, the result is RV_COMMON_FILES_DIR plus the company name, and no
  // registry lookup happens.
  ASSERT_EQ(GetProgramFolder(out, true), 1);
  EXPECT_EQ(out, m_root + "/lib/Norvel");

  out = "kept";
  EXPECT_EQ(GetProgramFolder(out, false), 0);  // not registered
  EXPECT_EQ(out, "kept");

  fs::create_directories(m_root + "/registry");
  // The registry file is keyed by the provider's executable name. The trailing slash of the stored
  // path is dropped in the result.
  std::ofstream(m_root + "/registry/HKEY_LOCAL_MACHINE.reg")
      << "[Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\NorvelDVR.exe]\n"
         "\"Path\"=\"/opt/norvel/\"\n";
  ASSERT_EQ(GetProgramFolder(out, false), 1);
  EXPECT_EQ(out, "/opt/norvel");
}

TEST_F(SettingsFoldersTest, UserFoldersAndTheirFallbacks) {
  fs::create_directories(m_home + "/Docs");
  fs::create_directories(m_home + "/Pics");
  // $HOME is expanded and a trailing slash is removed. Videos is named but does not exist yet, so
  // it gets created.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n"
                "XDG_PICTURES_DIR=\"$HOME/Pics/\"\n"
                "XDG_VIDEOS_DIR=\"$HOME/Vids\"\n");
  std::string docs, pics, vids;
  ASSERT_EQ(GetDocumentsFolder(docs), 1);
  ASSERT_EQ(GetPicturesFolder(pics), 1);
  ASSERT_EQ(GetVideosFolder(vids), 1);
  std::string picsKnown;
  // The second argument passes a documents folder that is already known.
  ASSERT_EQ(GetPicturesFolder(picsKnown, docs), 1);
  EXPECT_EQ(picsKnown, m_home + "/Pics");
  EXPECT_EQ(docs, m_home + "/Docs");
  EXPECT_EQ(pics, m_home + "/Pics");
  EXPECT_EQ(vids, m_home + "/Vids");  // named but missing: created
  EXPECT_TRUE(fs::is_directory(vids));

  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");  // media folders not named: documents
  ASSERT_EQ(GetPicturesFolder(pics), 1);
  EXPECT_EQ(pics, m_home + "/Docs");
  ASSERT_EQ(GetPicturesFolder(pics, "/known/documents"), 1);  // documents already asked: not asked again
  EXPECT_EQ(pics, "/known/documents");

  // A missing documents folder falls back to home and is not created. Videos, not named, follows
  // documents to home.
  WriteUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n");  // documents missing: home
  ASSERT_EQ(GetDocumentsFolder(docs), 1);
  EXPECT_EQ(docs, m_home);
  ASSERT_EQ(GetVideosFolder(vids), 1);
  EXPECT_EQ(vids, m_home);
  EXPECT_FALSE(fs::exists(m_home + "/Gone"));

  // With no home and no named folders, the documents lookup fails and keeps its output. Pictures
  // falls back to the folder of the running executable.
  setenv("HOME", (m_root + "/nohome").c_str(), 1);  // nothing left: the executable's folder
  WriteUserDirs("");
  docs = "kept";
  EXPECT_EQ(GetDocumentsFolder(docs), 0);
  EXPECT_EQ(docs, "kept");
  ASSERT_EQ(GetPicturesFolder(pics), 1);
  EXPECT_EQ(pics, fs::read_symlink("/proc/self/exe").parent_path().string());
  pics.clear();
  // An empty known documents folder still leads to the executable's folder.
  ASSERT_EQ(GetPicturesFolder(pics, ""), 1);
  EXPECT_EQ(pics, fs::read_symlink("/proc/self/exe").parent_path().string());
}

} // namespace
