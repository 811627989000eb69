// Which format a file name selects.
#include "channels/database/CRVChannelParser.h"
#include "channels/database/CRVChannelParser_Json.h"
#include "channels/database/CRVChannelParser_Xml.h"

#include "support/text/Text.h"

#include <string_view>

namespace {

bool HasJsonExtension(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
  return textutil::EqualsNoCase(name.substr(dot), ".json");
}

} // namespace

CRVChannelParser* CreateParser(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  if (HasJsonExtension(fileName)) return new CRVChannelParser_Json();
  return new CRVChannelParser_Xml();
}
