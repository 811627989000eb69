/*
 * Tests RV_RegisterLanguageFileType, which writes a MIME package for the .lng extension into the
 * per-user data folder, runs the database tool on that folder and, when it finds an editor, names
 * a default application in mimeapps.list. Each test gets a fresh temporary root with the XDG data,
 * config and system folders inside it. PATH points only at a script that appends its arguments to
 * tool.args, so the tests learn whether and how the tool ran by reading that file. The tests read
 * the bool result as whether a registration was written: true on a first run, false when one
 * already exists for the extension.
 */
#include "support/localize/LanguageFileType.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

class LanguageFileTypeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX suffix of tmpl in place, so tmpl names the created folder
    // afterwards; a failed assertion here skips the test body.
    char tmpl[] = "/tmp/language_file_type_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    // PATH is saved so TearDown can put it back; an unset PATH is saved as an empty string.
    const char* path = std::getenv("PATH");
    m_path = path != nullptr ? path : "";
    // Pointing all three XDG variables into the root keeps every read and write of the code under
    // test inside it, with "system" in the role of the system-wide data folder.
    setenv("XDG_DATA_HOME", (m_root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (m_root / "system").c_str(), 1);
    // A stand-in for the database tool that notes how it was called.
    fs::create_directories(m_root / "bin");
    // Each run of the script adds one line with its arguments to tool.args, so a missing file
    // means the tool never ran.
    std::ofstream(m_root / "bin/update-mime-database") << "#!/bin/sh\necho \"$@\" >> " << (m_root / "tool.args").string()
                                                       << "\n";
    // Without the execute bit the PATH lookup could not run the script.
    fs::permissions(m_root / "bin/update-mime-database", fs::perms::owner_all);
    setenv("PATH", (m_root / "bin").c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", m_path.c_str(), 1);
    // The XDG variables are unset rather than restored, so later tests see them unset even if they
    // were set before the suite.
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS"}) unsetenv(name);
    fs::remove_all(m_root);
  }
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((m_root / relative).parent_path());
    std::ofstream(m_root / relative) << text;
  }

  fs::path m_root;
  std::string m_path;
};

// With one desktop file under the system applications folder, the first call writes the package,
// runs the tool once and names that file as default. A second call then returns false without
// running the tool.
TEST_F(LanguageFileTypeTest, FirstRunRegistersTheTypeOnce) {
  Write("system/applications/mousepad.desktop", "[Desktop Entry]\n");
  ASSERT_TRUE(RV_RegisterLanguageFileType());

  const std::string package = ReadFile(m_root / "data/mime/packages" / RV_LANGUAGE_MIME_PACKAGE);
  EXPECT_NE(package.find("<mime-type type=\"text/x-ruvo-language\">"), std::string::npos);
  EXPECT_NE(package.find("<glob pattern=\"*.lng\"/>"), std::string::npos);
  EXPECT_NE(package.find("<sub-class-of type=\"text/plain\"/>"), std::string::npos);
  // The tool gets exactly one argument, the per-user mime folder.
  EXPECT_EQ(ReadFile(m_root / "tool.args"), (m_root / "data/mime").string() + "\n");
  EXPECT_EQ(ReadFile(m_root / "config/mimeapps.list"),
            "[Default Applications]\ntext/x-ruvo-language=mousepad.desktop;\n");

  fs::remove(m_root / "tool.args");
  EXPECT_FALSE(RV_RegisterLanguageFileType());
  EXPECT_FALSE(fs::exists(m_root / "tool.args"));
}

// An existing list is kept byte for byte as a prefix of the new one, and the new type takes the
// first editor listed for text/plain rather than the desktop file found on the system.
TEST_F(LanguageFileTypeTest, TheUsersPlainTextEditorIsTakenAndTheListKept) {
  Write("system/applications/mousepad.desktop", "[Desktop Entry]\n");
  const std::string before =
      "[Added Associations]\nimage/png=viewer.desktop;\n\n[Default Applications]\n"
      "text/plain=my-editor.desktop;other.desktop;\n";
  Write("config/mimeapps.list", before);
  ASSERT_TRUE(RV_RegisterLanguageFileType());
  const std::string after = ReadFile(m_root / "config/mimeapps.list");
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_NE(after.find("text/x-ruvo-language=my-editor.desktop;"), std::string::npos) << after;
}

// Three states: no editor anywhere, a glob for the extension in the system database, and a glob in
// another user package.
TEST_F(LanguageFileTypeTest, AnExistingRegistrationIsLeftAlone) {
  // Without an editor anywhere the package alone is written.
  ASSERT_TRUE(RV_RegisterLanguageFileType());
  EXPECT_FALSE(fs::exists(m_root / "config/mimeapps.list"));
  fs::remove_all(m_root / "data");
  fs::remove(m_root / "tool.args");

  // The system glob is written as *.LNG under another type and still blocks registration, so the
  // check ignores case.
  Write("system/mime/globs2", "# glob weights\n50:text/x-other:*.LNG\n");
  EXPECT_FALSE(RV_RegisterLanguageFileType());
  EXPECT_FALSE(fs::exists(m_root / "data/mime/packages"));

  fs::remove_all(m_root / "system");
  Write("data/mime/packages/other.xml", "<mime-type type='a/b'><glob pattern='*.lng'/></mime-type>");
  EXPECT_FALSE(RV_RegisterLanguageFileType());
  EXPECT_FALSE(fs::exists(m_root / "data/mime/packages" / RV_LANGUAGE_MIME_PACKAGE));
  EXPECT_FALSE(fs::exists(m_root / "tool.args"));
}

TEST_F(LanguageFileTypeTest, TheSystemDatabaseToolAcceptsThePackage) {
  // Runs the real database tool, with PATH reset to the system folders, and checks that its globs2
  // output lists the type for *.lng.
  if (!fs::exists("/usr/bin/update-mime-database")) GTEST_SKIP() << "update-mime-database is not installed";
  setenv("PATH", "/usr/bin:/bin", 1);
  ASSERT_TRUE(RV_RegisterLanguageFileType());
  const std::string globs = ReadFile(m_root / "data/mime/globs2");
  EXPECT_NE(globs.find("text/x-ruvo-language:*.lng"), std::string::npos) << globs;
}

} // namespace
