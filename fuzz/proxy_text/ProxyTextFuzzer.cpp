// Any text as a proxy setting and as the desktop's proxy value: parsed without
// failing, and what the parser accepts formats back to text it accepts again
// with the same address and port.
#include "settings/ProxyAndFolders.h"
#include "settings/ProxyServerValue.h"
#include "support/text/Text.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  RV_SYSTEM_PROXY proxy;
  ParseProxyServerValue(text, &proxy);
  if (proxy.bFound != 0 && proxy.bFound != 1) std::abort();

  const std::u16string wide = textutil::Utf8ToUtf16(text);
  std::uint32_t address = 0;
  std::int32_t port = 0;
  char16_t user[16], password[16];
  if (RV_StringToProxy(wide.c_str(), &address, &port, user, 16, password, 16)) {
    char16_t formatted[256];
    if (!RV_ProxyToString(address, port, user, password, formatted, 256)) std::abort();
    std::uint32_t address2 = 0;
    std::int32_t port2 = 0;
    char16_t user2[16], password2[16];
    const std::u16string_view f(formatted);
    // A user or password holding ":" or "@" is not written back unambiguously.
    const bool plainCredentials =
        std::u16string_view(user).find_first_of(u":@") == std::u16string_view::npos &&
        std::u16string_view(password).find(u'@') == std::u16string_view::npos;
    if (plainCredentials && f.size() < 255) {
      if (!RV_StringToProxy(formatted, &address2, &port2, user2, 16, password2, 16)) std::abort();
      if (address2 != address || port2 != port) std::abort();
    }
  }
  return 0;
}
