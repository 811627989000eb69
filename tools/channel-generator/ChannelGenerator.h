// Realistic channel databases made up for tests, benchmarks and fuzz seeds:
// satellite services on several orbital positions, cable and terrestrial
// services (the same terrestrial services on more than one transmitter), each
// with video, audio in several languages, teletext and subtitles, and names with
// umlauts and quotation marks. The same options give the same database.
#pragma once

#include "channels/database/CRVChannelDatabase.h"

#include <cstddef>
#include <cstdint>

struct ChannelGeneratorOptions {
  std::size_t services = 1000;
  std::uint32_t seed = 1;
  // Also analogue TV and DAB services, which the JSON files leave out.
  bool includeAnalog = false;
};

// Adds the services (and their tuning spaces and locators) to DATABASE; returns
// the number of services added.
std::size_t GenerateDatabase(CRVChannelDatabase& database, const ChannelGeneratorOptions& options);
