// The empty files, written in the fixed-width form older versions wrote them in.
#include "channels/database/CRVChannel.h"
#include "channels/database/CRVChannelParser_Xml.h"
#include "platform/files/Files.h"
#include "support/text/Text.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The fixed-width form of the empty files: UTF-16LE with byte order mark, each
// line padded with blanks to 69 characters, CR LF.
std::string PaddedUtf16Lines(const std::vector<std::string>& lines) {
  static constexpr std::size_t kWidth = 69;
  std::string text;
  for (std::string line : lines) {
    line.resize(std::max(line.size(), kWidth), ' ');
    text += line + "\r\n";
  }
  return textutil::Utf8ToUtf16LeFile(text);
}

// An attribute value in double quotes.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c; break;
    }
  }
  return out;
}

} // namespace

int CRVChannelParser_Xml::CreateEmptyDatabaseFile(const char* path) {
  if (path == nullptr || *path == '\0') return RVCH_E_ARGUMENT;
  if (platform::files::Exists(path)) return RVCH_E_FILE;
  static constexpr const char* kSuffixes[] = {"tv_analog", "radio_analog", "dab", "atsc", "dvbc", "dvbs", "dvbt"};
  static constexpr const char* kSections[] = {"Tuningspaces", "Locators", "Tunerequests"};
  std::vector<std::string> lines = {"<?xml version=\"1.0\"?>", "<ChannelDatabase>"};
  for (const char* section : kSections) {
    lines.push_back(std::string(4, ' ') + "<" + section + ">");
    for (const char* suffix : kSuffixes) {
      const std::string name = std::string(section) + "_" + suffix;
      lines.push_back(std::string(8, ' ') + "<" + name + "></" + name + ">");
    }
    lines.push_back(std::string(4, ' ') + "</" + section + ">");
  }
  lines.push_back("</ChannelDatabase>");
  // Linked to the path when complete: an existing file is never replaced, and
  // the path never holds half a file.
  return PlaceNewFile(path, PaddedUtf16Lines(lines)) ? RVCH_OK : RVCH_E_FILE;
}

int CRVChannelParser_Xml::CreateEmptyChannellistFile(const char* path, const char* listName, const char* country) {
  if (path == nullptr || *path == '\0') return RVCH_E_ARGUMENT;
  if (platform::files::Exists(path)) return RVCH_E_FILE;
  // The list's fields hold only so much.
  const CRVChannellist limits = [&] {
    CRVChannellist l;
    l.ListName = listName != nullptr ? listName : "";
    l.Country = country != nullptr ? country : "";
    return l;
  }();
  const std::vector<std::string> lines = {
      "<?xml version=\"1.0\"?>",
      "<Channellist>",
      "\t<ListName Name=\"" + Escaped(limits.ListName.str()) + "\"></ListName>",
      "\t<CurrentChannel></CurrentChannel>",
      "\t<Properties Country=\"" + Escaped(limits.Country.str()) + "\"></Properties>",
      "\t<Channels></Channels>",
      "</Channellist>"};
  return PlaceNewFile(path, PaddedUtf16Lines(lines)) ? RVCH_OK : RVCH_E_FILE;
}
