// Which format a file name selects.
#include "channels/database/CRVChannelParser.h"
#include "channels/database/CRVChannelParser_Json.h"
#include "channels/database/CRVChannelParser_Xml.h"

#include "support/text/Text.h"

#include <string_view>

CRVChannelParser* CreateParser(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  // Only an extension equal to ".json", as ExtensionOf returns it, selects the JSON parser; every
  // other name gets the XML parser. The caller owns the object made with new.
  if (CRVChannelParser::ExtensionOf(fileName) == ".json") return new CRVChannelParser_Json();
  return new CRVChannelParser_Xml();
}
