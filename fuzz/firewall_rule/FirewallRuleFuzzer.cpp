// Rule files come from a folder other programs write; the parser must take anything.
#include "platform/firewall/Firewall.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::firewall::AuthorizedApp app;
  if (platform::firewall::ParseAuthorizedApp(text, app)) {
    // What we accept we must be able to write back and read again unchanged.
    app.ruleName = platform::firewall::RuleNameFor(app.friendlyName, app.imagePath);
    platform::firewall::AuthorizedApp again;
    if (!platform::firewall::ParseAuthorizedApp(platform::firewall::AuthorizedAppToJson(app, 0), again) ||
        again.imagePath != app.imagePath || again.friendlyName != app.friendlyName || again.enabled != app.enabled)
      std::abort();
  }
  return 0;
}
