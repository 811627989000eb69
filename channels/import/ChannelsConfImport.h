// Turns a read channels.conf scan into channel database records: one tuning
// space per source (satellite position, cable, terrestrial), one locator per
// transponder, one service per line with its streams from the PID fields.
#pragma once

#include "channels/database/CRVChannelDatabase.h"
#include "channels/import/ChannelsConf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace channels::import {

struct ImportProblem {
  int line = 0;
  std::string text;
};

struct ImportSummary {
  std::size_t services = 0;
  std::size_t locators = 0;
  std::size_t tuningspaces = 0;
  std::vector<ImportProblem> problems;  // services that could not become records
};

// Adds the services of SCAN to DATABASE (normally empty) with LAST_SEEN as
// the time they were received (seconds since 1970).
ImportSummary ImportScan(const std::vector<ScanService>& scan, std::int64_t lastSeen, CRVChannelDatabase& database);

} // namespace channels::import
