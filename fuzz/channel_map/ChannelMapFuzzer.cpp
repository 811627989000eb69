// Opening any document as a channel map and extending it. Input: the file's
// bytes, then "\n--\n", then records, one per line: "id|name|keyName|keyValue|vps|triple"
// (missing fields are empty or 0). After every change the key index must agree
// with a scan of the document, and memory must equal the file.
#include "mapping/CChannelMap.h"
#include "mapping/ChannelMapScan.h"
#include "platform/files/Files.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The path carries the process id, so separate fuzzing processes never share a map file; the
// static builds it once per process.
const std::string& MapPath() {
  static const std::string path = "/tmp/channel_map_fuzz_" + std::to_string(getpid()) + ".xml";
  return path;
}

// Returns the text before the first separator and moves rest past it; without a separator it
// returns all of rest and empties it. Example: "7|News" gives "7" and leaves "News", and the next
// call gives "News" and leaves "".
std::string_view Field(std::string_view& rest, char separator) {
  const std::size_t cut = rest.find(separator);
  const std::string_view part = rest.substr(0, cut);
  rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
  return part;
}

// Reads leading decimal digits only and stops at the first non-digit: "12ab" gives 12, while "" or
// "x" gives 0. Values too large for 64 bits wrap around.
std::uint64_t Number(std::string_view text) {
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// Covers the plain-named element children of each top-level channel and of each _channel under
// info/unmatched. The indexed lookups must return exactly the node a full scan finds.
void CheckIndex(CChannelMap& map) {
  const pugi::xml_node root = map.Root().Get();
  const auto check = [&](pugi::xml_node container) {
    for (pugi::xml_node child : container.children()) {
      if (child.type() != pugi::node_element || !channelmap::IsPlainElementName(child.name())) continue;
      const std::string text = channelmap::NodeText(child);
      // Both sides must match, including both being null when no channel has that key and text.
      if (map.GetChannelNodeByKey(child.name(), text.c_str()).Get() !=
              channelmap::ScanChannelByKey(root, child.name(), text) ||
          map.GetUnmatchedChannelNodeByKey(child.name(), text.c_str()).Get() !=
              channelmap::ScanUnmatchedByKey(root, child.name(), text)) {
        std::abort();
      }
    }
  };
  for (pugi::xml_node c : root.children("channel")) check(c);
  for (pugi::xml_node info : root.children("info")) {
    for (pugi::xml_node list : info.children("unmatched")) {
      for (pugi::xml_node e : list.children("_channel")) check(e);
    }
  }
}

// What memory holds must be what a fresh open of the file gives.
void CheckEqualsFile(CChannelMap& map) {
  // A map that is no longer open has no file state to compare, so the check is skipped.
  if (!map.IsOpen()) return;
  CChannelMap fresh;
  std::string memory;
  std::string file;
  // A fresh open that fails, or text that differs, counts as a finding, so every change must
  // already be in the file.
  if (!fresh.Open(map.Path().c_str()) || !CRVXml::GetXmlText(map.Root().Document(), memory) ||
      !CRVXml::GetXmlText(fresh.Root().Document(), file) || memory != file) {
    std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Splits at the first "\n--\n": "<x/>\n--\n1|A" gives document "<x/>" and records "1|A". Without
  // the marker, all input is the document and there are no records.
  const std::size_t cut = input.find("\n--\n");
  const std::string_view document = input.substr(0, cut);
  std::string_view rest = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 4);
  // Inputs whose document cannot be written are skipped.
  if (!platform::files::WriteFileAtomic(MapPath(), document)) return 0;

  CChannelMap map;
  if (map.Open(MapPath().c_str())) {
    CheckIndex(map);
    std::vector<ChannelMapRecord> records;
    // At most 64 lines become records; later lines are ignored.
    while (!rest.empty() && records.size() < 64) {
      std::string_view line = Field(rest, '\n');
      ChannelMapRecord r;
      r.Id = Number(Field(line, '|'));
      r.Name = Field(line, '|');
      r.MediaKeyName = Field(line, '|');
      r.MediaKeyValue = Field(line, '|');
      // Only the low 16 bits are kept: 70000 becomes 4464.
      r.VpsCni = static_cast<std::uint16_t>(Number(Field(line, '|')));
      r.OnidSidTsid = Number(Field(line, '|'));
      records.push_back(r);
    }
    map.AddChannels(records.data(), records.size());
    CheckEqualsFile(map);
    if (map.IsOpen()) {
      CheckIndex(map);
      std::int64_t ids[64];
      std::int32_t count = 64;
      // Count starts at the array's 64 entries; the ids read are not checked.
      map.GetChannelKeys(ids, &count);
      for (ChannelMapRecord& r : records) {
        map.FindChannelId(&r);
        map.FindDvbTriplet(&r);
      }
      if (!records.empty()) {
        // Removes whatever id the first line parsed to, which may be 0 or absent from the map,
        // then checks the file and the index again.
        map.RemoveChannel(records.front().Id);
        CheckEqualsFile(map);
        if (map.IsOpen()) CheckIndex(map);
      }
      std::uint32_t stamp = 0;
      map.GetTimestamp(&stamp);
    }
  }
  return 0;
}
