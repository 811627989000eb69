// Any bytes: every line is either a service or an error with its line number.
#include "channels/import/ChannelsConf.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto result = channels::import::ReadChannelsConf(text);
  int lines = 1;
  for (char c : text) lines += c == '\n';
  for (const auto& service : result.services) {
    if (service.line < 1 || service.line > lines || service.name.empty() || service.sid == 0) std::abort();
    if (service.frequencyKHz <= 0) std::abort();
  }
  for (const auto& error : result.errors)
    if (error.line < 1 || error.line > lines || error.text.empty()) std::abort();
  return 0;
}
