/*
 * Copies printable ASCII other than the backslash and writes every other byte as \xHH, so a
 * newline becomes \x0A; the limit cuts the input before escaping, so the output may be longer than
 * maxBytes.
 */
#include "server/LogText.h"

namespace serviced {

std::string LogText(std::string_view text, std::size_t maxBytes) {
  static const char kHex[] = "0123456789ABCDEF";
  const bool cut = text.size() > maxBytes;
  if (cut) text = text.substr(0, maxBytes);
  std::string out;
  out.reserve(text.size() + 3);
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out.push_back(c);
    } else {
      out += "\\x";
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  if (cut) out += "...";
  return out;
}

} // namespace serviced
