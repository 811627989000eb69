/*
 * Reads and writes broadcaster XML files with pugixml. Reading parses the text, visits every
 * "broadcaster" element in document order, and turns each one into a record plus an index entry
 * with the same position. The first bad element stops the read with a line number and leaves the
 * content empty. Writing emits one element per record and leaves out zero numbers and empty texts,
 * which reading turns back into the same zeros and empty strings.
 */
#include "support/broadcaster/BroadcasterFile.h"

#include "support/broadcaster/BroadcasterCodes.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <sstream>

namespace broadcaster {
namespace {

// Counts the line feeds before the offset to give a 1-based line number. A negative offset gives
// 0, and an offset past the end is clamped to the text's size.
std::size_t LineOf(std::string_view text, std::ptrdiff_t offset) {
  if (offset < 0) return 0;
  const std::size_t end = std::min(static_cast<std::size_t>(offset), text.size());
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// Cut at a UTF-8 character boundary.
std::string CutText(std::string_view text) {
  if (text.size() <= kBroadcasterTextBytes) return std::string(text);
  std::size_t n = kBroadcasterTextBytes;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

template <typename T>
bool ReadNumber(const pugi::xml_node& node, const char* name, T& out, std::string& why) {
  const pugi::xml_attribute attribute = node.attribute(name);
  // A missing attribute is not an error and reads as 0.
  out = 0;
  if (!attribute) return true;
  const std::string_view text = attribute.value();
  // Parsed as long long and then range-checked against T, so "70000" fails for a 16-bit field. An
  // empty value, spaces and a leading '+' fail too.
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || value < std::numeric_limits<T>::min() ||
      value > std::numeric_limits<T>::max()) {
    // Only the first 40 bytes of the bad value are quoted in the message.
    why = std::string("bad ") + name + " \"" + std::string(text.substr(0, 40)) + "\"";
    return false;
  }
  out = static_cast<T>(value);
  return true;
}

// Elements of that name anywhere in the document, in document order, without
// recursion (documents may nest deeply). Stops when visit returns false.
template <typename Visit>
bool ForEachElement(const pugi::xml_document& doc, const char* name, Visit visit) {
  // Walks the tree depth-first without recursion. It descends into the first child when there is
  // one; otherwise it climbs until an ancestor has a next sibling. Climbing past the top-level
  // nodes reaches the document node, which has no sibling and no parent, so the loop ends. A
  // matching element's children are still visited, so nested "broadcaster" elements are read as
  // well.
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (node.type() == pugi::node_element && std::string_view(node.name()) == name && !visit(node)) return false;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling()) node = node.parent();
    if (node) node = node.next_sibling();
  }
  return true;
}

// Stops at the first bad number, possibly leaving r half filled; the caller then discards it. A
// missing or unknown country reads as -1.
bool ReadRecord(const pugi::xml_node& node, BroadcasterRecord& r, std::int32_t& weight, std::string& why) {
  if (!ReadNumber(node, "id", r.id, why) || !ReadNumber(node, "idMaster", r.idMaster, why) ||
      !ReadNumber(node, "cni1", r.cni1, why) || !ReadNumber(node, "cni2", r.cni2, why) ||
      !ReadNumber(node, "cni3", r.cni3, why) || !ReadNumber(node, "cni4", r.cni4, why) ||
      !ReadNumber(node, "lumoID", r.lumoID, why) || !ReadNumber(node, "serviceID", r.serviceID, why) ||
      !ReadNumber(node, "transponderID", r.transponderID, why) ||
      !ReadNumber(node, "originalNetworkID", r.originalNetworkID, why) || !ReadNumber(node, "weight", weight, why)) {
    return false;
  }
  r.country = CountryIndex(node.attribute("country").value());
  const std::string_view tvSystem = node.attribute("tvSystem").value();
  r.tvSystem = tvSystem == "kBroadcasterTVSystemPAL" ? 0 : TvSystem(tvSystem);
  r.icon = CutText(node.attribute("icon").value());
  r.cniText1 = CutText(node.attribute("cniText1").value());
  r.cniText2 = CutText(node.attribute("cniText2").value());
  r.nameShort = CutText(node.attribute("nameShort").value());
  r.name = CutText(node.attribute("name").value());
  r.satName = CutText(node.attribute("satName").value());
  r.satProvider = CutText(node.attribute("satProvider").value());
  return true;
}

} // namespace

bool ReadBroadcasterFile(std::string_view xml, BroadcasterFileContent& content, std::string& error) {
  // Content starts empty and is replaced only at the end, from the local `read`. A failure
  // therefore returns empty content together with the error.
  content = BroadcasterFileContent();
  error.clear();
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed) {
    error = "line " + std::to_string(LineOf(xml, parsed.offset)) + ": not an XML document: " + parsed.description();
    return false;
  }
  BroadcasterFileContent read;
  const bool complete = ForEachElement(doc, "broadcaster", [&](const pugi::xml_node& node) {
    BroadcasterRecord record;
    std::int32_t weight = 0;
    std::string why;
    if (!ReadRecord(node, record, weight, why)) {
      // The line number comes from the element's byte offset in the input text.
      error = "line " + std::to_string(LineOf(xml, node.offset_debug())) + ": broadcaster: " + why;
      return false;
    }
    // The index entry's position is the record's position, so the index and the records stay
    // parallel.
    read.index.push_back(BroadcasterIndexEntry{static_cast<std::uint32_t>(read.records.size()), weight});
    read.records.push_back(std::move(record));
    return true;
  });
  if (!complete) return false;
  content = std::move(read);
  return true;
}

std::string WriteBroadcasterFile(const BroadcasterFileContent& content, std::string_view comment) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  // The comment node comes before the root element when it is given.
  if (!comment.empty()) doc.append_child(pugi::node_comment).set_value(std::string(comment).c_str());
  pugi::xml_node root = doc.append_child("broadcasters");
  for (std::size_t i = 0; i < content.records.size(); ++i) {
    const BroadcasterRecord& r = content.records[i];
    pugi::xml_node node = root.append_child("broadcaster");
    auto number = [&](const char* name, long long value) {
      // Zero values are left out; ReadNumber reads a missing attribute back as 0.
      if (value != 0) node.append_attribute(name) = value;
    };
    auto text = [&](const char* name, const std::string& value) {
      if (!value.empty()) node.append_attribute(name) = value.c_str();
    };
    number("id", r.id);
    number("idMaster", r.idMaster);
    // A country outside the table has no code, so the attribute is left out and reads back as -1.
    text("country", std::string(CountryCode(r.country)));
    // A negative TV system writes no attribute; reading a missing one gives -1 again.
    if (r.tvSystem >= 0) node.append_attribute("tvSystem") = std::string(TvSystemName(r.tvSystem)).c_str();
    text("icon", r.icon);
    number("cni1", r.cni1);
    number("cni2", r.cni2);
    number("cni3", r.cni3);
    number("cni4", r.cni4);
    text("cniText1", r.cniText1);
    text("cniText2", r.cniText2);
    text("nameShort", r.nameShort);
    text("name", r.name);
    number("lumoID", r.lumoID);
    text("satName", r.satName);
    text("satProvider", r.satProvider);
    number("serviceID", r.serviceID);
    number("transponderID", r.transponderID);
    number("originalNetworkID", r.originalNetworkID);
    // The weight is written only when the index has an entry at this position, and only when it is
    // non-zero.
    if (i < content.index.size()) number("weight", content.index[i].weight);
  }
  std::ostringstream out;
  // Saved as UTF-8 with two-space indentation.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

} // namespace broadcaster
