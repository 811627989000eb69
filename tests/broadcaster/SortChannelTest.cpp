/*
 * Tests channel sorting on top of the shared tables. Each channel's name, and provider when set,
 * finds a broadcaster for the sorter's country. Its family's list index then gives the sort key.
 * Channels sharing a group order by weight, then stronger signal, then name. Channels without a
 * group follow by name, with digit runs compared as numbers, and marked channels come last. Each
 * result carries its broadcaster, weight, key and a sort number counting from 1.
 */
#include "tests/broadcaster/BroadcasterFixture.h"

#include "support/broadcaster/CMoxSortChannel.h"

namespace {

// The list 3, 4, 1 gives "Two" index 0 in DE, "Two AT" index 1, and family 1 with its HD row 2
// index 2. Row 5 is in no list.
class SortChannel : public BroadcasterFolder {
protected:
  void SetUp() override {
    BroadcasterFolder::SetUp();
    LoadBroadcasters(
        "<broadcaster id=\"1\" name=\"One\" country=\"DE\" satName=\"One\" satProvider=\"ARD\" weight=\"5\"/>\n"
        "<broadcaster id=\"2\" idMaster=\"1\" name=\"One HD\" country=\"DE\" satName=\"One HD\" satProvider=\"ARD\" weight=\"9\"/>\n"
        "<broadcaster id=\"3\" name=\"Two\" country=\"DE\" satName=\"Two\"/>\n"
        "<broadcaster id=\"4\" name=\"Two AT\" country=\"AT\" satName=\"Two\"/>\n"
        "<broadcaster id=\"5\" name=\"Unlisted\" country=\"DE\" satName=\"Unlisted\"/>\n");
    Write("channelsort_sortorder.xml",
          "<sortorder><sorting broadCasterID=\"3\" follow=\"1\"/><sorting broadCasterID=\"4\" follow=\"1\"/>"
          "<sorting broadCasterID=\"1\" follow=\"1\"/></sortorder>");
    ASSERT_TRUE(Tables().UpdateSortingTable());
  }
  static MoxSortInput Channel(const char* key, const char* name, std::int32_t signal = 0) {
    MoxSortInput input;
    input.key = key;
    input.name = name;
    input.signalStrength = signal;
    return input;
  }
  static std::vector<std::string> Keys(const std::vector<MoxSortResult>& results) {
    std::vector<std::string> keys;
    for (const MoxSortResult& r : results) keys.push_back(r.channel.key);
    return keys;
  }
};

// "Whatever" matches no satellite name, so the preset id 3 is kept and puts "known" in group 0
// with weight and signal 0.
TEST_F(SortChannel, GroupsInListOrderThenTheRestByName) {
  MoxSortInput oneSd = Channel("one", "One", 10);
  oneSd.provider = "ARD";
  MoxSortInput oneHd = Channel("oneHD", "One HD", 1);
  oneHd.provider = "ARD";
  MoxSortInput marked = Channel("marked", "Two", 99);
  marked.marked = true;
  MoxSortInput known = Channel("known", "Whatever");
  known.broadcasterId = 3;  // the look-up finds nothing, the channel's own id stays
  const std::vector<MoxSortInput> inputs = {
      Channel("ch10", "Channel 10"), Channel("ch9", "channel 9"), oneSd,   marked,
      Channel("two-weak", "Two", 1), Channel("unlisted", "Unlisted"), oneHd, Channel("two-strong", "Two", 50),
      known,
  };
  const std::vector<MoxSortResult> sorted = CMoxSortChannel("DE").Sort(inputs);
  // Group 0 (Two): weight ties, stronger signal first, then name; group 2 (One
  // and its HD feed): higher weight first; then the rest by name, numbers as
  // numbers; the marked channel last.
  EXPECT_EQ((std::vector<std::string>{"two-strong", "two-weak", "known", "oneHD", "one", "ch9", "ch10", "unlisted",
                                      "marked"}),
            Keys(sorted));
  // Sort numbers follow the output order: 1 for the first channel, 9 for the last.
  for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(static_cast<int>(i + 1), sorted[i].sortNumber);
  EXPECT_EQ(2, sorted[3].broadcasterId);
  EXPECT_EQ(9, sorted[3].weight);
  // Family index 2 in the upper half, 0 below: 2 << 16.
  EXPECT_EQ(0x00020000u, sorted[3].sortKey);
  EXPECT_EQ(3, sorted[0].broadcasterId);  // "Two" in DE, not the Austrian record
  // Index 5 is "ch9", which found no broadcaster and so has the no-position key.
  EXPECT_EQ(0x7FFFFFFFu, sorted[5].sortKey);
  // The marked channel is told apart by the top bit of its key.
  EXPECT_EQ(0x80000000u, sorted[8].sortKey & 0x80000000u);
}

TEST_F(SortChannel, TheCountryChoosesTheBroadcaster) {
  // In AT the same name resolves to row 4, at list index 1, so the key is 1 << 16.
  const std::vector<MoxSortResult> at = CMoxSortChannel("AT").Sort({Channel("two", "Two")});
  EXPECT_EQ(4, at[0].broadcasterId);
  EXPECT_EQ(0x00010000u, at[0].sortKey);
  EXPECT_TRUE(CMoxSortChannel("AT").Sort({}).empty());
}

TEST(SortChannelNames, DigitRunsCompareAsNumbers) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Letters compare without case, leading zeros do not count ("S2" equals "S02"), a prefix comes
  // first, and digit runs too long for 64 bits still compare by value.
  const Case cases[] = {
      {"Channel 9", "Channel 10", -1}, {"channel 10", "Channel 9", 1}, {"S2", "S02", 0},
      {"ABC", "abd", -1},              {"A", "AB", -1},                {"9", "10", -1},
      {"x 100000000000000000000", "x 99999999999999999999", 1},      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.order, CMoxSortChannel::CompareNames(c.a, c.b)) << c.a << " / " << c.b;
    // Swapping the names must reverse the sign.
    EXPECT_EQ(-c.order, CMoxSortChannel::CompareNames(c.b, c.a)) << c.b << " / " << c.a;
  }
  // Same group only when the upper 16 bits match. The no-position group 0x7FFF and keys with the
  // top bit set never group, even with equal keys.
  EXPECT_TRUE(CMoxSortChannel::SameGroup(0x00030001, 0x0003FFFF));
  EXPECT_FALSE(CMoxSortChannel::SameGroup(0x7FFF0000, 0x7FFF0001));
  EXPECT_FALSE(CMoxSortChannel::SameGroup(0x80030000, 0x80030000));
  EXPECT_FALSE(CMoxSortChannel::SameGroup(0x00030000, 0x00040000));
}

} // namespace
