#include "support/xml/CBlowFish.h"

#include "support/text/Text.h"

#include <cstdlib>

namespace {
// The key every program of the product family uses for OEM.xml; kept as the
// default of the RV_XML_DEFAULT_KEY setting so existing files stay readable.
constexpr const char* kBuiltInKey = "rUv0#OeM7";
} // namespace

std::string RV_XmlDefaultKey() {
  const char* fromEnv = std::getenv("RV_XML_DEFAULT_KEY");
  if (fromEnv != nullptr && *fromEnv != '\0') return fromEnv;
  return kBuiltInKey;
}

bool RV_IsDefaultXmlKey(std::string_view key) {
  return textutil::EqualsNoCase(key, RV_XmlDefaultKey());
}
