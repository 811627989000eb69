// Reading the attributes of the XML channel files: names found in a table
// written in file order, and numbers read as the wrapper's getters read them.
// Nearly every value is a few plain digits: those are read here in line;
// anything else (signs, hex, spaces, long or odd text) goes to the getters.
#pragma once

#include "support/xml/CRVXml.h"

#include <cstdint>

namespace xmlattributes {

// Attribute and element names are short: comparing them in line beats a call per name.
inline bool SameName(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

// Finds attribute names in a table written in file order: a file written by us
// meets them in that order, so the next expected name is tried first.
class AttributeNames {
public:
  template <std::size_t N>
  explicit AttributeNames(const char* const (&names)[N]) : m_names(names), m_count(N) {}

  int Find(const char* name) {
    if (m_next < m_count && SameName(m_names[m_next], name)) return static_cast<int>(m_next++);
    for (std::size_t i = 0; i < m_count; ++i) {
      if (SameName(m_names[i], name)) {
        m_next = i + 1;
        return static_cast<int>(i);
      }
    }
    return -1;
  }

private:
  const char* const* m_names;
  std::size_t m_count;
  std::size_t m_next = 0;
};

// Plain digits, at most maxDigits of them, behind an optional '-' when allowed;
// false for anything else.
inline bool PlainDigits(const char* v, bool allowMinus, std::size_t maxDigits, bool& negative,
                        std::uint64_t& value) {
  negative = allowMinus && *v == '-';
  const char* p = negative ? v + 1 : v;
  std::uint64_t n = 0;
  std::size_t digits = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digits) n = n * 10 + static_cast<std::uint64_t>(*p - '0');
  if (*p != '\0' || digits == 0 || digits > maxDigits) return false;
  value = n;
  return true;
}

// 32 bits, wrapping as the getters do: 9 digits always fit.
inline std::int32_t Wrapped(bool negative, std::uint64_t n) {
  const std::int64_t signedValue = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(signedValue));
}

// "0x" hex or decimal; -1 for empty or unreadable text.
inline std::int32_t IntOrHex(const char* v) {
  bool negative = false;
  std::uint64_t n = 0;
  return PlainDigits(v, true, 9, negative, n) ? Wrapped(negative, n) : CRVXml::TextToInt(v);
}

// Decimal; otherwise for empty or unreadable text.
inline std::int32_t Decimal(const char* v, std::int32_t otherwise = 0) {
  bool negative = false;
  std::uint64_t n = 0;
  if (PlainDigits(v, true, 9, negative, n)) return Wrapped(negative, n);
  std::int32_t value = otherwise;
  return CRVXml::TextToIntDecimal(v, &value) ? value : otherwise;
}

inline std::uint64_t Unsigned64(const char* v, std::uint64_t otherwise) {
  bool negative = false;
  std::uint64_t n = 0;
  if (PlainDigits(v, false, 19, negative, n)) return n;
  std::uint64_t value = otherwise;
  return CRVXml::TextToUInt64(v, &value) ? value : otherwise;
}

} // namespace xmlattributes
