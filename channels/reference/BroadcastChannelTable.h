// The broadcast channel table: names a tuned frequency as a channel ("S24", "33",
// "5A") and gives the frequencies and band edges of every channel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct BroadcastChannel {
  std::uint32_t carrierKHz;  // picture carrier (analogue) or block centre (DAB)
  std::uint32_t lowKHz;      // band edges; 0 for DAB blocks
  std::uint32_t highKHz;
  const char* name;
  const char* standard;  // "" when the band has none
  const char* band;
};

// The channel name of a frequency, "name (standard)" when withStandard is set and
// the row has a standard; empty when no row matches. Analogue channels are
// compared by their carrier, digital ones by the centre of their band (DAB blocks,
// which have no band edges, never match a digital frequency). Inexact look-ups
// round the frequency to the raster of the system and allow a tolerance.
std::string GetChannelName(std::uint64_t frequencyHz, bool exact, bool digital, bool withStandard);

int GetChannelCount();
// kHz; 0 for an index outside the table.
std::uint32_t GetChannelCarrier(int index);
std::uint32_t GetChannelLow(int index);
std::uint32_t GetChannelHigh(int index);
// The row itself (nullptr outside the table), for checks and tools.
const BroadcastChannel* GetChannelRow(int index);
