/*
 * Checks CRVXml's typed attribute access: strings with capacity limits and defaults, integers read
 * from hex or decimal, 64-bit values, clean-up of control and malformed characters on writing, and
 * refusal of bad attribute names. Load parses a fixed text into a document, and each test works on
 * its root element.
 */
#include "support/xml/CRVXml.h"
#include "tests/xml/XmlTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using xmltest::TempDir;
using xmltest::TraceCapture;

namespace {

RVXmlDocument Load(const char* text) {
  RVXmlDocument doc = CRVXml::LoadXmlText(text);
  EXPECT_TRUE(doc) << text;
  return doc;
}

} // namespace

TEST(RVXmlProperty, GetPropStringDefaultsAndCapacity) {
  RVXmlDocument doc = Load(R"(<r full="Palisade" empty=""/>)");
  const RVXmlNode r = doc.DocumentElement();

  std::string s = "unchanged";
  EXPECT_TRUE(CRVXml::GetPropString(r, "full", s, 128, "dflt"));
  EXPECT_EQ(s, "Palisade");
  // An empty attribute reads as the default and returns true.
  EXPECT_TRUE(CRVXml::GetPropString(r, "empty", s, 128, "dflt"));
  EXPECT_EQ(s, "dflt");
  s = "unchanged";
  // An empty value with a null default, or a missing attribute even with a default, returns false
  // and leaves s as it was.
  EXPECT_FALSE(CRVXml::GetPropString(r, "empty", s, 128, nullptr));
  EXPECT_FALSE(CRVXml::GetPropString(r, "missing", s, 128, "dflt"));
  EXPECT_EQ(s, "unchanged");
  // Capacity counts the terminator, so 4 keeps three characters.
  EXPECT_TRUE(CRVXml::GetPropString(r, "full", s, 4, nullptr));
  EXPECT_EQ(s, "Pal");

  char16_t buf[5];
  // The same rule holds for the UTF-16 buffer: 5 units hold four characters and the terminator.
  EXPECT_TRUE(CRVXml::GetPropString(r, "full", buf, 5, nullptr));
  EXPECT_EQ(std::u16string(buf), u"Pali");
  EXPECT_TRUE(CRVXml::GetPropString(r, "empty", buf, 5, u"d"));
  EXPECT_EQ(std::u16string(buf), u"d");
  EXPECT_FALSE(CRVXml::GetPropString(r, "empty", buf, 5, nullptr));
}

TEST(RVXmlProperty, ValueEqualToDefaultIsStoredEmptyAndReadBackAsDefault) {
  RVXmlDocument doc = Load("<r/>");
  const RVXmlNode r = doc.DocumentElement();
  // A value equal to the default is stored as an empty attribute, which GetPropString then reads
  // back as the default.
  ASSERT_TRUE(CRVXml::SetPropString(r, "skin", "Default", "Default"));
  EXPECT_STREQ(r.Get().attribute("skin").value(), "");
  std::string s;
  EXPECT_TRUE(CRVXml::GetPropString(r, "skin", s, 64, "Default"));
  EXPECT_EQ(s, "Default");

  ASSERT_TRUE(CRVXml::SetPropString(r, "skin", "Classic", "Default"));
  EXPECT_STREQ(r.Get().attribute("skin").value(), "Classic");
  // Values are cut to 255 characters.
  ASSERT_TRUE(CRVXml::SetPropString(r, "long", std::string(300, 'x').c_str(), nullptr));
  EXPECT_EQ(std::string(r.Get().attribute("long").value()).size(), 255u);
}

TEST(RVXmlProperty, ControlCharactersBecomeBlanksWithAWarning) {
  TempDir dir;
  TraceCapture trace(dir);
  RVXmlDocument doc = Load("<r/>");
  const RVXmlNode r = doc.DocumentElement();
  ASSERT_TRUE(CRVXml::SetPropString(r, "name", "a\tb\r\nc", nullptr));
  // Tab, CR and LF each become one blank, and the log names the attribute and its value.
  EXPECT_STREQ(r.Get().attribute("name").value(), "a b  c");
  EXPECT_NE(trace.Text().find("CRVXml::SetPropString() replaced invalid characters for name = a\tb"),
            std::string::npos);

  ASSERT_TRUE(CRVXml::SetPropString(r, "clean", "Grüße", nullptr));
  EXPECT_STREQ(r.Get().attribute("clean").value(), "Grüße");
  // A value that needs no change leaves no warning.
  EXPECT_EQ(trace.Text().find("for clean"), std::string::npos);
  // Malformed UTF-8 would make the saved file unreadable.
  ASSERT_TRUE(CRVXml::SetPropString(r, "bad", "a\xFFz", nullptr));
  // The invalid byte is replaced, so the value stays valid UTF-8.
  EXPECT_STREQ(r.Get().attribute("bad").value(), "a\xEF\xBF\xBDz");
}

TEST(RVXmlProperty, GetPropIntReadsHexThenDecimal) {
  struct Row { const char* attr; std::int32_t plain; std::int32_t withDefault; };
  // Without a default, a value that does not parse reads as -1; with one, any -1 result, parsed or
  // not, becomes the default, and "0xFFFFFFFF" is -1 in 32 bits.
  const Row rows[] = {
      {R"(v="0x1F")", 31, 31},
      {R"(v="31")", 31, 31},
      {R"(v="-7")", -7, -7},
      {R"(v="-1")", -1, 99},           // a stored -1 reads as the default
      {R"(v="0xFFFFFFFF")", -1, 99},
      {R"(v="0x")", 0, 0},             // "0x" reads no hex digits, then "%d" reads 0
      {R"(v=" 12")", 12, 12},
      {R"(v="12abc")", 12, 12},
      {R"(v="abc")", -1, 99},
      {R"(v="")", -1, 99},
      {R"(other="5")", -1, 99},        // missing
  };
  for (const auto& row : rows) {
    RVXmlDocument doc = Load((std::string("<r ") + row.attr + "/>").c_str());
    const RVXmlNode r = doc.DocumentElement();
    EXPECT_EQ(CRVXml::GetPropInt(r, "v"), row.plain) << row.attr;
    EXPECT_EQ(CRVXml::GetPropInt(r, "v", 99), row.withDefault) << row.attr;
  }
}

TEST(RVXmlProperty, GetPropIntOutFormIsDecimalOnly) {
  RVXmlDocument doc = Load(R"(<r hex="0x1F" dec="-42" word="abc"/>)");
  const RVXmlNode r = doc.DocumentElement();
  std::int32_t v = 5;
  EXPECT_TRUE(CRVXml::GetPropInt(r, "hex", &v));
  // The out form reads decimal only, so "0x1F" gives 0 and still returns true.
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(CRVXml::GetPropInt(r, "dec", &v));
  EXPECT_EQ(v, -42);
  v = 5;
  // A missing or non-numeric value returns false and leaves v as it was.
  EXPECT_FALSE(CRVXml::GetPropInt(r, "missing", &v));
  EXPECT_FALSE(CRVXml::GetPropInt(r, "word", &v));
  EXPECT_EQ(v, 5);
}

TEST(RVXmlProperty, NumbersRoundTrip) {
  RVXmlDocument doc = Load("<r/>");
  const RVXmlNode r = doc.DocumentElement();
  ASSERT_TRUE(CRVXml::SetPropInt(r, "min", INT_MIN));
  ASSERT_TRUE(CRVXml::SetPropUInt64(r, "max", UINT64_MAX));
  ASSERT_TRUE(CRVXml::SetPropUInt64(r, "big", 1234567890123ull));
  // Extremes are written in full decimal.
  EXPECT_STREQ(r.Get().attribute("min").value(), "-2147483648");
  EXPECT_STREQ(r.Get().attribute("max").value(), "18446744073709551615");
  EXPECT_EQ(CRVXml::GetPropInt(r, "min"), INT_MIN);
  EXPECT_EQ(CRVXml::GetPropInt64(r, "big"), 1234567890123ll);
  // A missing 64-bit value reads as -1, or as the given default.
  EXPECT_EQ(CRVXml::GetPropInt64(r, "missing"), -1);
  EXPECT_EQ(CRVXml::GetPropInt64(r, "missing", 77), 77);
  EXPECT_EQ(CRVXml::GetPropInt64(r, "big", 77), 1234567890123ll);
}

TEST(RVXmlProperty, NamesWithABlankOrInvalidNamesAreRefused) {
  RVXmlDocument doc = Load(R"(<r a="1"><a/></r>)");
  const RVXmlNode r = doc.DocumentElement();
  std::string s;
  char16_t buf[8];
  std::int32_t v = 0;
  // The integer getters report success as a result other than -1, which the value 1 of attribute a
  // gives.
  const std::function<bool(const char*)> ops[] = {
      [&](const char* n) { return CRVXml::GetPropString(r, n, s, 8, "d"); },
      [&](const char* n) { return CRVXml::GetPropString(r, n, buf, 8, u"d"); },
      [&](const char* n) { return CRVXml::GetPropInt(r, n) != -1; },
      [&](const char* n) { return CRVXml::GetPropInt(r, n, &v); },
      [&](const char* n) { return CRVXml::GetPropInt64(r, n) != -1; },
      [&](const char* n) { return CRVXml::SetPropString(r, n, "x", nullptr); },
      [&](const char* n) { return CRVXml::SetPropInt(r, n, 1); },
      [&](const char* n) { return CRVXml::SetPropUInt64(r, n, 1); },
      [&](const char* n) { return static_cast<bool>(CRVXml::GetChildNode(r, n)); },
  };
  for (std::size_t i = 0; i < std::size(ops); ++i) {
    // "a" exists both as an attribute and as a child, so every operation succeeds on it.
    EXPECT_TRUE(ops[i]("a")) << "operation " << i;
    EXPECT_FALSE(ops[i]("a ")) << "operation " << i;
    EXPECT_FALSE(ops[i](nullptr)) << "operation " << i;
  }
  // Writing a name that XML cannot hold would spoil the whole file.
  EXPECT_FALSE(CRVXml::SetPropString(r, "1st", "x", nullptr));
  EXPECT_FALSE(CRVXml::SetPropInt(r, "a<b", 1));
  EXPECT_FALSE(CRVXml::AddChildNode(r, doc, "a=b"));
  // Even after the setters above rewrote a, it is still the only attribute.
  EXPECT_EQ(r.Get().attributes_begin()->next_attribute(), pugi::xml_attribute());  // nothing added
}
