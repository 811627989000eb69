// Readers of the service's data documents (targets, broadcaster tables, channel
// guide definitions) and the writer of a channel guide document. Readers accept
// any text: a document that is not XML fails, rows that break the rules are
// skipped and counted.
#pragma once

#include "epgservice/ServiceTypes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace epgservice {

struct ReadReport {
  std::string error;        // why the document was refused
  std::size_t skipped = 0;  // rows left out
  std::string firstSkipped; // why the first of them was left out
};

// "broadcaster" elements anywhere in the document, in document order. Rows
// without a station id (lumoID missing, 0 or -1) are not kept and not counted.
bool ReadBroadcasterTable(std::string_view xml, std::vector<StationRow>& rows, ReadReport& report);
// "target" elements: country (two letters a-z) and homeWebsite (a host name).
bool ReadTargets(std::string_view xml, std::vector<Target>& targets, ReadReport& report);

// Which stations make the channel guide of a target country: the stations of
// the listed table countries ("DE", "AT", ...).
struct ChannelGuideDefinition {
  std::string country;  // target country, lower case
  std::vector<std::string> stationCountries;
};
// "channelguide" elements: country and countries (blank-separated).
bool ReadChannelGuideDefinitions(std::string_view xml, std::vector<ChannelGuideDefinition>& guides,
                                 ReadReport& report);

// A broadcaster-table document of rows, its root "channelguide" with the country.
std::string WriteChannelGuide(std::string_view country, const std::vector<StationRow>& rows);
// The country attribute of a channel guide document ("" when there is none).
std::string ChannelGuideCountry(std::string_view xml);

} // namespace epgservice
