// Channel databases whose services carry the codes of real stations (the
// service's station database, made from the curated broadcaster facts), for
// the mapping's tests and benchmarks: most channels find their station, some
// made-up ones do not, and a few are of kinds the mapping skips.
#pragma once

#include "channels/database/CRVChannelDatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StationFacts {
  std::string name;
  std::string country;  // "DE", "AT", ...
  std::uint16_t lumoId = 0;
  std::uint16_t vpsCni = 0, wst830Fmt1 = 0, wst830Fmt2 = 0, wstX26 = 0;
  std::uint16_t onid = 0, sid = 0, tsid = 0;
};

// The "broadcaster" rows with a station id of a station database file; only
// the countries listed (empty = all). false with a reason when unreadable.
bool ReadStationFacts(const std::string& path, const std::vector<std::string>& countries,
                      std::vector<StationFacts>& stations, std::string& error);

// How a generated channel is meant to be found.
enum class StationChannelKind {
  Triple,          // DVB-S with the station's DVB triple
  SignalCodes,     // analogue TV with the station's VBI codes
  VpsOnly,         // DVB-T with an unknown triple and the station's VPS code
  NameOnly,        // DVB-C with an unknown triple and the station's name
  MadeUp,          // a name no guide knows
  ExternalInput,   // skipped by the mapping
  Radio,           // not a TV channel: not in the mapping's list
};

struct StationChannel {
  std::uint64_t key = 0;
  StationChannelKind kind = StationChannelKind::MadeUp;
  std::size_t station = 0;  // index into the facts, for the kinds made from one
};

struct StationChannelOptions {
  std::size_t services = 100;
  // Every n-th channel is made up / an external input / a radio (0 = none).
  std::size_t madeUpEvery = 10;
  std::size_t externalEvery = 0;
  std::size_t radioEvery = 0;
};

// Adds the services (with their tuning spaces and locators) to DATABASE, in key
// order, cycling through the stations.
std::vector<StationChannel> GenerateStationChannels(CRVChannelDatabase& database,
                                                    const std::vector<StationFacts>& stations,
                                                    const StationChannelOptions& options);
