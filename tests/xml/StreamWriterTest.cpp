/*
 * Checks CRVXmlStreamWriter against the DOM serialiser and against the file it replaces. The first
 * test puts the same attributes on a DOM root and on a streamed root element. It then requires
 * both texts to be identical byte for byte, and requires the streamed text to parse back. The
 * second test requires two things. A target file keeps its old contents when a writer is destroyed
 * without Commit. After Commit, the file holds exactly the streamed text, even when that text is
 * far larger than one buffer.
 */
#include "support/xml/CRVXml.h"
#include "support/xml/CRVXmlStreamWriter.h"
#include "tests/xml/XmlTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>

namespace {

// Values the setters change or escape: the streamed document must be the one
// the DOM writes for them.
const char* const kValues[] = {
    "plain",
    "",
    "A & <B> \"C\" 'D'",
    "tab\there, line\nbreak\r, bell\x07",
    "Grüße aus Köln",
    "bad \xC3 utf-8 \xEF\xBF\xBE",
};

TEST(RVXmlStreamWriter, WritesWhatTheDomWrites) {
  // Much longer than the other values and ending in a non-ASCII character, so encoding is compared
  // past the short cases too.
  const std::string longValue = std::string(300, 'x') + "ü";
  RVXmlDocument doc = CRVXml::LoadXmlText("<r/>");
  const RVXmlNode r = doc.DocumentElement();
  CRVXmlStreamWriter w;
  w.OpenText();
  w.Start("r");
  int i = 0;
  for (const char* value : kValues) {
    // One counter names every attribute, so the six strings get s0 to s5 and the integers below
    // get n6 to n10, all distinct.
    const std::string name = "s" + std::to_string(i++);
    ASSERT_TRUE(CRVXml::SetPropString(r, name.c_str(), value, nullptr));
    w.Attribute(name.c_str(), value);
  }
  ASSERT_TRUE(CRVXml::SetPropString(r, "long", longValue.c_str(), nullptr));
  w.Attribute("long", longValue);
  // Zero, small negatives and both ends of the 32-bit range, INT_MIN being -2147483648.
  for (const std::int32_t n : {0, -1, -2, INT_MIN, INT_MAX}) {
    const std::string name = "n" + std::to_string(i++);
    ASSERT_TRUE(CRVXml::SetPropInt(r, name.c_str(), n));
    w.Attribute(name.c_str(), n);
  }
  ASSERT_TRUE(CRVXml::SetPropUInt64(r, "u", ~std::uint64_t{0}));
  // All bits set, 18446744073709551615, the largest unsigned 64-bit value, whose digits must match
  // the DOM's.
  w.AttributeUInt64("u", ~std::uint64_t{0});
  w.CloseEmpty();
  ASSERT_TRUE(w.Commit());

  std::string dom;
  ASSERT_TRUE(CRVXml::GetXmlText(doc, dom));
  // The DOM document's text and the writer's committed text must match exactly, escapes and number
  // formats included.
  EXPECT_EQ(w.Text(), dom);
  // And it reads back.
  EXPECT_TRUE(CRVXml::LoadXmlText(w.Text()));
}

TEST(RVXmlStreamWriter, FileIsReplacedOnlyByACompleteDocument) {
  xmltest::TempDir dir;
  const std::string path = dir / "doc.xml";
  std::ofstream(path) << "<old/>";
  {
    CRVXmlStreamWriter w;
    ASSERT_TRUE(w.OpenFile(path));
    w.Start("new");
    w.CloseEmpty();
    // Abandoned without Commit.
  }
  std::stringstream kept;
  kept << std::ifstream(path).rdbuf();
  EXPECT_EQ(kept.str(), "<old/>");

  CRVXmlStreamWriter w;
  ASSERT_TRUE(w.OpenFile(path));
  std::string expected;
  for (int i = 0; i < 30000; ++i) {  // more than one buffer's worth
    w.Raw("\n");
    w.Start("e");
    w.Attribute("i", i);
    w.CloseEmpty();
    // The writer adds no declaration or wrapper, so the file must hold only the raw newlines and
    // elements in call order.
    expected += "\n<e i=\"" + std::to_string(i) + "\"/>";
  }
  ASSERT_TRUE(w.Commit());
  std::stringstream written;
  written << std::ifstream(path).rdbuf();
  EXPECT_EQ(written.str(), expected);
}

} // namespace
