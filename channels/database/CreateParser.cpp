// Which format a file name selects.
#include "channels/database/CRVChannelParser.h"
#include "channels/database/CRVChannelParser_Json.h"

#include "support/text/Text.h"

#include <string_view>

namespace {

// XML FORMAT PENDING: until the XML parser is built, XML names get a parser
// whose every operation answers RVCH_E_NOT_SUPPORTED (-14). Replace this class
// with CRVChannelParser_Xml here and nowhere else.
class CRVChannelParser_XmlPending : public CRVChannelParser {
public:
  const char* GetDefaultExtension() const override { return ".xml"; }
};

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
  return new CRVChannelParser_XmlPending();
}
