/*
 * Checks path selection through CRVXml, the lifetime of selected nodes, namespace prefixes given
 * when a file is opened, and how child and text nodes are added. Load expects its text to parse,
 * and Attr reads one attribute of a node.
 */
#include "support/xml/CRVXml.h"
#include "tests/xml/XmlTestUtil.h"

#include <gtest/gtest.h>

using xmltest::TempDir;

namespace {

RVXmlDocument Load(const char* text) {
  RVXmlDocument doc = CRVXml::LoadXmlText(text);
  EXPECT_TRUE(doc) << text;
  return doc;
}

// A missing attribute reads as an empty string through pugixml.
std::string Attr(const RVXmlNode& n, const char* name) { return n.Get().attribute(name).value(); }

} // namespace

TEST(RVXmlSelect, DoubleQuotesAreStrippedSoLiteralsBecomeChildTests) {
  RVXmlDocument doc = Load(R"(<r><a name="x" id="1"/><a name="y" id="2"><x>y</x></a></r>)");
  // a[@name="x"] is searched as a[@name=x]: the attribute compared with a child <x>.
  EXPECT_EQ(Attr(CRVXml::SelectSingleNode(doc, R"(r/a[@name="x"])"), "id"), "2");
  // Single quotes keep the literal, so the first a matches.
  EXPECT_EQ(Attr(CRVXml::SelectSingleNode(doc, "r/a[@name='x']"), "id"), "1");
}

TEST(RVXmlSelect, FailuresGiveNone) {
  RVXmlDocument doc = Load(R"(<r a="1"><b/></r>)");
  // Bad syntax, no match, an attribute instead of an element, an unknown function and an empty
  // query each give an empty node.
  const char* queries[] = {"r/[", "r/missing", "r/@a", "unknown-function()", ""};
  for (const char* q : queries) EXPECT_FALSE(CRVXml::SelectSingleNode(doc, q)) << q;
  EXPECT_FALSE(CRVXml::SelectSingleNode(doc, nullptr));
  EXPECT_FALSE(CRVXml::SelectSingleNode(RVXmlDocument(), "r"));
  EXPECT_FALSE(CRVXml::SelectSingleNode(RVXmlNode(), "r"));
}

TEST(RVXmlSelect, QueryIsCutTo511Characters) {
  RVXmlDocument doc = Load("<r><a><b/></a></r>");
  const RVXmlNode r = doc.DocumentElement();
  // "a" plus 510 blanks is 511 characters, so "/b" is cut off and a is found; with 400 blanks the
  // whole query fits and b is found.
  const std::string query = "a" + std::string(510, ' ') + "/b";
  EXPECT_EQ(CRVXml::SelectSingleNode(r, query.c_str()).Name(), "a");
  const std::string shorter = "a" + std::string(400, ' ') + "/b";
  EXPECT_EQ(CRVXml::SelectSingleNode(r, shorter.c_str()).Name(), "b");
}

TEST(RVXmlSelect, ChildNodeAndNodeKeepsDocumentAlive) {
  RVXmlNode records;
  {
    RVXmlDocument doc = Load("<channelmap><info><unmatched><records>3</records></unmatched></info></channelmap>");
    const RVXmlNode info = CRVXml::SelectSingleNode(doc, "channelmap/info");
    // Both doc and info go out of scope after this; records alone has to keep the tree alive.
    records = CRVXml::GetChildNode(info, "unmatched/records");
  }
  ASSERT_TRUE(records);
  EXPECT_EQ(records.Text(), "3");
  EXPECT_TRUE(records.Document());
}

TEST(RVXmlSelect, SelectionNamespacesMapPrefixesToUris) {
  TempDir dir;
  const std::string path = dir / "ns.xml";
  xmltest::WriteBytes(path, R"(<r xmlns:q="urn:lumo" xmlns:o="urn:other"><o:c id="0"/><q:c id="1" q:k="v"/></r>)");

  // The mapping gives t the same URI as the file's q, so t selects the q-namespaced element and
  // attribute.
  RVXmlDocument doc = CRVXml::OpenXmlFile(path.c_str(), nullptr, false, nullptr, "xmlns:t='urn:lumo'");
  ASSERT_TRUE(doc);
  EXPECT_EQ(Attr(CRVXml::SelectSingleNode(doc, "r/t:c"), "id"), "1");
  EXPECT_EQ(Attr(CRVXml::SelectSingleNode(doc, "r/t:*"), "id"), "1");
  EXPECT_EQ(Attr(CRVXml::SelectSingleNode(doc, "r/*[@t:k='v']"), "id"), "1");
  // local-name ignores the namespace, so the first c, id 0, matches.
  EXPECT_EQ(Attr(CRVXml::SelectSingleNode(doc, "r/*[local-name()='c']"), "id"), "0");
  // Both c elements are in a namespace, so an unprefixed name matches neither.
  EXPECT_FALSE(CRVXml::SelectSingleNode(doc, "r/c"));

  // An unquoted URI or text that is no mapping makes the open fail.
  EXPECT_FALSE(CRVXml::OpenXmlFile(path.c_str(), nullptr, false, nullptr, "xmlns:t=urn:lumo"));
  EXPECT_FALSE(CRVXml::OpenXmlFile(path.c_str(), nullptr, false, nullptr, "nonsense"));
}

TEST(RVXmlNodes, AddChildAndTextNodes) {
  RVXmlDocument doc = Load("<r/>");
  const RVXmlNode r = doc.DocumentElement();
  int indented = 0;
  // The first call indents and sets the flag to 1; a set flag or a null flag pointer makes later
  // calls do nothing and return false.
  EXPECT_TRUE(CRVXml::AddIndentOnce(r, doc, &indented));
  EXPECT_EQ(indented, 1);
  EXPECT_FALSE(CRVXml::AddIndentOnce(r, doc, &indented));
  EXPECT_FALSE(CRVXml::AddIndentOnce(r, doc, nullptr));
  const RVXmlNode a = CRVXml::AddChildNode(r, doc, "a");
  ASSERT_TRUE(a);
  EXPECT_TRUE(CRVXml::AddTextNode(a, doc, "1 < 2 & \x01"));
  const std::string longName(300, 'n');
  EXPECT_EQ(CRVXml::AddChildNode(r, doc, longName.c_str()).Name().size(), 255u);

  std::string text;
  ASSERT_TRUE(CRVXml::GetXmlText(doc, text));
  // The indent puts a newline and two tabs before a; < and & are escaped and the control byte
  // becomes a blank, giving two blanks before </a>; the long name is cut to 255.
  EXPECT_EQ(text, "<r>\n\t\t<a>1 &lt; 2 &amp;  </a><" + std::string(255, 'n') + "/></r>");

  // The document already has a root, so a second one is refused, and so is text outside the root.
  EXPECT_FALSE(CRVXml::AddChildNode(doc.Node(), doc, "second_root"));
  EXPECT_FALSE(CRVXml::AddTextNode(doc.Node(), doc, "text outside the root"));
  EXPECT_FALSE(CRVXml::AddChildNode(r, RVXmlDocument(), "a"));
  EXPECT_FALSE(CRVXml::AddTextNode(r, doc, nullptr));
}
