// Selection, node creation and typed attribute access of CRVXml.
#include "support/xml/CRVXml.h"

#include "support/text/Text.h"
#include "support/trace/RVTrace.h"
#include "support/xml/XPathNamespaces.h"
#include "support/xml/XmlParse.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kQueryCapacity = 512;     // 511 characters
constexpr std::size_t kNameCapacity = 256;      // 255 characters
constexpr std::size_t kValueCapacity = 256;     // 255 characters
constexpr std::size_t kNumberCapacity = 128;

// A UTF-8 text never has more UTF-16 units than bytes, so short texts need no cut.
std::string Cut(std::string_view text, std::size_t capacity) {
  return text.size() < capacity ? std::string(text) : textutil::TruncateToCapacity(text, capacity);
}

bool HasBlank(const char* name) { return std::strchr(name, ' ') != nullptr; }

// Names that may be written: no blank, and a well-formed XML name.
bool CheckNameForWrite(const char* op, const char* name) {
  if (name == nullptr || HasBlank(name)) return false;
  if (!rvxml::IsValidXmlName(name)) {
    TracePrint(2, RVDEBUG_CTX_ALL, "CRVXml::%s() invalid name '%s' - FAILED\n", op, name);
    return false;
  }
  return true;
}

bool SetAttributeText(const RVXmlNode& element, const char* name, const char* text) {
  pugi::xml_node node = element.Get();
  if (node.type() != pugi::node_element) return false;
  pugi::xml_attribute attribute = node.attribute(name);
  if (!attribute) attribute = node.append_attribute(name);
  return attribute && attribute.set_value(text);
}

// "0x%x" first, then "%d", as the C runtime reads them (values wrap to 32 bits).
bool ParseInt32HexOrDecimal(const std::string& text, std::int32_t& value) {
  const char* s = text.c_str();
  char* end = nullptr;
  if (text.starts_with("0x")) {
    errno = 0;
    const unsigned long long hex = std::strtoull(s + 2, &end, 16);
    if (end != s + 2) {
      value = static_cast<std::int32_t>(static_cast<std::uint32_t>(hex));
      return true;
    }
  }
  const long long dec = std::strtoll(s, &end, 10);
  if (end == s) return false;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(dec));
  return true;
}

bool ParseInt32Decimal(const std::string& text, std::int32_t& value) {
  char* end = nullptr;
  const long long dec = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return false;
  value = static_cast<std::int32_t>(static_cast<std::uint32_t>(dec));
  return true;
}

// A query made only of element names joined by "/" ("main/company_long").
bool IsPlainChildPath(std::string_view query) {
  if (query.empty() || query.front() == '/' || query.back() == '/') return false;
  std::size_t stepStart = 0;
  for (std::size_t i = 0; i <= query.size(); ++i) {
    if (i == query.size() || query[i] == '/') {
      const std::string_view step = query.substr(stepStart, i - stepStart);
      if (step.find(':') != std::string_view::npos || !rvxml::IsValidXmlName(step)) return false;
      stepStart = i + 1;
    }
  }
  return true;
}

// The first match of a plain child path in document order, as the XPath
// engine would find it, without compiling a query.
pugi::xml_node FindChildPath(pugi::xml_node from, std::string_view path) {
  const std::size_t slash = path.find('/');
  const std::string_view step = path.substr(0, slash);
  for (pugi::xml_node child = from.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const char* name = child.name();
    if (std::strncmp(name, step.data(), step.size()) != 0 || name[step.size()] != '\0') continue;
    if (slash == std::string_view::npos) return child;
    if (pugi::xml_node found = FindChildPath(child, path.substr(slash + 1))) return found;
  }
  return {};
}

} // namespace

RVXmlNode CRVXml::SelectSingleNode(const RVXmlDocument& doc, const char* xpath) {
  return SelectSingleNode(doc.Node(), xpath);
}

RVXmlNode CRVXml::SelectSingleNode(const RVXmlNode& node, const char* xpath) {
  if (!node || xpath == nullptr) return {};
  try {
    std::string query = xpath;
    std::erase(query, '"');
    query = Cut(query, kQueryCapacity);
    // Most lookups are plain child paths; walking them is far cheaper than
    // compiling a query each time.
    if (IsPlainChildPath(query)) return node.Wrap(FindChildPath(node.Get(), query));
    query = rvxml::RewritePrefixedQuery(query, node.Data()->selectionNamespaces);
    const pugi::xpath_node found = node.Get().select_node(query.c_str());
    return node.Wrap(found.node());  // an attribute result has no node: none
  } catch (const pugi::xpath_exception&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
}

RVXmlNode CRVXml::GetChildNode(const RVXmlNode& node, const char* name) {
  if (!node || name == nullptr || HasBlank(name)) return {};
  return SelectSingleNode(node, name);
}

RVXmlNode CRVXml::AddChildNode(const RVXmlNode& parent, const RVXmlDocument& doc,
                               const char* name) {
  if (!parent || !doc || name == nullptr) return {};
  try {
    const std::string cut = Cut(name, kNameCapacity);
    if (!rvxml::IsValidXmlName(cut)) {
      TracePrint(2, RVDEBUG_CTX_ALL, "CRVXml::AddChildNode() invalid name '%s' - FAILED\n",
                 cut.c_str());
      return {};
    }
    pugi::xml_node p = parent.Get();
    // A document has exactly one root element.
    const auto isElement = [](pugi::xml_node c) { return c.type() == pugi::node_element; };
    if (p.type() == pugi::node_document && p.find_child(isElement)) return {};
    return parent.Wrap(p.append_child(cut.c_str()));
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool CRVXml::AddTextNode(const RVXmlNode& parent, const RVXmlDocument& doc, const char* text) {
  if (!parent || !doc || text == nullptr) return false;
  try {
    std::string clean;
    if (rvxml::SanitizeXmlText(text, true, clean)) {
      TracePrint(3, RVDEBUG_CTX_ALL, "CRVXml::AddTextNode() replaced invalid characters\n");
    }
    pugi::xml_node p = parent.Get();
    if (p.type() == pugi::node_document &&
        clean.find_first_not_of(" \t\r\n") != std::string::npos) {
      return false;  // only whitespace may stand outside the root element
    }
    pugi::xml_node added = p.append_child(pugi::node_pcdata);
    return added && added.set_value(clean.c_str());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CRVXml::AddIndentOnce(const RVXmlNode& parent, const RVXmlDocument& doc, int* flag) {
  if (flag == nullptr || *flag == 1) return false;
  *flag = 1;
  return AddTextNode(parent, doc, "\n\t\t");
}

bool CRVXml::GetPropString(const RVXmlNode& element, const char* name, std::string& value,
                           std::size_t capacity, const char* defaultValue) {
  if (!element || name == nullptr || capacity == 0 || HasBlank(name)) return false;
  const pugi::xml_attribute attribute = element.Get().attribute(name);
  if (!attribute) return false;
  try {
    std::string text = Cut(attribute.value(), capacity);
    if (text.empty()) {
      if (defaultValue == nullptr) return false;
      text = Cut(defaultValue, capacity);
    }
    value = std::move(text);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CRVXml::GetPropString(const RVXmlNode& element, const char* name, char16_t* buffer,
                           std::size_t capacity, const char16_t* defaultValue) {
  if (!element || name == nullptr || buffer == nullptr || capacity == 0 || HasBlank(name)) {
    return false;
  }
  const pugi::xml_attribute attribute = element.Get().attribute(name);
  if (!attribute) return false;
  try {
    if (textutil::CopyBounded(buffer, capacity, std::string_view(attribute.value())) > 0) return true;
    if (defaultValue == nullptr) return false;
    textutil::CopyBounded(buffer, capacity, std::u16string_view(defaultValue));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::int32_t CRVXml::GetPropInt(const RVXmlNode& element, const char* name) {
  std::string text;
  if (!GetPropString(element, name, text, kNumberCapacity, nullptr)) return -1;
  return TextToInt(text.c_str());
}

std::int32_t CRVXml::TextToInt(const char* text) {
  std::int32_t value = -1;
  if (text == nullptr || *text == '\0') return -1;
  return ParseInt32HexOrDecimal(Cut(text, kNumberCapacity), value) ? value : -1;
}

bool CRVXml::TextToIntDecimal(const char* text, std::int32_t* value) {
  if (text == nullptr || *text == '\0' || value == nullptr) return false;
  return ParseInt32Decimal(text, *value);
}

bool CRVXml::TextToUInt64(const char* text, std::uint64_t* value) {
  if (text == nullptr || *text == '\0' || value == nullptr) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long parsed = std::strtoull(text, &end, 10);
  if (end == text || errno == ERANGE) return false;
  *value = static_cast<std::uint64_t>(parsed);
  return true;
}

std::int32_t CRVXml::GetPropInt(const RVXmlNode& element, const char* name,
                                std::int32_t defaultValue) {
  const std::int32_t value = GetPropInt(element, name);
  return value == -1 ? defaultValue : value;
}

bool CRVXml::GetPropInt(const RVXmlNode& element, const char* name, std::int32_t* value) {
  std::string text;
  if (value == nullptr || !GetPropString(element, name, text, kNumberCapacity, nullptr)) {
    return false;
  }
  return ParseInt32Decimal(text, *value);
}

std::int64_t CRVXml::GetPropInt64(const RVXmlNode& element, const char* name) {
  std::string text;
  if (!GetPropString(element, name, text, kNumberCapacity, nullptr)) return -1;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  return end == text.c_str() ? -1 : static_cast<std::int64_t>(value);
}

std::int64_t CRVXml::GetPropInt64(const RVXmlNode& element, const char* name,
                                  std::int64_t defaultValue) {
  const std::int64_t value = GetPropInt64(element, name);
  return value == -1 ? defaultValue : value;
}

bool CRVXml::SetPropString(const RVXmlNode& element, const char* name, const char* value,
                           const char* defaultValue) {
  if (!element || value == nullptr || !CheckNameForWrite("SetPropString", name)) return false;
  try {
    const std::string text = (defaultValue != nullptr && std::strcmp(value, defaultValue) == 0)
                                 ? std::string()
                                 : Cut(value, kValueCapacity);
    std::string clean;
    if (rvxml::SanitizeXmlText(text, false, clean)) {
      TracePrint(3, RVDEBUG_CTX_ALL,
                 "CRVXml::SetPropString() replaced invalid characters for %s = %s\n", name,
                 text.c_str());
    }
    return SetAttributeText(element, name, clean.c_str());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CRVXml::SetPropInt(const RVXmlNode& element, const char* name, std::int32_t value) {
  if (!element || !CheckNameForWrite("SetPropInt", name)) return false;
  char text[12];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return SetAttributeText(element, name, text);
}

namespace {

bool AppendAttributeText(const RVXmlNode& element, const char* name, const char* text) {
  pugi::xml_node node = element.Get();
  if (node.type() != pugi::node_element || name == nullptr || HasBlank(name)) return false;
  pugi::xml_attribute attribute = node.append_attribute(name);
  return attribute && attribute.set_value(text);
}

} // namespace

bool CRVXml::AppendPropString(const RVXmlNode& element, const char* name, const char* value) {
  if (!element || value == nullptr) return false;
  // Plain short ASCII needs neither a cut nor cleaning: most names are.
  const char* c = value;
  while (*c >= 0x20 && *c < 0x7F) ++c;
  if (*c == '\0' && c - value < static_cast<std::ptrdiff_t>(kValueCapacity)) {
    return AppendAttributeText(element, name, value);
  }
  try {
    const std::string text = Cut(value, kValueCapacity);
    std::string clean;
    if (rvxml::SanitizeXmlText(text, false, clean)) {
      TracePrint(3, RVDEBUG_CTX_ALL,
                 "CRVXml::SetPropString() replaced invalid characters for %s = %s\n", name,
                 text.c_str());
      return AppendAttributeText(element, name, clean.c_str());
    }
    return AppendAttributeText(element, name, text.c_str());
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CRVXml::AppendPropInt(const RVXmlNode& element, const char* name, std::int32_t value) {
  if (!element) return false;
  char text[12];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return AppendAttributeText(element, name, text);
}

bool CRVXml::AppendPropUInt64(const RVXmlNode& element, const char* name, std::uint64_t value) {
  if (!element) return false;
  char text[21];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return AppendAttributeText(element, name, text);
}

bool CRVXml::SetPropUInt64(const RVXmlNode& element, const char* name, std::uint64_t value) {
  if (!element || !CheckNameForWrite("SetPropUInt64", name)) return false;
  char text[21];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
  return SetAttributeText(element, name, text);
}
