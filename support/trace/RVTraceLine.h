// Fixed-size text buffers for the print path, which must not touch the heap: a
// UTF-8 line whose capacity is counted in UTF-16 code units like the shared
// block's texts, and bounded conversions to and from the block's char16_t fields.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string_view>

class RVDEBUG_LineBuffer {
public:
  // Holds at most `maxUnits` UTF-16 code units (the "characters" of a buffer of
  // maxUnits + 1 with its terminator).
  explicit RVDEBUG_LineBuffer(std::size_t maxUnits) : m_nMaxUnits(maxUnits) { m_data[0] = 0; }

  // Appends up to the capacity; a character that does not fit ends the line, so
  // the cut is silent and never splits a character.
  void Append(std::string_view utf8);
  void AppendUtf16(const char16_t* text, std::size_t capacity);
  void AppendFormatV(const char* format, va_list args);
  void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Makes the line end with exactly the line feed it has or one added; when the
  // line is full the last character gives way to it.
  void EnsureFinalLineFeed();

  const char* Data() const { return m_data; }
  std::size_t Bytes() const { return m_nBytes; }
  std::size_t Units() const { return m_nUnits; }
  std::string_view View() const { return {m_data, m_nBytes}; }

private:
  static constexpr std::size_t kMaxBytes = 512 * 3 + 4;
  char m_data[kMaxBytes + 1];
  std::size_t m_nBytes = 0;
  std::size_t m_nUnits = 0;
  std::size_t m_nMaxUnits;
  bool m_bCut = false;
};

// Zero-terminated UTF-16 of at most capacity-1 units from UTF-8, cut at a
// character boundary. Returns the units stored.
std::size_t RVDEBUG_Utf8ToUtf16(char16_t* dst, std::size_t capacity, std::string_view utf8);
// Zero-terminated UTF-8 of the zero-terminated (or capacity-long) UTF-16 text;
// dst needs 3 bytes per unit plus one.
std::size_t RVDEBUG_Utf16ToUtf8(char* dst, std::size_t dstSize, const char16_t* text,
                                std::size_t capacity);
