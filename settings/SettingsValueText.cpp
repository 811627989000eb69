/*
 * Turns one field of a settings record, found through its key-table row, into text and back for
 * the tools. RV_SettingsValueText formats the field by the row's type. RV_SettingsValueShown masks
 * secrets and the proxy password on top of that text. RV_SetSettingsValueText parses and checks
 * the whole text before it writes anything, so a rejected value leaves the record as it was. Rows
 * checked by Quantise are printed and parsed as unsigned.
 */
#include "settings/SettingsValueText.h"

#include "support/text/Text.h"

#include <charconv>
#include <cstring>

namespace {

constexpr const char* kHidden = "********";

// Rows checked by Quantise hold unsigned 32-bit values, so their text runs from 0 to 4294967295
// instead of the signed range.
bool IsUnsigned(const RVSettingsKey& row) { return row.rule.check == RVCheck::Quantise; }

// Strips only spaces and tabs, not other white space.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Drops one leading '+', which from_chars would reject, and then requires the whole trimmed text
// to be a number. For example, " +42 " gives 42, while "42x" and "" fail. For an unsigned T,
// from_chars rejects "-1".
template <typename T>
bool ParseNumber(std::string_view text, T& out) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// "user:password@host" -> "user:********@host".
std::string HideProxyPassword(const std::string& proxy) {
  // Masks the text between the first ':' and the first '@'. For example, "bob:pw@host" becomes
  // "bob:********@host". Text without '@' is returned unchanged, as are "user@host:8080" (colon
  // after '@') and "bob:@host" (empty password).
  const std::size_t at = proxy.find('@');
  if (at == std::string::npos) return proxy;
  const std::size_t colon = proxy.find(':');
  if (colon == std::string::npos || colon > at || colon + 1 == at) return proxy;
  return proxy.substr(0, colon + 1) + kHidden + proxy.substr(at);
}

} // namespace

// Texts are converted to UTF-8 from a buffer of Capacity() units. The same stored bits can print
// differently: -1 in a Quantise row prints as 4294967295.
std::string RV_SettingsValueText(const RV_SETTINGS& record, const RVSettingsKey& row) {
  const void* field = RV_KeyField(record, row);
  switch (row.type) {
    case RVKeyType::Text:
    case RVKeyType::Scrambled:
      return textutil::BufferToUtf8(static_cast<const char16_t*>(field), row.Capacity());
    case RVKeyType::Int:
    case RVKeyType::Bool: {
      std::int32_t value;
      std::memcpy(&value, field, sizeof(value));
      if (IsUnsigned(row)) return std::to_string(static_cast<std::uint32_t>(value));
      return std::to_string(value);
    }
    case RVKeyType::ByteBool:
      return std::to_string(*static_cast<const std::uint8_t*>(field));
    case RVKeyType::Rect: {
      RV_RECT rc;
      std::memcpy(&rc, field, sizeof(rc));
      // Gives the same "left,top,right,bottom" form that the Rect case of RV_SetSettingsValueText
      // parses back.
      return textutil::Format("%d,%d,%d,%d", rc.left, rc.top, rc.right, rc.bottom);
    }
  }
  // Reached only for a type value outside the enum.
  return {};
}

std::string RV_SettingsValueShown(const RV_SETTINGS& record, const RVSettingsKey& row) {
  std::string value = RV_SettingsValueText(record, row);
  // An empty secret stays empty, so a tool can still tell that the value is unset.
  if (row.Has(RV_KEY_SECRET)) return value.empty() ? value : kHidden;
  if (row.scrambleKey == RVScrambleKey::ProxyKey) return HideProxyPassword(value);
  return value;
}

bool RV_SetSettingsValueText(RV_SETTINGS& record, const RVSettingsKey& row, std::string_view text,
                             std::string& error) {
  void* field = RV_KeyField(record, row);
  switch (row.type) {
    case RVKeyType::Text:
    case RVKeyType::Scrambled: {
      std::u16string utf16;
      if (!textutil::Utf8ToUtf16Checked(text, utf16)) {
        error = "not valid UTF-8";
        return false;
      }
      // Carriage return, line feed and zero are refused. A zero would end the zero-terminated text
      // early when it is read back.
      if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
        error = "line breaks and zero characters cannot be stored";
        return false;
      }
      // One unit is kept for the terminator, so a 256-unit field takes at most 255 UTF-16 units. A
      // character outside the basic plane counts as two.
      if (utf16.size() >= row.Capacity()) {
        error = textutil::Format("too long (at most %zu characters)", row.Capacity() - 1);
        return false;
      }
      textutil::CopyBounded(static_cast<char16_t*>(field), row.Capacity(), std::u16string_view(utf16));
      return true;
    }
    case RVKeyType::Int: {
      std::int32_t value = 0;
      std::uint32_t unsignedValue = 0;
      // Unsigned rows parse only as unsigned, and the bits are stored as they are. For example,
      // "4294967295" is stored as the int32 value -1.
      if (IsUnsigned(row) && ParseNumber(text, unsignedValue)) {
        value = static_cast<std::int32_t>(unsignedValue);
      } else if (IsUnsigned(row) || !ParseNumber(text, value)) {
        error = IsUnsigned(row) ? "not a number from 0 to 4294967295" : "not a 32-bit number";
        return false;
      }
      std::memcpy(field, &value, sizeof(value));
      return true;
    }
    case RVKeyType::Bool:
    case RVKeyType::ByteBool: {
      const std::string_view t = Trim(text);
      // Only "0" and "1" are accepted after trimming; "true" and "2" are rejected.
      if (t != "0" && t != "1") {
        error = "not 0 or 1";
        return false;
      }
      if (row.type == RVKeyType::Bool) {
        const std::int32_t value = t == "1" ? 1 : 0;
        std::memcpy(field, &value, sizeof(value));
      } else {
        *static_cast<std::uint8_t*>(field) = t == "1" ? 1 : 0;
      }
      return true;
    }
    case RVKeyType::Rect: {
      // All four parts are parsed into locals first, so bad input leaves the field untouched. The
      // fourth part takes the rest of the text, which makes "1,2,3,4,5" fail on "4,5". For
      // example, "0,0,640,480" is stored as left 0, top 0, right 640, bottom 480.
      std::int32_t parts[4];
      std::string_view rest = text;
      for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? rest.find(',') : rest.size();
        if (comma == std::string_view::npos || !ParseNumber(rest.substr(0, comma), parts[i])) {
          error = "not four numbers left,top,right,bottom";
          return false;
        }
        rest = i < 3 ? rest.substr(comma + 1) : std::string_view();
      }
      const RV_RECT rc{parts[0], parts[1], parts[2], parts[3]};
      std::memcpy(field, &rc, sizeof(rc));
      return true;
    }
  }
  error = "unknown type";
  return false;
}
