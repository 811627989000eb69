/*
 * Parses the service's XML data documents with pugixml into station rows, targets and channel
 * guide definitions, and writes station rows back out as a channel guide document. Each reader
 * clears its output and report, parses the whole text with Load and walks the matching elements
 * with ForEachElement. For each element it either keeps a row or records the reason through Skip.
 * A missing number attribute reads as 0 and a missing text as "", which WriteChannelGuide relies
 * on when it leaves such attributes out.
 */
#include "epgservice/ServiceDataReader.h"

#include "epgservice/TextRules.h"
#include "support/text/Text.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

namespace epgservice {
namespace {

bool Load(std::string_view xml, pugi::xml_document& doc, ReadReport& report) {
  // encoding_auto lets pugixml detect the encoding. On failure the parser's description and byte
  // offset go into report.error.
  const pugi::xml_parse_result result =
      doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    report.error = textutil::Format("not an XML document: %s at offset %lld", result.description(),
                                    static_cast<long long>(result.offset));
    return false;
  }
  return true;
}

// Elements of that name anywhere below the document, in document order,
// without recursion (documents may nest deeply).
template <typename Visit>
void ForEachElement(const pugi::xml_document& doc, const char* name, Visit visit) {
  // This is a pre-order walk: it steps down to the first child when there is one, and otherwise
  // climbs until an ancestor has a next sibling. The document node has no sibling and no parent,
  // so climbing past the top ends the loop.
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (node.type() == pugi::node_element && std::string_view(node.name()) == name) visit(node);
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
}

void Skip(ReadReport& report, const std::string& why) {
  // Because of the post-increment, only the first skipped row's reason is kept.
  if (report.skipped++ == 0) report.firstSkipped = why;
}

// Decimal, 0 when the attribute is missing. False for anything else than digits
// or a value above max.
bool ReadNumber(const pugi::xml_node& node, const char* name, long long min, long long max,
                long long& value) {
  const pugi::xml_attribute attribute = node.attribute(name);
  value = 0;
  if (!attribute) return true;
  const std::string_view text = attribute.value();
  const char* end = text.data() + text.size();
  // The whole text must be the number, so "12x" leaves ptr before end and " 12" fails at once. A
  // leading minus is parsed and left to the range check, so "-1" passes only where min is -1.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && value >= min && value <= max;
}

std::string ReadText(const pugi::xml_node& node, const char* name) {
  // A missing attribute gives "". The text is cut to a capacity of kMaxFieldUnits + 1.
  return textutil::TruncateToCapacity(node.attribute(name).value(), kMaxFieldUnits + 1);
}

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > kMaxFieldUnits) return false;
  for (char c : host) {
    // Only lower-case letters, digits, dots and hyphens are allowed, so a target such as "Ab.c" is
    // skipped because of its capital letter.
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  }
  return host.front() != '.' && host.back() != '.' && host.front() != '-';
}

bool IsCountryCode(std::string_view code) {
  return code.size() == 2 && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
}

} // namespace

bool ReadBroadcasterTable(std::string_view xml, std::vector<StationRow>& rows, ReadReport& report) {
  rows.clear();
  report = ReadReport();
  pugi::xml_document doc;
  if (!Load(xml, doc, report)) return false;
  ForEachElement(doc, "broadcaster", [&](const pugi::xml_node& node) {
    long long lumoId = 0;
    // The range starts at -1 so that a row with lumoID -1 is dropped quietly below instead of
    // being skipped as bad.
    if (!ReadNumber(node, "lumoID", -1, 65535, lumoId)) {
      Skip(report, textutil::Format("broadcaster id=\"%s\": bad lumoID", node.attribute("id").value()));
      return;
    }
    // A missing lumoID, 0 and -1 all return here without Skip, so these rows are not counted.
    if (lumoId <= 0) return;
    static constexpr const char* kNumbers[] = {"id", "cni1", "cni2", "cni3", "cni4",
                                               "originalNetworkID", "serviceID", "transponderID"};
    // values[k] holds kNumbers[k], and the assignments below depend on this order: index 1 is
    // cni1, which goes to vpsCni.
    long long values[std::size(kNumbers)];
    for (std::size_t k = 0; k < std::size(kNumbers); ++k) {
      // One bad number drops the whole row. The trace names the row by its id attribute and names
      // the bad field.
      if (!ReadNumber(node, kNumbers[k], 0, 65535, values[k])) {
        Skip(report, textutil::Format("broadcaster id=\"%s\": bad %s", node.attribute("id").value(),
                                      kNumbers[k]));
        return;
      }
    }
    StationRow row;
    // Every value has passed a 0..65535 check, and lumoId is 1..65535 here, so the 16-bit casts
    // keep each value whole.
    row.lumoId = static_cast<std::uint16_t>(lumoId);
    row.id = static_cast<std::uint16_t>(values[0]);
    row.vpsCni = static_cast<std::uint16_t>(values[1]);
    row.wst830Fmt1 = static_cast<std::uint16_t>(values[2]);
    row.wst830Fmt2 = static_cast<std::uint16_t>(values[3]);
    row.wstX26 = static_cast<std::uint16_t>(values[4]);
    row.onid = static_cast<std::uint16_t>(values[5]);
    row.sid = static_cast<std::uint16_t>(values[6]);
    row.tsid = static_cast<std::uint16_t>(values[7]);
    row.name = ReadText(node, "name");
    row.nameShort = ReadText(node, "nameShort");
    row.country = ReadText(node, "country");
    row.satName = ReadText(node, "satName");
    row.satProvider = ReadText(node, "satProvider");
    rows.push_back(std::move(row));
  });
  return true;
}

bool ReadTargets(std::string_view xml, std::vector<Target>& targets, ReadReport& report) {
  targets.clear();
  report = ReadReport();
  pugi::xml_document doc;
  if (!Load(xml, doc, report)) return false;
  ForEachElement(doc, "target", [&](const pugi::xml_node& node) {
    Target target{node.attribute("homeWebsite").value(), node.attribute("country").value()};
    if (!IsCountryCode(target.country) || !IsHostName(target.homeWebsite)) {
      Skip(report, textutil::Format("target \"%s\" \"%s\": not a country and host name",
                                    target.country.c_str(), target.homeWebsite.c_str()));
      return;
    }
    // Only lower-case host names pass the check above, so this exact compare also catches names
    // that differ only in case.
    for (const Target& known : targets) {
      if (known.homeWebsite == target.homeWebsite) {
        Skip(report, "target \"" + target.homeWebsite + "\" twice");
        return;
      }
    }
    targets.push_back(std::move(target));
  });
  return true;
}

bool ReadChannelGuideDefinitions(std::string_view xml, std::vector<ChannelGuideDefinition>& guides,
                                 ReadReport& report) {
  guides.clear();
  report = ReadReport();
  pugi::xml_document doc;
  if (!Load(xml, doc, report)) return false;
  ForEachElement(doc, "channelguide", [&](const pugi::xml_node& node) {
    ChannelGuideDefinition guide;
    guide.country = node.attribute("country").value();
    // The value is split on white space: "DE  AT\tCH" gives DE, AT and CH.
    std::istringstream words(node.attribute("countries").value());
    for (std::string word; words >> word;) guide.stationCountries.push_back(word);
    // A guide without a valid country or without station countries is skipped. Duplicate countries
    // are kept, and ChannelGuideDocument uses the first of them.
    if (!IsCountryCode(guide.country) || guide.stationCountries.empty()) {
      Skip(report, "channelguide \"" + guide.country + "\": no country or no station countries");
      return;
    }
    guides.push_back(std::move(guide));
  });
  return true;
}

std::string WriteChannelGuide(std::string_view country, const std::vector<StationRow>& rows) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("channelguide");
  root.append_attribute("country") = std::string(country).c_str();
  for (const StationRow& row : rows) {
    pugi::xml_node node = root.append_child("broadcaster");
    // Zero numbers and empty texts get no attribute. ReadBroadcasterTable reads a missing
    // attribute as 0 or "", so it sees the same values.
    const auto number = [&node](const char* name, unsigned value) {
      if (value != 0) node.append_attribute(name) = value;
    };
    const auto text = [&node](const char* name, const std::string& value) {
      if (!value.empty()) node.append_attribute(name) = value.c_str();
    };
    number("id", row.id);
    text("name", row.name);
    text("nameShort", row.nameShort);
    text("country", row.country);
    number("lumoID", row.lumoId);
    number("cni1", row.vpsCni);
    number("cni2", row.wst830Fmt1);
    number("cni3", row.wst830Fmt2);
    number("cni4", row.wstX26);
    text("satName", row.satName);
    text("satProvider", row.satProvider);
    number("serviceID", row.sid);
    number("transponderID", row.tsid);
    number("originalNetworkID", row.onid);
  }
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

std::string ChannelGuideCountry(std::string_view xml) {
  pugi::xml_document doc;
  ReadReport report;
  if (!Load(xml, doc, report)) return {};
  // A text that is not XML, or that has no top-level channelguide element, gives "" because the
  // empty node and attribute give "".
  return doc.child("channelguide").attribute("country").value();
}

} // namespace epgservice
