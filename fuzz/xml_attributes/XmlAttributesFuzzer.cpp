// Attribute reading and writing with any document and any value. Input: a
// document, then "\n--\n", then a value, then "\n--\n", then an XPath query.
#include "support/xml/CRVXml.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

std::string_view Next(std::string_view& rest) {
  const std::size_t cut = rest.find("\n--\n");
  const std::string_view part = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 4);
  return part;
}

void ReadEveryAttribute(const RVXmlNode& element) {
  for (const pugi::xml_attribute a : element.Get().attributes()) {
    std::string s;
    char16_t small[4];
    char16_t large[300];
    CRVXml::GetPropString(element, a.name(), s, 3, "d");
    CRVXml::GetPropString(element, a.name(), small, 4, u"dflt");
    CRVXml::GetPropString(element, a.name(), large, 300, nullptr);
    std::int32_t v = 0;
    CRVXml::GetPropInt(element, a.name());
    CRVXml::GetPropInt(element, a.name(), 7);
    CRVXml::GetPropInt(element, a.name(), &v);
    CRVXml::GetPropInt64(element, a.name(), 7);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view text = Next(rest);
  const std::string value(Next(rest));
  const std::string query(Next(rest));

  RVXmlDocument doc = CRVXml::LoadXmlText(text);
  if (!doc) doc = CRVXml::LoadXmlText("<r a=\"1\" b=\"0x1F\"><c/></r>");
  if (!doc) std::abort();
  const RVXmlNode root = doc.DocumentElement();
  for (pugi::xml_node n : root.Get().children()) {
    if (n.type() == pugi::node_element) ReadEveryAttribute(root.Wrap(n));
  }
  ReadEveryAttribute(root);
  CRVXml::SelectSingleNode(doc, query.c_str());
  CRVXml::GetChildNode(root, query.c_str());

  // Any value, stored under a valid name, must survive a save and read back as
  // stored (after the wrapper's replacements).
  if (CRVXml::SetPropString(root, "fuzz", value.c_str(), "default")) {
    const std::string stored = root.Get().attribute("fuzz").value();
    CRVXml::AddTextNode(root, doc, value.c_str());
    std::string saved;
    if (!CRVXml::GetXmlText(doc, saved)) std::abort();
    const RVXmlDocument again = CRVXml::LoadXmlText(saved);
    if (!again) std::abort();
    if (stored != again.DocumentElement().Get().attribute("fuzz").value()) std::abort();
  }
  // A name the wrapper accepts must make a document that reads again.
  if (const RVXmlNode child = CRVXml::AddChildNode(root, doc, value.c_str())) {
    std::string saved;
    if (!CRVXml::GetXmlText(doc, saved) || !CRVXml::LoadXmlText(saved)) std::abort();
  }
  return 0;
}
