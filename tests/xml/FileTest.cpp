/*
 * Checks how CRVXml reads and writes whole XML files: UTF-16 or plain output from CreateXmlFile,
 * saving that keeps text byte for byte, reading several encodings into UTF-8, and the failures for
 * broken or missing input. It also checks that each writer replaces a read-only file and keeps it
 * read-only, and that a write failing at the rename step, forced through the platform fault hook,
 * leaves the old file in place.
 */
#include "platform/files/Files.h"
#include "support/text/Text.h"
#include "support/xml/CBlowFish.h"
#include "support/xml/CRVXml.h"
#include "tests/xml/XmlTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using xmltest::ModeOf;
using xmltest::ReadBytes;
using xmltest::TempDir;
using xmltest::TraceCapture;
using xmltest::WriteBytes;

TEST(RVXmlFile, CreateXmlFileUtf16HasByteOrderMarkAndNoTerminator) {
  TempDir dir;
  const std::string path = dir / "map.xml";
  const char* content = "<?xml version=\"1.0\"?>\n<channelmap name=\"Grü\"/>\n";
  ASSERT_TRUE(CRVXml::CreateXmlFile(path.c_str(), content, 1, true));
  const std::string bytes = ReadBytes(path);
  // Two bytes of byte order mark plus two bytes per UTF-16 unit of the content, with no terminator
  // after it.
  ASSERT_EQ(bytes.size(), 2 + 2 * textutil::Utf8ToUtf16(content).size());
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE<\0", 4));
  EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\n\0", 2));

  // The UTF-16 file reads back with the attribute as UTF-8.
  RVXmlDocument doc = CRVXml::OpenXmlFile(path.c_str(), "channelmap");
  ASSERT_TRUE(doc);
  EXPECT_EQ(std::string(doc.DocumentElement().Get().attribute("name").value()), "Grü");

  // With 0 and false the content is written exactly as given.
  ASSERT_TRUE(CRVXml::CreateXmlFile(path.c_str(), content, 0, false));
  EXPECT_EQ(ReadBytes(path), content);
  // A null path or null content is refused.
  EXPECT_FALSE(CRVXml::CreateXmlFile(nullptr, content, 0, false));
  EXPECT_FALSE(CRVXml::CreateXmlFile(path.c_str(), nullptr, 0, false));
}

TEST(RVXmlFile, SaveWritesWhitespaceCommentsAndDeclarationBackUnchanged) {
  TempDir dir;
  const std::string path = dir / "db.xml";
  const std::string text =
      "<?xml version=\"1.0\"?>\n<!-- channels -->\n<ChannelDatabase>\n\t<Tuningspaces>\n\t\t<DVB-S "
      "Name=\"Astra &amp; Co\"/>\n\t</Tuningspaces>\n\t<Locators/>\n</ChannelDatabase>\n";
  WriteBytes(path, text);
  RVXmlDocument doc = CRVXml::OpenXmlFile(path.c_str(), "ChannelDatabase/Tuningspaces");
  ASSERT_TRUE(doc);
  // Saving keeps the whitespace, the comment, the declaration and the escaped ampersand unchanged.
  ASSERT_TRUE(CRVXml::SaveXmlFile(doc, (dir / "copy.xml").c_str()));
  EXPECT_EQ(ReadBytes(dir / "copy.xml"), text);
}

TEST(RVXmlFile, EncodingsAreReadAndSavedAsUtf8) {
  TempDir dir;
  struct Row { const char* name; std::string bytes; std::string savedDeclaration; };
  const Row rows[] = {
      {"utf8-bom", "\xEF\xBB\xBF<r v=\"\xC3\xBC\"/>", ""},
      {"cp1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r v=\"\xFC\"/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
      {"utf16", std::string("\xFF\xFE<\0r\0 \0v\0=\0'\0\xFC\0'\0/\0>\0", 22), ""},
  };
  for (const auto& row : rows) {
    const std::string path = dir / row.name;
    WriteBytes(path, row.bytes);
    RVXmlDocument doc = CRVXml::OpenXmlFile(path.c_str(), "r");
    ASSERT_TRUE(doc) << row.name;
    EXPECT_STREQ(doc.DocumentElement().Get().attribute("v").value(), "\xC3\xBC") << row.name;
    ASSERT_TRUE(CRVXml::SaveXmlFile(doc, path.c_str()));
    // The saved file is UTF-8 without a byte order mark; only the row whose declaration named
    // windows-1252 gets a UTF-8 declaration, the others are saved with none.
    EXPECT_EQ(ReadBytes(path), row.savedDeclaration + "<r v=\"\xC3\xBC\"/>") << row.name;
    EXPECT_TRUE(CRVXml::OpenXmlFile(path.c_str(), "r")) << row.name;
  }
}

TEST(RVXmlFile, BrokenOrMissingDocumentsGiveNone) {
  TempDir dir;
  TraceCapture trace(dir);
  // Empty text, an unclosed root, two roots, and junk before or after the root.
  const char* broken[] = {"", "<r>", "<r/><s/>", "junk<r/>", "<r/>junk"};
  for (const char* text : broken) {
    WriteBytes(dir / "bad.xml", text);
    EXPECT_FALSE(CRVXml::OpenXmlFile((dir / "bad.xml").c_str())) << text;
  }
  EXPECT_FALSE(CRVXml::OpenXmlFile((dir / "missing.xml").c_str()));
  EXPECT_FALSE(CRVXml::OpenXmlFile(nullptr));

  WriteBytes(dir / "ok.xml", "<r/>");
  // A well-formed file that lacks the required path fails, and the log names the failed selection.
  EXPECT_FALSE(CRVXml::OpenXmlFile((dir / "ok.xml").c_str(), "oem"));
  EXPECT_NE(trace.Text().find("CRVXml::OpenXmlFile() FAILED in SelectSingleNoder(oem)"),
            std::string::npos);

  std::string error;
  EXPECT_FALSE(CRVXml::LoadXmlText("<r><s></r>", &error));
  // The parse error text gives the position of the fault.
  EXPECT_NE(error.find("offset"), std::string::npos) << error;
}

TEST(RVXmlFile, ReadOnlyFileIsRewrittenAndStaysReadOnly) {
  TempDir dir;
  RVXmlDocument doc = CRVXml::LoadXmlText("<oem><features/></oem>");
  ASSERT_TRUE(doc);
  const std::string path = dir / "OEM.xml";
  const std::function<bool()> writers[] = {
      [&] { return CRVXml::CreateXmlFile(path.c_str(), "<oem/>", 0, false); },
      [&] { return CRVXml::SaveXmlFile(doc, path.c_str()); },
      [&] { return CBlowFish::EncryptBstr2File("key", "<oem/>", path.c_str()) == 1; },
  };
  for (std::size_t i = 0; i < std::size(writers); ++i) {
    WriteBytes(path, "old content");
    // Each writer must replace the content of a 0444 file and leave the mode at 0444; write
    // permission is put back before the next writer's turn.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_TRUE(writers[i]()) << "writer " << i;
    EXPECT_NE(ReadBytes(path), "old content") << "writer " << i;
    EXPECT_EQ(ModeOf(path), 0444u) << "writer " << i;
    ::chmod(path.c_str(), 0644);
  }
}

namespace {
// Answers true only for the rename step; the test below expects that answer to make the final
// rename of a write fail.
bool FailRename(platform::files::WriteStep step) {
  return step == platform::files::WriteStep::Rename;
}
} // namespace

TEST(RVXmlFile, FailedSaveKeepsTheOldFile) {
  TempDir dir;
  TraceCapture trace(dir);
  const std::string path = dir / "keep.xml";
  WriteBytes(path, "<old/>");
  RVXmlDocument doc = CRVXml::LoadXmlText("<new/>");
  // The hook stays set for all three writers and is cleared before the checks, so later tests
  // write normally.
  platform::files::SetWriteFaultHookForTesting(&FailRename);
  const bool saved = CRVXml::SaveXmlFile(doc, path.c_str());
  const bool encrypted = CRVXml::SaveXmlFile(doc, path.c_str(), true);
  const bool created = CRVXml::CreateXmlFile(path.c_str(), "<new/>", 0, false);
  platform::files::SetWriteFaultHookForTesting(nullptr);
  EXPECT_FALSE(saved);
  EXPECT_FALSE(encrypted);
  EXPECT_FALSE(created);
  // Only the rename failed, so the old file survives untouched.
  EXPECT_EQ(ReadBytes(path), "<old/>");
  EXPECT_NE(trace.Text().find("CreateXmlFile() CreateFile " + path + " - FAIL"), std::string::npos);
}
