/*
 * Scrambles and unscrambles short secrets as hex text: both strings go through Windows-1252, each
 * value byte is XORed with the masked key bytes in turn, and each result byte becomes two hex
 * digits; unscrambling reverses this pair by pair.
 */
#include "settings/ScrambledText.h"

#include "support/text/Text.h"

namespace {

constexpr std::size_t kMaxChars = 256;  // this many characters or more are refused
constexpr unsigned char kKeyMask = 0x17;

std::string KeyBytes(std::string_view key) {
  std::string bytes = textutil::Utf8ToCp1252(key);
  for (char& c : bytes) c = static_cast<char>(static_cast<unsigned char>(c) ^ kKeyMask);
  return bytes;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

} // namespace

const char* RV_ScrambleResultText(RVScrambleResult result) {
  switch (result) {
    case RVScrambleResult::Ok: return "ok";
    case RVScrambleResult::EmptyKey: return "empty key text";
    case RVScrambleResult::TooLong: return "value or key text too long";
    case RVScrambleResult::NotRepresentable: return "value not representable in Windows-1252";
    case RVScrambleResult::TooManyDigits: return "more digits than the value may hold";
  }
  return "?";
}

RVScrambleResult RV_ScrambleText(std::string_view value, std::string_view key, std::string& hex) {
  if (textutil::Utf16Length(value) >= kMaxChars || textutil::Utf16Length(key) >= kMaxChars) return RVScrambleResult::TooLong;
  if (value.empty()) {
    hex.clear();
    return RVScrambleResult::Ok;
  }
  if (key.empty()) return RVScrambleResult::EmptyKey;
  const std::string bytes = textutil::Utf8ToCp1252(value);
  // "?" in place of a character would store a different secret without a word.
  if (textutil::Cp1252ToUtf8(bytes) != value) return RVScrambleResult::NotRepresentable;
  const std::string keyBytes = KeyBytes(key);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // For example, 'A' (0x41) with key "k": the key byte is 0x6B ^ 0x17 = 0x7C, and 0x41 ^ 0x7C =
    // 0x3D, written "3D".
    const auto b = static_cast<unsigned char>(bytes[i] ^ keyBytes[i % keyBytes.size()]);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  hex = std::move(out);
  return RVScrambleResult::Ok;
}

bool RV_CanScramble(std::string_view value) {
  std::string hex;
  // Any non-empty key serves here, so only the value's length and characters decide; an empty
  // value also counts as storable.
  return RV_ScrambleText(value, "k", hex) == RVScrambleResult::Ok;
}

RVScrambleResult RV_UnscrambleText(std::string_view hex, std::string_view key, std::size_t capacity,
                                   std::string& value) {
  if (hex.size() / 2 > capacity) return RVScrambleResult::TooManyDigits;
  // With an empty hex text the key may be empty too, giving an empty value, and the key modulo
  // below is never reached.
  if (key.empty() && !hex.empty()) return RVScrambleResult::EmptyKey;
  std::string keyBytes = KeyBytes(key);
  // Only the first 256 key bytes take part when reading.
  if (keyBytes.size() > kMaxChars) keyBytes.resize(kMaxChars);
  std::string bytes;
  // An odd last digit is ignored, and reading stops at the first pair with a non-hex character,
  // still returning Ok.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexValue(hex[i]);
    const int low = HexValue(hex[i + 1]);
    if (high < 0 || low < 0) break;
    bytes += static_cast<char>((high << 4 | low) ^ static_cast<unsigned char>(keyBytes[bytes.size() % keyBytes.size()]));
  }
  value = textutil::Cp1252ToUtf8(bytes);
  return RVScrambleResult::Ok;
}
