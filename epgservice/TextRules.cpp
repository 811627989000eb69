/*
 * Validates and folds service texts with ICU. FoldCompatible applies NFKC case folding to UTF-16
 * and is the base of both keys: LoginKey keeps the folded text whole, while StationNameKey keeps
 * only its letters and digits. CheckFieldText measures capacity in UTF-16 code units, and
 * CharacterCount counts code points from UTF-8 bytes. IsPlausibleEmail splits an address at its
 * last '@' and checks the local part and each domain label with the helpers here.
 */
#include "epgservice/TextRules.h"

#include "epgservice/RedIviRe.h"
#include "support/text/Text.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace epgservice {
namespace {

std::u16string FoldCompatible(const std::u16string& text, bool& ok) {
  ok = false;
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* folding = unorm2_getNFKCCasefoldInstance(&status);
  if (U_FAILURE(status)) return {};
  // The first guess is three units per input unit plus 16. On overflow ICU returns the needed
  // length, so the buffer is resized to exactly that and the text is normalized again.
  std::u16string out(text.size() * 3 + 16, u'\0');
  int32_t length = unorm2_normalize(folding, text.data(), static_cast<int32_t>(text.size()),
                                    out.data(), static_cast<int32_t>(out.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    status = U_ZERO_ERROR;
    out.assign(static_cast<std::size_t>(length), u'\0');
    length = unorm2_normalize(folding, text.data(), static_cast<int32_t>(text.size()), out.data(),
                              length, &status);
  }
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(length));
  ok = true;
  return out;
}

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDomainLabel(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes at or above 0x80 pass, so the UTF-8 letters of internationalised names are accepted as
    // they are.
    if (!IsAsciiAlnum(c) && c != '-' && u < 0x80) return false;
  }
  return true;
}

bool IsLocalPart(std::string_view local) {
  if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.') return false;
  if (local.find("..") != std::string_view::npos) return false;
  for (char c : local) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80) continue;
    // Rejects controls, space and DEL; non-ASCII bytes were let through above.
    if (u <= 0x20 || u == 0x7F) return false;
    if (std::string_view("\"(),:;<>[\\]@").find(c) != std::string_view::npos) return false;
  }
  return true;
}

} // namespace

std::uint32_t CheckFieldText(std::string_view utf8) {
  std::u16string units;
  if (!textutil::Utf8ToUtf16Checked(utf8, units)) return RVEPG_ERR_TEXT_INVALID;
  if (units.find(u'\0') != std::u16string::npos) return RVEPG_ERR_TEXT_INVALID;
  // Units, not characters: a character outside the BMP takes two, so 128 such characters (256
  // units) are too long.
  if (units.size() > kMaxFieldUnits) return RVEPG_ERR_TEXT_TOO_LONG;
  return RVEPG_OK;
}

bool HasControlCharacters(std::string_view utf8) {
  const std::u16string units = textutil::Utf8ToUtf16(utf8);
  for (std::size_t i = 0; i < units.size();) {
    UChar32 c;
    U16_NEXT(units.data(), i, units.size(), c);
    // U+2028 and U+2029 break lines but are not control characters, so they are checked apart.
    if (u_iscntrl(c) || c == 0x2028 || c == 0x2029) return true;
  }
  return false;
}

std::size_t CharacterCount(std::string_view utf8) {
  std::size_t count = 0;
  for (char c : utf8) {
    // Counts every byte that is not a continuation byte (10xxxxxx): "Müller" has 7 bytes and gives
    // 6.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

std::string LoginKey(std::string_view login) {
  bool ok = false;
  const std::u16string folded = FoldCompatible(textutil::Utf8ToUtf16(login), ok);
  return ok ? textutil::Utf16ToUtf8(folded) : std::string();
}

std::string StationNameKey(std::string_view name) {
  bool ok = false;
  const std::u16string folded = FoldCompatible(textutil::Utf8ToUtf16(name), ok);
  if (!ok) return {};
  std::u16string kept;
  for (std::size_t i = 0; i < folded.size();) {
    UChar32 c;
    U16_NEXT(folded.data(), i, folded.size(), c);
    // Characters outside the BMP are written back as their surrogate pair, so the UTF-16 string
    // stays well formed.
    if (u_isalnum(c)) {
      if (U_IS_BMP(c)) {
        kept.push_back(static_cast<char16_t>(c));
      } else {
        kept.push_back(static_cast<char16_t>(U16_LEAD(c)));
        kept.push_back(static_cast<char16_t>(U16_TRAIL(c)));
      }
    }
  }
  return textutil::Utf16ToUtf8(kept);
}

bool IsPlausibleEmail(std::string_view email) {
  if (email.size() > 254 || !textutil::IsValidUtf8(email)) return false;
  // Because the local part may not hold '@', an address with two of them fails.
  const std::size_t at = email.rfind('@');
  if (at == std::string_view::npos) return false;
  if (!IsLocalPart(email.substr(0, at))) return false;
  std::string_view domain = email.substr(at + 1);
  if (domain.find('.') == std::string_view::npos) return false;
  std::string_view last;
  while (true) {
    const std::size_t dot = domain.find('.');
    const std::string_view label = domain.substr(0, dot);
    if (!IsDomainLabel(label)) return false;
    last = label;
    if (dot == std::string_view::npos) break;
    domain.remove_prefix(dot + 1);
  }
  // A top-level label of digits only is an address, not a mail domain.
  for (char c : last) {
    if (c < '0' || c > '9') return true;
  }
  return false;
}

} // namespace epgservice
