/*
 * Converts INI file bytes to and from UTF-8. The encoding is chosen by a UTF-16LE or UTF-8 byte
 * order mark, then by UTF-8 validity, with Windows-1252 as the last resort. Encode writes text
 * back in the encoding that Decode reported.
 */
#include "platform/profile/ProfileEncoding.h"

#include "support/text/Text.h"

namespace platform::profile {

std::string Decode(std::string_view bytes, Encoding& encoding) {
  if (bytes.empty()) {
    encoding = Encoding::Utf16Le;
    return {};
  }
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
    encoding = Encoding::Utf16Le;
    bytes.remove_prefix(2);
    // Each pair of bytes after the mark is one little-endian code unit, and size / 2 rounds down,
    // so an odd last byte is dropped: 5 bytes give 2 units.
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
      wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return textutil::Utf16ToUtf8(wide);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    encoding = Encoding::Utf8Bom;
    return std::string(bytes.substr(3));
  }
  // Without a mark, valid UTF-8 is kept as it is; only invalid bytes fall through to Windows-1252.
  if (textutil::IsValidUtf8(bytes)) {
    encoding = Encoding::Utf8;
    return std::string(bytes);
  }
  encoding = Encoding::Cp1252;
  return textutil::Cp1252ToUtf8(bytes);
}

std::string Encode(std::string_view utf8, Encoding encoding) {
  switch (encoding) {
    case Encoding::Utf16Le: return textutil::Utf8ToUtf16LeFile(utf8);
    case Encoding::Utf8Bom: return "\xEF\xBB\xBF" + std::string(utf8);
    case Encoding::Utf8: return std::string(utf8);
    case Encoding::Cp1252: return textutil::Utf8ToCp1252(utf8);
  }
  return std::string(utf8);
}

} // namespace platform::profile
