// What lumo-channelmap tells about a run: every channel with its system, key,
// station id and how it was found, the closest guide names for those that were
// not, and the counts; as text for people or JSON for scripts.
#pragma once

#include "mapping/ClumoMapping.h"
#include "tools/lumo-channelmap/StationSuggestions.h"

#include <cstdio>
#include <string>
#include <vector>

struct MappedChannel {
  std::uint64_t key = 0;
  std::string name;
  std::int32_t mediaType = 0;
  std::uint16_t stationId = 0;
  LumoMatch match = LumoMatch::Unmatched;
  std::vector<std::string> suggestions;
};

class MappingReport : public ILumoMappingObserver {
public:
  void OnChannel(const LumoMappingEvent& event) override;
  void AddSuggestions(const StationSuggestions& guide, std::size_t count);
  void Print(std::FILE* out, const std::string& database, const std::string& map, bool json) const;
  const std::vector<MappedChannel>& Channels() const { return m_channels; }

private:
  std::vector<MappedChannel> m_channels;
};
