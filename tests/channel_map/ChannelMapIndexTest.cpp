// The key index against the plain document scans it replaces: random batches,
// removals and reloads, then every key of the document and some absent ones.
#include "tests/channel_map/MapTestSupport.h"

#include "mapping/ChannelMapScan.h"
#include "platform/files/Files.h"

#include <random>
#include <set>
#include <vector>

namespace {

// Key element names are drawn at random, so one station can collect several keys and one key name
// sees many values.
const char* const kKeyNames[] = {"DVB-S_KEY", "DVB-T_KEY", "DVB-C_KEY", "analogTV_KEY"};

// For each (name, text) probe, compares the node found by walking the document with the node the
// index returns, among both channels and unmatched entries. A miss on both sides compares two
// empty nodes.
void ExpectIndexEqualsScan(CChannelMap& map, const std::set<std::pair<std::string, std::string>>& probes) {
  const pugi::xml_node root = map.Root().Get();
  for (const auto& [name, value] : probes) {
    EXPECT_EQ(channelmap::ScanChannelByKey(root, name, value), map.GetChannelNodeByKey(name.c_str(), value.c_str()).Get())
        << name << "=" << value;
    EXPECT_EQ(channelmap::ScanUnmatchedByKey(root, name, value),
              map.GetUnmatchedChannelNodeByKey(name.c_str(), value.c_str()).Get())
        << name << "=" << value;
  }
}

// Every (element name, text) below a channel or an unmatched entry, plus misses.
std::set<std::pair<std::string, std::string>> Probes(const CChannelMap& map) {
  // These three probes never match. Names are Station n, unmatched entries carry no lumoid, and
  // VPS codes stay within 0 to 400.
  std::set<std::pair<std::string, std::string>> probes = {{"Name", "nobody"}, {"lumoid", "0"}, {"VPS_CNI", "65535"}};
  const pugi::xml_node root = map.Root().Get();
  const auto collect = [&](pugi::xml_node container) {
    for (pugi::xml_node child : container.children()) {
      // Only element children become probes, so the whitespace text nodes between them are
      // skipped.
      if (child.type() == pugi::node_element) probes.insert({child.name(), channelmap::NodeText(child)});
    }
  };
  for (pugi::xml_node c : root.children("channel")) collect(c);
  // child() takes only the first unmatched list.
  for (pugi::xml_node c : root.child("info").child("unmatched").children("_channel")) collect(c);
  return probes;
}

TEST(ChannelMapIndex, AgreesWithTheDocumentScanThroughRandomChanges) {
  maptest::TempFolder folder;
  const std::string path = folder.File("map.xml");
  CChannelMap map;
  ASSERT_TRUE(map.CreateEmptyMap(path.c_str(), "lumo", "lumoid", false));
  ASSERT_TRUE(map.Open(path.c_str()));
  // A fixed seed makes a failure repeat with the same batches.
  std::mt19937 random(7);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int round = 0; round < 30; ++round) {
    std::vector<ChannelMapRecord> batch;
    for (int i = 0; i < 40; ++i) {
      // One record in three gets id 0 and goes to the unmatched list. The rest share 60 ids and 80
      // names, and half carry a triple between 1000 and 1049, so batches keep hitting existing
      // stations, names and keys.
      ChannelMapRecord r = maptest::Record(pick(3) == 0 ? 0 : 1 + pick(60), "Station " + std::to_string(pick(80)),
                                           kKeyNames[pick(4)], pick(400), static_cast<std::uint16_t>(pick(5) * 100),
                                           pick(2) == 0 ? 0 : 1000 + pick(50));
      r.WstX26 = static_cast<std::uint16_t>(pick(3));
      batch.push_back(r);
    }
    ASSERT_TRUE(map.AddChannels(batch.data(), batch.size()));
    // Every fourth round removes a random id, which may not exist, and the result is not checked.
    if (round % 4 == 3) map.RemoveChannel(1 + pick(60));
    if (round % 10 == 9) {
      // Every tenth round reloads the file, so the index is rebuilt from disk and must still
      // agree.
      ASSERT_TRUE(map.Open(path.c_str()));
    }
    ExpectIndexEqualsScan(map, Probes(map));
  }
  // A path below info may rewrite key texts; the index follows.
  ASSERT_TRUE(map.SetInfo("unmatched/_channel/Name", "renamed"));
  ExpectIndexEqualsScan(map, Probes(map));
  EXPECT_TRUE(map.GetUnmatchedChannelNodeByKey("Name", "renamed"));
}

TEST(ChannelMapIndex, DocumentsWithSeveralListsAndNestedTextAgreeToo) {
  maptest::TempFolder folder;
  const std::string path = folder.File("odd.xml");
  // The layout is unusual on purpose: two unmatched lists that both hold X=1, a Name with nested
  // markup, repeated X elements in one channel, and a channel nested under another element.
  const std::string text =
      "<channelmap><info><main_key>lumoid</main_key><records>2</records>"
      "<unmatched><records>1</records><_channel><Name>A</Name><X>1</X></_channel></unmatched>"
      "<unmatched><_channel><Name>B</Name><X>1</X></_channel></unmatched></info>"
      "<channel><lumoid>5</lumoid><Name>N<b>ested</b></Name><X>2</X><X>3</X></channel>"
      "<other><channel><lumoid>6</lumoid><X>4</X></channel></other>"
      "<channel><lumoid>7</lumoid><X>3</X></channel></channelmap>";
  ASSERT_TRUE(platform::files::WriteFileAtomic(path, text));
  CChannelMap map;
  ASSERT_TRUE(map.Open(path.c_str()));
  const std::set<std::pair<std::string, std::string>> probes = {
      {"X", "1"}, {"X", "2"}, {"X", "3"}, {"X", "4"}, {"Name", "Nested"}, {"Name", "B"}, {"lumoid", "7"}};
  ExpectIndexEqualsScan(map, probes);
  EXPECT_TRUE(map.GetChannelNodeByKey("Name", "Nested"));
  EXPECT_FALSE(map.GetChannelNodeByKey("X", "4"));  // not a child of the root

  // New entries go to the first list, before the second list's entries.
  const ChannelMapRecord r = maptest::Record(0, "C", "X", 9);
  ASSERT_TRUE(map.AddChannels(&r, 1));
  // X=1 exists in both lists, and the index and the scan must still pick the same node.
  ExpectIndexEqualsScan(map, {{"X", "9"}, {"Name", "C"}, {"X", "1"}});
}

} // namespace
