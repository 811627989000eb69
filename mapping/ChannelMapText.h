// Number and text rules shared by the channel map's source files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace channelmap {

// Like the C library's decimal scan: blanks, a sign, digits; false without digits.
bool ParseDecimal(std::string_view text, std::int64_t& value);

} // namespace channelmap
