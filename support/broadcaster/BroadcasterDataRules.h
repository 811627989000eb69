// The rules the shipped broadcaster data keeps, checked when the build generates
// the built-in table and the station database from it, and by the tests.
#pragma once

#include "support/broadcaster/BroadcasterFile.h"

#include <string>
#include <vector>

namespace broadcaster {

// Problems found, each naming the row ("id 12: master 99 does not exist"); empty
// when the data is sound:
//  - ids from 1, ascending, unique; a master exists and is not the row itself;
//  - a country from the table on every row;
//  - CNIs and DVB ids fit the service's 16-bit fields;
//  - no CNI and no complete DVB triple belongs to two different stations
//    (rows with different station ids, or a row without one).
std::vector<std::string> CheckBroadcasterData(const BroadcasterFileContent& content);

// The rows the service's station database holds: those with a station id.
BroadcasterFileContent StationDatabaseOf(const BroadcasterFileContent& content);

} // namespace broadcaster
