/*
 * Checks the textutil conversion helpers against tables of expected results. The areas covered are
 * UTF-8 and UTF-16 round trips, replacement of malformed input, bounded copies, CP1252 mapping
 * both ways, ASCII-only case comparison and bounded formatting. A bounded copy must never split a
 * character and never write past its capacity. The UTF-8 overload of CopyBounded is checked
 * against converting to UTF-16 first and copying then. Each test stands alone and uses only local
 * strings and stack buffers.
 */
#include "support/text/Text.h"

#include <gtest/gtest.h>

using namespace textutil;

TEST(Text, Utf8Utf16RoundTripAndMalformedInput) {
  struct Row { std::string utf8; std::u16string utf16; bool valid; };
  // Invalid rows expect one replacement unit for each rejected byte, not one per sequence. The
  // overlong row therefore yields two replacements and the encoded surrogate yields three.
  const Row rows[] = {
      {"", u"", true},
      {"abc", u"abc", true},
      {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe", true},
      {"\xE2\x82\xAC", u"\u20AC", true},
      {"\xF0\x9F\x93\xBA", u"\U0001F4FA", true},
      {"a\xFFz", u"a\uFFFDz", false},          // stray byte
      {"\xC3", u"\uFFFD", false},              // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD", false},    // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},  // encoded surrogate
  };
  for (const auto& r : rows) {
    std::u16string out;
    // The checked conversion fills out even when it returns false, so an invalid row is compared
    // on both its flag and its replacement text.
    EXPECT_EQ(Utf8ToUtf16Checked(r.utf8, out), r.valid) << r.utf8;
    EXPECT_EQ(out, r.utf16) << r.utf8;
    EXPECT_EQ(IsValidUtf8(r.utf8), r.valid);
    // Only valid rows are converted back, because replacement units cannot reproduce the original
    // bytes.
    if (r.valid) {
      EXPECT_EQ(Utf16ToUtf8(r.utf16), r.utf8);
    }
  }
  EXPECT_FALSE(IsValidUtf16(std::u16string(1, char16_t(0xD800))));
  // A lone low surrogate is not rejected here but written as replacement bytes.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST(Text, CopyBoundedKeepsCapacityMinusOneAndWholeCharacters) {
  struct Row { std::u16string src; std::size_t capacity; std::u16string expected; };
  // Capacity counts the terminator, so at most capacity minus one units are kept. A pair that
  // would end beyond that limit is dropped whole: "ab" plus a pair at capacity 4 keeps "ab".
  const Row rows[] = {
      {u"abcdef", 4, u"abc"},
      {u"abc", 4, u"abc"},
      {u"abc", 1, u""},
      {u"ab\U0001F4FA", 4, u"ab"},          // the pair would need units 3 and 4
      {u"ab\U0001F4FA", 5, u"ab\U0001F4FA"},
      {u"a\U0001F4FAb", 3, u"a"},
  };
  for (const auto& r : rows) {
    char16_t buf[8];
    // The sentinel fill makes any write at or beyond capacity visible in the loop below.
    std::fill(std::begin(buf), std::end(buf), char16_t(0x7777));
    const std::size_t n = CopyBounded(buf, r.capacity, std::u16string_view(r.src));
    // The return value counts the units copied, without the terminator.
    EXPECT_EQ(n, r.expected.size());
    EXPECT_EQ(std::u16string(buf), r.expected);
    for (std::size_t i = r.capacity; i < 8; ++i) EXPECT_EQ(buf[i], 0x7777) << "wrote past capacity";
  }
  // TruncateToCapacity measures in UTF-16 units and keeps capacity minus one. "Gr" plus one
  // two-byte character is 3 units, so capacity 4 keeps it. "a" plus a pair is 3 units: capacity 3
  // keeps only "a", capacity 4 keeps all.
  EXPECT_EQ(TruncateToCapacity("Gr\xC3\xBC\xC3\x9F" "e", 4), "Gr\xC3\xBC");
  EXPECT_EQ(TruncateToCapacity("a\xF0\x9F\x93\xBA", 3), "a");
  EXPECT_EQ(TruncateToCapacity("a\xF0\x9F\x93\xBA", 4), "a\xF0\x9F\x93\xBA");
  const char16_t unterminated[3] = {u'x', u'y', u'z'};
  // An explicit length is given, so the buffer needs no terminator.
  EXPECT_EQ(BufferToUtf8(unterminated, 3), "xyz");
}

// The UTF-8 forms work without a temporary text: they must equal converting
// first and copying then, for every capacity, with broken bytes and pairs.
TEST(Text, CopyBoundedAndLengthFromUtf8EqualConvertingFirst) {
  // The inputs mix valid text, two pairs, stray and truncated bytes, an encoded surrogate and an
  // embedded NUL. The std::string constructor with a length keeps the NUL, so the string_view
  // overload must not stop there.
  const std::string inputs[] = {"", "abc", "Gr\xC3\xBC\xC3\x9F" "e", "a\xF0\x9F\x93\xBA" "b\xF0\x9F\x93\xBA",
                                "x\xFFy\xC3", "\xE2\x82", "\xED\xA0\x80z", std::string("n\0ul", 4)};
  for (const std::string& in : inputs) {
    const std::u16string whole = Utf8ToUtf16(in);
    EXPECT_EQ(Utf16Length(in), whole.size()) << in;
    // Capacities 1 to 9 against 10-element buffers always leave at least one sentinel. Comparing
    // the whole buffers therefore also checks that neither form writes past capacity.
    for (std::size_t capacity = 1; capacity <= 9; ++capacity) {
      char16_t expected[10], actual[10];
      std::fill(std::begin(expected), std::end(expected), char16_t(0x7777));
      std::fill(std::begin(actual), std::end(actual), char16_t(0x7777));
      const std::size_t n = CopyBounded(expected, capacity, std::u16string_view(whole));
      EXPECT_EQ(CopyBounded(actual, capacity, std::string_view(in)), n) << in << " " << capacity;
      EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(actual))) << in << " " << capacity;
    }
  }
}

TEST(Text, Cp1252BothWays) {
  struct Row { std::string cp1252; std::string utf8; };
  const Row rows[] = {
      {"Stra\xDF" "e \xC4\xD6\xDC", "Stra\xC3\x9F" "e \xC3\x84\xC3\x96\xC3\x9C"},
      {"\x80", "\xE2\x82\xAC"},
      {"\x9F", "\xC5\xB8"},
      {"\x81", "\xC2\x81"},  // undefined byte stays a C1 control
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Cp1252ToUtf8(r.cp1252), r.utf8);
    EXPECT_EQ(Utf8ToCp1252(r.utf8), r.cp1252);
    EXPECT_EQ(Utf16ToCp1252(Cp1252ToUtf16(r.cp1252)), r.cp1252);
  }
  // Each unmappable character becomes a single '?', whatever its UTF-8 length.
  EXPECT_EQ(Utf8ToCp1252("\xE6\x97\xA5 \xC4\x9B"), "? ?");  // unmappable
  EXPECT_EQ(Utf8ToCp1252("\xC2\x80"), "?");                   // C1 0x80 is not in the code page
}

// Case folding applies to ASCII letters only; other bytes are compared unchanged.
TEST(Text, CaseInsensitiveCompareIsAsciiOnly) {
  EXPECT_TRUE(EqualsNoCase("lumo_Settings", "LUMO_settings"));
  EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
  // CompareNoCase returns a sign as strcmp does: after folding, "abc" and "abd" first differ at c
  // versus d.
  EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
  EXPECT_GT(CompareNoCase("b", "A"), 0);
  EXPECT_FALSE(EqualsNoCase("\xC3\xA4", "\xC3\x84"));  // no folding beyond ASCII
  EXPECT_TRUE(EqualsNoCase(u"Proxy", u"PROXY"));
  // Non-ASCII bytes pass through ToLowerAscii untouched.
  EXPECT_EQ(ToLowerAscii("AbC\xC3\x84"), "abc\xC3\x84");
}

TEST(Text, FormatBoundedCutsAtCharacterBoundary) {
  char buf[6];
  // A six-byte buffer holds five bytes plus the terminator. The return value is the number of
  // bytes written without the terminator.
  EXPECT_EQ(FormatBounded(buf, sizeof buf, "%s", "abcd\xC3\xBC"), 4u);  // ü would need bytes 5 and 6
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(FormatBounded(buf, sizeof buf, "%d", 42), 2u);
  // Format returns a std::string, so it has no capacity limit.
  EXPECT_EQ(Format("%s-%04X", "x", 0xAB), "x-00AB");
}
