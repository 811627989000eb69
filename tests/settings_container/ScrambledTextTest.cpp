/*
 * Checks the text scrambling pair in both directions: RV_ScrambleText turns a value and a key into
 * upper-case hex digits, and RV_UnscrambleText reads them back under a digit limit. The tests also
 * cover how the reader treats odd input and which writes are refused, and that a refused write
 * leaves the output string alone.
 */
#include "settings/ScrambledText.h"

#include <gtest/gtest.h>

namespace {

TEST(ScrambledText, KnownValuesBothWays) {
  struct Row {
    const char* value;
    const char* key;
    const char* hex;
  };
  // Each row must survive the round trip. With the first row, 'x' (0x78) XOR 'a' (0x61) is 0x19,
  // and XOR 0x17 gives 0x0E; 'y' and 'b' give 0x0C the same way. The last row's six characters
  // become six single bytes, which is why its text is twelve digits long.
  const Row rows[] = {
      {"xyz", "abc", "0E0C0E"},            // x ^ (a ^ 0x17), ...
      {"xyzx", "abc", "0E0C0E0E"},         // the key repeats
      {"", "abc", ""},                     // empty value, empty text
      {"K\u00e4se\u20ac1", "J\u00fcrgen", "160F1615F248"},  // umlaut and euro sign as Windows-1252 bytes
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // Starting from a non-empty string shows that the call replaces the output rather than
    // appending to it.
    std::string hex = "unchanged";
    ASSERT_EQ(RV_ScrambleText(row.value, row.key, hex), RVScrambleResult::Ok);
    EXPECT_EQ(hex, row.hex);
    std::string back;
    // 256 is a digit limit far above any row here, so the limit never refuses a row.
    ASSERT_EQ(RV_UnscrambleText(hex, row.key, 256, back), RVScrambleResult::Ok);
    EXPECT_EQ(back, row.value);
  }
}

TEST(ScrambledText, ReadingRules) {
  std::string value;
  EXPECT_EQ(RV_UnscrambleText("0e0c0e", "abc", 256, value), RVScrambleResult::Ok);  // lower case digits
  EXPECT_EQ(value, "xyz");
  // Reading stops at "zZ", so the third pair is ignored even though it is well formed.
  EXPECT_EQ(RV_UnscrambleText("0E0CzZ0E", "abc", 256, value), RVScrambleResult::Ok);  // ends at a non-digit
  EXPECT_EQ(value, "xy");
  EXPECT_EQ(RV_UnscrambleText("0E0C0", "abc", 256, value), RVScrambleResult::Ok);  // a lone digit is dropped
  EXPECT_EQ(value, "xy");
  // A limit of two digits is below the six given, so the call refuses the text instead of cutting
  // it short.
  EXPECT_EQ(RV_UnscrambleText("0E0C0E", "abc", 2, value), RVScrambleResult::TooManyDigits);
  EXPECT_EQ(RV_UnscrambleText("0E0C0E", "", 256, value), RVScrambleResult::EmptyKey);
}

TEST(ScrambledText, RefusedWrites) {
  std::string hex = "kept";
  EXPECT_EQ(RV_ScrambleText("secret", "", hex), RVScrambleResult::EmptyKey);
  // 256 characters in either the value or the key is one too many, while 255 is accepted below.
  EXPECT_EQ(RV_ScrambleText(std::string(256, 'a'), "k", hex), RVScrambleResult::TooLong);
  EXPECT_EQ(RV_ScrambleText("a", std::string(256, 'k'), hex), RVScrambleResult::TooLong);
  // These Cyrillic letters have no single-byte form in the encoding used, so nothing can be
  // scrambled.
  EXPECT_EQ(RV_ScrambleText("\u043f\u0430\u0440\u043e\u043b\u044c", "k", hex), RVScrambleResult::NotRepresentable);
  EXPECT_EQ(hex, "kept");
  EXPECT_EQ(RV_ScrambleText(std::string(255, 'a'), "k", hex), RVScrambleResult::Ok);
  // The 255 bytes of the longest accepted value give two hex digits each, 510 in all.
  EXPECT_EQ(hex.size(), 510u);
}

} // namespace
