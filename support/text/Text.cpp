/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, copies into bounded char16_t buffers,
 * compares ASCII without case and formats printf-style. Every conversion goes through DecodeUtf8
 * or DecodeUtf16, which step past malformed input one unit at a time; the UTF converters put
 * U+FFFD there and the Windows-1252 encoders put '?'. The bounded routines count the terminator in
 * the capacity and never split a surrogate pair or a UTF-8 character.
 */
#include "support/text/Text.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace textutil {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at s[i]; on malformed input returns false and
// advances by one byte.
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& cp) {
  // The caller must ensure i < s.size(); on success, i moves past the whole character.
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  int len;
  char32_t min;
  // The lead byte fixes the length and min, the smallest value that length may encode, which
  // rejects overlong forms: C0 80 gives 0 < 0x80 and fails after one byte, then the lone 80 fails
  // too, so two replacements result.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2; cp = b0 & 0x1F; min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3; cp = b0 & 0x0F; min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4; cp = b0 & 0x07; min = 0x10000;
  } else {
    ++i;
    return false;
  }
  if (i + len > s.size()) {
    ++i;
    return false;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return false;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return false;
  }
  i += len;
  return true;
}

// Decodes one UTF-16 character at s[i]; an unpaired surrogate is malformed.
bool DecodeUtf16(std::u16string_view s, std::size_t& i, char32_t& cp) {
  const char16_t u = s[i++];
  if (u < 0xD800 || u > 0xDFFF) {
    cp = u;
    return true;
  }
  // A high unit followed by a low unit forms a pair: D83D DE00 gives 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600. Otherwise i has already moved one unit, so only the bad unit is skipped.
  if (u <= 0xDBFF && i < s.size() && s[i] >= 0xDC00 && s[i] <= 0xDFFF) {
    cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(s[i]) - 0xDC00);
    ++i;
    return true;
  }
  return false;
}

// Expects a value up to U+10FFFF outside the surrogates, which the decoders and kReplacement
// guarantee.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    // Reverses the pairing: 0x1F600 - 0x10000 = 0xF600, whose top ten bits 0x3D and low ten bits
    // 0x200 give D83D DE00.
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// 0x80..0x9F of Windows-1252; zero marks the five undefined bytes.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t Cp1252Decode(unsigned char b) {
  // An undefined byte decodes to the code point of the same value.
  if (b >= 0x80 && b <= 0x9F && kCp1252High[b - 0x80] != 0) return kCp1252High[b - 0x80];
  return b;
}

char Cp1252Encode(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  if (cp >= 0x80 && cp <= 0x9F) {
    // Only the undefined bytes pass through as themselves.
    return kCp1252High[cp - 0x80] == 0 ? static_cast<char>(cp) : '?';
  }
  // Any other code point is found by a linear search of the table, and one the table lacks becomes
  // '?'.
  for (int k = 0; k < 32; ++k) {
    if (kCp1252High[k] != 0 && kCp1252High[k] == cp) return static_cast<char>(0x80 + k);
  }
  return '?';
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

template <typename View>
int CompareNoCaseImpl(View a, View b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = AsciiLower(a[i]);
    const auto cb = AsciiLower(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When the texts are equal up to the shorter length, the shorter one sorts first, so "ab" <
  // "ABC".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

} // namespace

bool Utf8ToUtf16Checked(std::string_view utf8, std::u16string& out) {
  out.clear();
  // The UTF-8 length is an upper bound: each byte yields at most one unit, and a four-byte
  // character yields two.
  out.reserve(utf8.size());
  bool ok = true;
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!DecodeUtf8(utf8, i, cp)) {
      cp = kReplacement;
      ok = false;
    }
    AppendUtf16(out, cp);
  }
  return ok;
}

bool Utf16ToUtf8Checked(std::u16string_view utf16, std::string& out) {
  out.clear();
  // This is only a lower bound, since one unit can need up to three bytes, so the string may grow.
  out.reserve(utf16.size());
  bool ok = true;
  for (std::size_t i = 0; i < utf16.size();) {
    char32_t cp;
    if (!DecodeUtf16(utf16, i, cp)) {
      cp = kReplacement;
      ok = false;
    }
    AppendUtf8(out, cp);
  }
  return ok;
}

// Gives the length Utf8ToUtf16 would produce without building it: a four-byte character counts as
// two units, and a malformed byte counts as one replacement unit.
std::size_t Utf16Length(std::string_view utf8) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    if (static_cast<unsigned char>(utf8[i]) < 0x80) {
      ++units;
      ++i;
      continue;
    }
    char32_t cp;
    if (!DecodeUtf8(utf8, i, cp)) cp = kReplacement;
    units += cp < 0x10000 ? 1 : 2;
  }
  return units;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  Utf8ToUtf16Checked(utf8, out);
  return out;
}

std::string Utf8ToUtf16LeFile(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::string bytes;
  bytes.reserve(2 + units.size() * 2);
  // A little-endian byte-order mark comes first, then each unit with its low byte first: "A"
  // becomes FF FE 41 00.
  bytes += "\xFF\xFE";
  for (const char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  Utf16ToUtf8Checked(utf16, out);
  return out;
}

bool IsValidUtf8(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    if (!DecodeUtf8(utf8, i, cp)) return false;
  }
  return true;
}

bool IsValidUtf16(std::u16string_view utf16) {
  for (std::size_t i = 0; i < utf16.size();) {
    char32_t cp;
    if (!DecodeUtf16(utf16, i, cp)) return false;
  }
  return true;
}

std::size_t CopyBounded(char16_t* dst, std::size_t capacity, std::u16string_view src) {
  if (dst == nullptr || capacity == 0) return 0;
  // The capacity includes the terminator, so at most capacity - 1 units are copied; memmove also
  // copes with a source inside dst.
  std::size_t n = src.size() < capacity - 1 ? src.size() : capacity - 1;
  // Never keep the high half of a pair whose low half was cut off.
  if (n > 0 && n < src.size() && src[n - 1] >= 0xD800 && src[n - 1] <= 0xDBFF &&
      src[n] >= 0xDC00 && src[n] <= 0xDFFF) {
    // Example: capacity 3 with the text "a" followed by D83D DE00 gives n = 2, ending on D83D, so
    // n drops to 1 and only "a" is kept.
    --n;
  }
  std::memmove(dst, src.data(), n * sizeof(char16_t));
  dst[n] = 0;
  return n;
}

// Decodes straight into the buffer; the same result as converting first and
// copying then, without the temporary text.
std::size_t CopyBounded(char16_t* dst, std::size_t capacity, std::string_view utf8) {
  if (dst == nullptr || capacity == 0) return 0;
  const std::size_t limit = capacity - 1;
  std::size_t n = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x80) {
      // Stops at the first unit that does not fit instead of skipping it, so the buffer always
      // holds a prefix of the full conversion.
      if (n == limit) break;
      dst[n++] = byte;
      ++i;
      continue;
    }
    char32_t cp;
    if (!DecodeUtf8(utf8, i, cp)) cp = kReplacement;
    if (cp < 0x10000) {
      if (n == limit) break;
      dst[n++] = static_cast<char16_t>(cp);
    } else {
      if (n + 2 > limit) break;  // never half a pair
      dst[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      dst[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  dst[n] = 0;
  return n;
}

// Returns the longest UTF-8 prefix whose UTF-16 length fits in capacity - 1 units. With capacity 3
// and "aé" plus a four-byte character, a and é take one unit each; the last character would bring
// the total to 4 > 2, so "aé" is returned.
std::string TruncateToCapacity(std::string_view utf8, std::size_t capacity) {
  if (capacity == 0) return {};
  const std::size_t limit = capacity - 1;
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t next = i;
    char32_t cp;
    DecodeUtf8(utf8, next, cp);  // a malformed byte counts as one unit (U+FFFD)
    // Only a decode that consumed four bytes counts as a pair; a malformed byte advanced by one
    // byte and counts as one unit.
    const std::size_t w = (next - i == 4) ? 2 : 1;
    if (units + w > limit) break;
    units += w;
    i = next;
  }
  return std::string(utf8.substr(0, i));
}

// Stops at the first zero or at the capacity, whichever comes first, so an unterminated buffer is
// never read past its end.
std::u16string_view BufferView(const char16_t* buf, std::size_t capacity) {
  if (buf == nullptr) return {};
  std::size_t n = 0;
  while (n < capacity && buf[n] != 0) ++n;
  return {buf, n};
}

std::string BufferToUtf8(const char16_t* buf, std::size_t capacity) {
  return Utf16ToUtf8(BufferView(buf, capacity));
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size());
  for (char c : cp1252) AppendUtf8(out, Cp1252Decode(static_cast<unsigned char>(c)));
  return out;
}

std::u16string Cp1252ToUtf16(std::string_view cp1252) {
  std::u16string out;
  out.reserve(cp1252.size());
  for (char c : cp1252) AppendUtf16(out, Cp1252Decode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    char32_t cp;
    // Each malformed UTF-8 byte becomes its own '?'.
    out += DecodeUtf8(utf8, i, cp) ? Cp1252Encode(cp) : '?';
  }
  return out;
}

std::string Utf16ToCp1252(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size();) {
    char32_t cp;
    out += DecodeUtf16(utf16, i, cp) ? Cp1252Encode(cp) : '?';
  }
  return out;
}

int CompareNoCase(std::string_view a, std::string_view b) { return CompareNoCaseImpl(a, b); }
bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCaseImpl(a, b) == 0;
}
int CompareNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCaseImpl(a, b); }
bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCaseImpl(a, b) == 0;
}

std::string ToLowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string ToUpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string FormatV(const char* format, va_list args) {
  va_list copy;
  // The size probe uses its own copy of the list, which leaves args intact for the real call. A
  // negative result from an encoding error and an empty result both give "".
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  // A std::string keeps room for a terminator after its last character, so size + 1 lets vsnprintf
  // write all n bytes plus its zero.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = FormatV(format, args);
  va_end(args);
  return out;
}

// Returns the number of bytes written, not counting the terminator. A cut text ends on a whole
// UTF-8 character: size 4 with "ab€" (61 62 E2 82 AC) leaves 61 62 E2, and the lead byte E2 needs
// three bytes but has only one, so the result is "ab" with length 2.
std::size_t FormatBoundedV(char* dst, std::size_t size, const char* format, va_list args) {
  if (dst == nullptr || size == 0) return 0;
  const int n = std::vsnprintf(dst, size, format, args);
  if (n < 0) {
    dst[0] = 0;
    return 0;
  }
  std::size_t len = static_cast<std::size_t>(n);
  if (len >= size) {
    // vsnprintf cut at a byte; step back over a partial UTF-8 character.
    len = size - 1;
    std::size_t start = len;
    while (start > 0 && (static_cast<unsigned char>(dst[start - 1]) & 0xC0) == 0x80) --start;
    if (start > 0) {
      const auto lead = static_cast<unsigned char>(dst[start - 1]);
      const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (lead >= 0xC0 && (len - (start - 1)) < need) len = start - 1;
    }
    dst[len] = 0;
  }
  return len;
}

std::size_t FormatBounded(char* dst, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::size_t n = FormatBoundedV(dst, size, format, args);
  va_end(args);
  return n;
}

} // namespace textutil
