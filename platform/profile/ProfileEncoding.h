// The byte encodings of INI files (internal).
#pragma once

#include <string>
#include <string_view>

namespace platform::profile {

enum class Encoding { Utf16Le, Utf8Bom, Utf8, Cp1252 };

// Decodes file bytes into UTF-8 and names the encoding they were in. Empty
// input counts as a new file (UTF-16LE).
std::string Decode(std::string_view bytes, Encoding& encoding);
std::string Encode(std::string_view utf8, Encoding encoding);

} // namespace platform::profile
