// What a client sent, made safe for a log line: printable ASCII stays, every
// other byte and the backslash become \xHH, so no client can start a line of
// its own or drive a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace serviced {

// At most maxBytes of the text are shown; a longer text ends in "...".
std::string LogText(std::string_view text, std::size_t maxBytes = 200);

} // namespace serviced
