/*
 * Converts text between UTF-8 and UTF-16 within fixed bounds, and fills the line buffer so that
 * its length is counted in UTF-16 units, like the shared block's char16_t fields. SequenceLength
 * sorts each UTF-8 sequence by length and treats a bad lead byte or a broken or truncated sequence
 * as one byte. Append, EnsureFinalLineFeed and RVDEBUG_Utf8ToUtf16 all use it, so they agree on
 * where characters begin and end. Once Append meets a character that does not fit, it sets m_bCut,
 * and later appends to that buffer only rewrite the terminator.
 */
#include "support/trace/RVTraceLine.h"

#include <cstdio>
#include <cstring>

namespace {

// Length in bytes of the UTF-8 sequence at s (1 for a malformed byte, which
// later reads as one replacement character) and its width in UTF-16 units.
std::size_t SequenceLength(std::string_view s, std::size_t i, std::size_t& units) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 1;
  // Bytes C0, C1 and F5 and above are not valid lead bytes, so they stay at length 1. For example,
  // 0xE2 starts a 3-byte sequence.
  if (b0 >= 0xC2 && b0 <= 0xDF)
    len = 2;
  else if (b0 >= 0xE0 && b0 <= 0xEF)
    len = 3;
  else if (b0 >= 0xF0 && b0 <= 0xF4)
    len = 4;
  if (len > 1) {
    // A sequence that would run past the end of the view is read as a single malformed byte.
    if (i + len > s.size())
      len = 1;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
        len = 1;
        break;
      }
  }
  // Only 4-byte sequences, which encode U+10000 and above, need a surrogate pair. Everything else,
  // including a malformed byte read as U+FFFD, takes one unit.
  units = len == 4 ? 2 : 1;
  return len;
}

// The callers here pass at most U+10FFFF. For example, U+20AC encodes as E2 82 AC.
std::size_t EncodeUtf8(char32_t cp, char* out) {
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

} // namespace

void RVDEBUG_LineBuffer::Append(std::string_view utf8) {
  std::size_t i = 0;
  while (!m_bCut && i < utf8.size()) {
    // ASCII runs in one copy: one byte, one unit.
    std::size_t run = 0;
    // The copy is limited by whichever runs out first, units or bytes. For example, with 511 units
    // allowed, 500 used and plenty of bytes left, room is 11.
    const std::size_t room = m_nMaxUnits - m_nUnits < kMaxBytes - m_nBytes
                                 ? m_nMaxUnits - m_nUnits
                                 : kMaxBytes - m_nBytes;
    while (i + run < utf8.size() && run < room && static_cast<unsigned char>(utf8[i + run]) < 0x80)
      ++run;
    if (run > 0) {
      std::memcpy(m_data + m_nBytes, utf8.data() + i, run);
      m_nBytes += run;
      m_nUnits += run;
      i += run;
      continue;
    }
    if (i >= utf8.size())
      break;
    // This is reached when the next byte is not ASCII or room is 0. In the second case even an
    // ASCII byte fails the fit test below and cuts the line.
    std::size_t units = 0;
    const std::size_t len = SequenceLength(utf8, i, units);
    if (m_nUnits + units > m_nMaxUnits || m_nBytes + len > kMaxBytes) {
      m_bCut = true;
      break;
    }
    std::memcpy(m_data + m_nBytes, utf8.data() + i, len);
    m_nBytes += len;
    m_nUnits += units;
    i += len;
  }
  // The terminator is rewritten after every append. m_data holds kMaxBytes + 1 bytes, so a
  // terminator at index kMaxBytes still fits.
  m_data[m_nBytes] = 0;
}

void RVDEBUG_LineBuffer::AppendUtf16(const char16_t* text, std::size_t capacity) {
  char tmp[RVDEBUG_LineBuffer::kMaxBytes + 1];
  // The conversion stops at the byte capacity of the temporary buffer. Append then applies the
  // unit limit.
  const std::size_t n = RVDEBUG_Utf16ToUtf8(tmp, sizeof tmp, text, capacity);
  Append(std::string_view(tmp, n));
}

void RVDEBUG_LineBuffer::AppendFormatV(const char* format, va_list args) {
  // Room for more than the capacity in any encoding, so the cut below is by
  // characters, not by where vsnprintf stopped.
  char tmp[2048];
  const int n = std::vsnprintf(tmp, sizeof tmp, format, args);
  // vsnprintf returns the length it would have written, so it is clamped to what tmp holds. Zero
  // or a negative error adds nothing.
  if (n <= 0)
    return;
  const std::size_t len = static_cast<std::size_t>(n) < sizeof tmp
                              ? static_cast<std::size_t>(n)
                              : sizeof tmp - 1;
  Append(std::string_view(tmp, len));
}

void RVDEBUG_LineBuffer::AppendFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatV(format, args);
  va_end(args);
}

void RVDEBUG_LineBuffer::EnsureFinalLineFeed() {
  if (m_nBytes > 0 && m_data[m_nBytes - 1] == '\n')
    return;
  // The walk goes back over continuation bytes to the start of the last character. For example, a
  // full line ending in C3 A9 loses both bytes and one unit.
  if (m_nUnits + 1 > m_nMaxUnits && m_nBytes > 0) {
    // Drop the last whole character.
    std::size_t start = m_nBytes - 1;
    while (start > 0 && (static_cast<unsigned char>(m_data[start]) & 0xC0) == 0x80)
      --start;
    std::size_t units = 0;
    const std::size_t len = SequenceLength(View(), start, units);
    // Append copies stray continuation bytes raw, one unit each. Walking back from one of them
    // lands on a sequence that does not end at m_nBytes, so only the last byte is removed.
    if (start + len != m_nBytes) { // a stray continuation byte: one unit
      start = m_nBytes - 1;
      units = 1;
    }
    m_nBytes = start;
    m_nUnits -= units;
  }
  if (m_nUnits + 1 > m_nMaxUnits)
    return; // capacity 0
  m_data[m_nBytes++] = '\n';
  m_data[m_nBytes] = 0;
  ++m_nUnits;
}

std::size_t RVDEBUG_Utf8ToUtf16(char16_t* dst, std::size_t capacity, std::string_view utf8) {
  if (dst == nullptr || capacity == 0)
    return 0;
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    std::size_t units = 0;
    const std::size_t len = SequenceLength(utf8, i, units);
    // capacity - 1 keeps room for the terminator. With capacity 4, after two units a pair no
    // longer fits and conversion stops, so a pair is never split.
    if (n + units > capacity - 1)
      break;
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    char32_t cp;
    if (len == 1)
      cp = b0 < 0x80 ? b0 : 0xFFFD;
    else {
      // The mask keeps the payload bits of the lead byte: 5, 4 or 3 bits for 2, 3 or 4 bytes.
      cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
      // Overlong forms and surrogates are malformed; they still count as read.
      if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
          (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
        cp = 0xFFFD;
        // A rejected 4-byte sequence becomes a single U+FFFD, so it takes one unit, not two.
        if (units == 2)
          units = 1;
      }
    }
    if (cp >= 0x10000) {
      // Example: U+1F600 minus 0x10000 is 0xF600, which gives D83D DE00.
      cp -= 0x10000;
      dst[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      dst[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      dst[n++] = static_cast<char16_t>(cp);
    }
    i += len;
  }
  dst[n] = 0;
  return n;
}

std::size_t RVDEBUG_Utf16ToUtf8(char* dst, std::size_t dstSize, const char16_t* text,
                                std::size_t capacity) {
  if (dst == nullptr || dstSize == 0)
    return 0;
  std::size_t n = 0;
  // Reading stops at a zero unit or after capacity units, whichever comes first. dstSize includes
  // the terminator.
  for (std::size_t i = 0; text != nullptr && i < capacity && text[i] != 0;) {
    if (text[i] < 0x80) {
      if (n + 1 > dstSize - 1)
        break;
      dst[n++] = static_cast<char>(text[i++]);
      continue;
    }
    char32_t cp = text[i++];
    // A high surrogate is joined only when a low one follows within capacity. A lone surrogate of
    // either kind becomes U+FFFD, three bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF && i < capacity && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
    else if (cp >= 0xD800 && cp <= 0xDFFF)
      cp = 0xFFFD;
    char enc[4];
    const std::size_t len = EncodeUtf8(cp, enc);
    // A character is written whole or not at all.
    if (n + len > dstSize - 1)
      break;
    std::memcpy(dst + n, enc, len);
    n += len;
  }
  dst[n] = 0;
  return n;
}
