// The service's read-only data: target systems, the station database and the
// channel guide definitions, loaded from a data folder.
#pragma once

#include "epgservice/ServiceDataReader.h"
#include "epgservice/StationTable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace epgservice {

class ServiceData {
public:
  // Reads targets.xml, stations.xml and channelguides.xml of folder; RVEPG_ERR_DATA
  // (with a trace line) when one is missing, not XML or without usable rows.
  std::uint32_t Load(const std::string& folder);

  const std::vector<Target>& Targets() const { return m_targets; }
  const StationTable& Stations() const { return m_stations; }
  // Host names compare without case.
  const Target* FindTarget(std::string_view homeWebsite) const;
  // The guide document of a target country; false when the country has no guide.
  bool ChannelGuideDocument(std::string_view country, std::string& document) const;

private:
  std::vector<Target> m_targets;
  StationTable m_stations;
  std::vector<ChannelGuideDefinition> m_guides;
};

} // namespace epgservice
