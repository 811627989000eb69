// Rules for the texts the service accepts: field capacity, characters, the
// folded forms that make logins and station names compare without case, and the
// plausible form of an e-mail address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace epgservice {

// A text field holds at most 255 UTF-16 code units (256 characters with the zero).
constexpr std::size_t kMaxFieldUnits = 255;
constexpr std::size_t kMinPasswordCharacters = 6;

// RVEPG_OK, RVEPG_ERR_TEXT_INVALID (not UTF-8 or holds a zero) or RVEPG_ERR_TEXT_TOO_LONG.
std::uint32_t CheckFieldText(std::string_view utf8);
bool HasControlCharacters(std::string_view utf8);
std::size_t CharacterCount(std::string_view utf8);
// Unicode compatibility case folding (NFKC_Casefold): "Müller", "MÜLLER" and
// "müller" give one key. "" when the text cannot be folded.
std::string LoginKey(std::string_view login);
// The folded form with only letters and digits kept: "ZDF neo" = "zdf_neo".
std::string StationNameKey(std::string_view name);
bool IsPlausibleEmail(std::string_view email);

} // namespace epgservice
