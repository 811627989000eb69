/*
 * Holds one fixed, in-memory table of broadcast channels and answers two kinds of lookup: a
 * channel name for a frequency, or a row by index. The table is built once on first use. It covers
 * DAB blocks in band III and L band, then analogue TV channel plans for several regions, cable
 * bands and UHF. Rows keep pointers to names held in the same object, so the table is a single
 * uncopyable function-local static. Name lookup snaps the frequency to a raster and returns the
 * first row within tolerance, in table order.
 */
#include "channels/reference/BroadcastChannelTable.h"

#include <array>
#include <cstdlib>

namespace {

// Equals the rows the constructor adds: 40 + 23 + 3 + 13 + 8 + 10 + 21 + 10 + 14 + 12 + 22 + 12 +
// 49 = 237. Adding more rows aborts, and rows left unfilled stay zeroed beyond count.
constexpr int kChannelCount = 237;

// DAB blocks (band III and L band) follow no single raster; their centres are
// listed as published.
struct DabBlock {
  const char* name;
  std::uint32_t centreKHz;
};

constexpr DabBlock kBandIIIBlocks[] = {
    {"5A", 174928},  {"5B", 176640},  {"5C", 178352},  {"5D", 180064},  {"6A", 181936},
    {"6B", 183648},  {"6C", 185360},  {"6D", 187072},  {"7A", 188928},  {"7B", 190640},
    {"7C", 192352},  {"7D", 194064},  {"8A", 195936},  {"8B", 197648},  {"8C", 199360},
    {"8D", 201072},  {"9A", 202928},  {"9B", 204640},  {"9C", 206352},  {"9D", 208064},
    {"10A", 209936}, {"10N", 210096}, {"10B", 211648}, {"10C", 213360}, {"10D", 215072},
    {"11A", 216928}, {"11B", 218640}, {"11C", 220352}, {"11D", 222064}, {"12A", 223936},
    {"12N", 224096}, {"12B", 225648}, {"12C", 227360}, {"12D", 229072}, {"13A", 230784},
    {"13B", 232496}, {"13C", 234208}, {"13D", 235776}, {"13E", 237488}, {"13F", 239200},
};
static_assert(std::size(kBandIIIBlocks) == 40);

// Names of channels whose numbering is not a plain count.
constexpr const char* kCableLowNames[] = {"S01", "S02", "S03", "S1", "S2", "S3", "S4",
                                          "S5",  "S6",  "S7",  "S8", "S9", "S10"};
constexpr const char* kItalyNames[] = {"A", "B", "C", "D", "E", "F", "G", "H", "H1", "H2"};
constexpr const char* kAustraliaNames[] = {"0", "1", "2", "3", "4", "5", "5A",
                                           "6", "7", "8", "9", "10", "11", "12"};
constexpr const char* kOirtNames[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

// Italian, Australian and OIRT channels, and the M/N and VHF cable gaps, jump
// between sub-bands, so their lower edges are listed; width and carrier offset
// are those of the system.
constexpr std::uint32_t kItalyLows[] = {52500, 61000, 81000, 174000, 182500, 191000, 200000, 209000, 216000, 223000};
constexpr std::uint32_t kAustraliaLows[] = {45000,  56000,  63000,  85000,  94000,  101000, 137000,
                                            174000, 181000, 188000, 195000, 208000, 215000, 222000};
constexpr std::uint32_t kOirtLows[] = {48500,  58000,  76000,  84000,  92000,  174000,
                                       182000, 190000, 198000, 206000, 214000, 222000};
constexpr std::uint32_t kCableLowLows[] = {68000,  75000,  82000,  104000, 111000, 118000, 125000,
                                           132000, 139000, 146000, 153000, 160000, 167000};
// US channels 5 and 6, 7 to 13, and the cable mid-band channels 14 to 16.
constexpr std::uint32_t kMnLows[] = {76000, 82000, 174000, 180000, 186000, 192000,
                                     198000, 204000, 210000, 120000, 126000, 132000};

// Rows point into names, so a table is built in place and never copied.
struct Table {
  Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  std::array<BroadcastChannel, kChannelCount> rows{};
  // The name pointers in rows refer into these strings, so they must not be reassigned after Add.
  std::array<std::string, kChannelCount> names;  // storage for generated names
  int count = 0;

  void Add(std::string name, std::uint32_t carrier, std::uint32_t low, std::uint32_t high,
           const char* standard, const char* band) {
    if (count >= kChannelCount) std::abort();  // the band lists above disagree with kChannelCount
    names[count] = std::move(name);
    rows[count] = BroadcastChannel{carrier, low, high, names[count].c_str(), standard, band};
    ++count;
  }
  template <std::size_t N>
  void AddListed(const char* const (&listedNames)[N], const std::uint32_t (&lows)[N], std::uint32_t width,
                 std::uint32_t offset, const char* standard, const char* band) {
    // Each row's carrier is its lower edge plus offset, and its upper edge is lower plus width.
    for (std::size_t i = 0; i < N; ++i) Add(listedNames[i], lows[i] + offset, lows[i], lows[i] + width, standard, band);
  }
  // Channels first..first+count-1 named prefix + number (zero-padded to digits).
  void AddNumbered(const char* prefix, int first, int n, int digits, std::uint32_t firstLow, std::uint32_t width,
                   std::uint32_t offset, const char* standard, const char* band) {
    for (int i = 0; i < n; ++i) {
      std::string number = std::to_string(first + i);
      if (static_cast<int>(number.size()) < digits) number = std::string(digits - number.size(), '0') + number;
      // Channels are contiguous. For S with first 11 at 230000 and width 7000, S11 spans 230000 to
      // 237000 with carrier 231250, and S20 starts at 293000.
      const std::uint32_t low = firstLow + static_cast<std::uint32_t>(i) * width;
      Add(prefix + number, low + offset, low, low + width, standard, band);
    }
  }
};

Table::Table() {
  Table& t = *this;
  // DAB rows have lower and upper edges of 0, which makes digital lookups skip them; only the
  // centre is known.
  for (const DabBlock& block : kBandIIIBlocks) t.Add(block.name, block.centreKHz, 0, 0, "", "K-Band");
  // L band: 23 blocks 1712 kHz apart from LA at 1452960 kHz.
  for (int i = 0; i < 23; ++i) {
    // Names run from LA to LW; the last centre is 1452960 + 22 * 1712 = 1490624 kHz.
    t.Add(std::string("L") + static_cast<char>('A' + i), 1452960 + static_cast<std::uint32_t>(i) * 1712, 0, 0, "",
          "L-Band");
  }
  t.AddNumbered("E", 2, 3, 1, 47000, 7000, 1250, "B", "VHF");
  t.AddListed(kCableLowNames, kCableLowLows, 7000, 1250, "B", "VHF Cable");
  t.AddNumbered("E", 5, 8, 1, 174000, 7000, 1250, "B", "VHF");
  t.AddNumbered("S", 11, 10, 2, 230000, 7000, 1250, "B", "VHF Cable");
  t.AddNumbered("S", 21, 21, 2, 302000, 8000, 1250, "B", "VHF Cable");
  t.AddListed(kItalyNames, kItalyLows, 7000, 1250, "B-ITA", "VHF Italy");
  t.AddListed(kAustraliaNames, kAustraliaLows, 7000, 1250, "B-AUS", "VHF Australia");
  t.AddListed(kOirtNames, kOirtLows, 8000, 1250, "D", "VHF OIRT");
  // The empty prefix with two digits gives names "06" to "27".
  t.AddNumbered("", 6, 22, 2, 182750, 8000, 1250, "L", "VHF France");
  for (int i = 0; i < 12; ++i) {
    const int number = 5 + i;
    // Names are A05 to A16 with 6 MHz width; A05 spans 76000 to 82000 with carrier 77250 kHz.
    t.Add((number < 10 ? "A0" : "A") + std::to_string(number), kMnLows[i] + 1250, kMnLows[i], kMnLows[i] + 6000,
          "M/N", "VHF M/N");
  }
  // Names are "21" to "69". Channel 69 starts at 470000 + 48 * 8000 = 854000 kHz. The empty
  // standard means withStandard adds nothing.
  t.AddNumbered("", 21, 49, 2, 470000, 8000, 1250, "", "UHF");
}

// The table is built on the first call, and C++ guarantees that static initialisation happens only
// once even with concurrent callers.
const Table& TheTable() {
  static const Table table;
  return table;
}

// The three frequencies that digital look-ups take as the centres of S2 to S4.
std::uint64_t ReplaceDigital(std::uint64_t hz) {
  switch (hz) {
    case 113000000: return 114500000;
    case 121000000: return 121500000;
    case 129000000: return 128500000;
    default: return hz;
  }
}

} // namespace

std::string GetChannelName(std::uint64_t frequencyHz, bool exact, bool digital, bool withStandard) {
  if (frequencyHz == 0) return {};
  // Only digital lookups remap these three frequencies; analogue lookups compare carriers.
  if (digital) frequencyHz = ReplaceDigital(frequencyHz);
  const Table& t = TheTable();
  std::uint64_t wanted = frequencyHz;
  std::uint64_t tolerance = 1;
  // Exact lookups need a 0 Hz difference. Otherwise the frequency snaps to the nearest raster
  // point, with halves rounding down. In analogue, 48300000 Hz becomes 48250000 and matches E2. In
  // digital, 474000000 Hz becomes 2855 * 166000 = 473930000, which lies 70000 Hz from the UHF 21
  // centre.
  if (!exact) {
    const std::uint64_t step = digital ? 166000 : 250000;
    const std::uint64_t offset = digital ? 83000 : 125000;
    tolerance = digital ? 498000 : 250000;
    wanted = (frequencyHz + offset - 1) / step * step;
  }
  for (int i = 0; i < t.count; ++i) {
    const BroadcastChannel& row = t.rows[i];
    std::uint64_t reference = row.carrierKHz;
    if (digital) {
      // Digital lookups compare the channel's centre, (low + high) / 2, and skip rows without
      // edges.
      if (row.highKHz == 0) continue;
      reference = row.lowKHz + (row.highKHz - row.lowKHz) / 2;
    }
    reference *= 1000;
    const std::uint64_t distance = reference > wanted ? reference - wanted : wanted - reference;
    // The first row within tolerance wins, so table order decides between overlapping channels.
    if (distance < tolerance) {
      std::string text = row.name;
      if (withStandard && row.standard[0] != '\0') text += std::string(" (") + row.standard + ")";
      return text;
    }
  }
  return {};
}

int GetChannelCount() { return TheTable().count; }

const BroadcastChannel* GetChannelRow(int index) {
  // Out-of-range indices give null, and the three getters below turn that into 0.
  if (index < 0 || index >= TheTable().count) return nullptr;
  return &TheTable().rows[index];
}

std::uint32_t GetChannelCarrier(int index) {
  const BroadcastChannel* row = GetChannelRow(index);
  return row ? row->carrierKHz : 0;
}
std::uint32_t GetChannelLow(int index) {
  const BroadcastChannel* row = GetChannelRow(index);
  return row ? row->lowKHz : 0;
}
std::uint32_t GetChannelHigh(int index) {
  const BroadcastChannel* row = GetChannelRow(index);
  return row ? row->highKHz : 0;
}
