// A logged-in service on a private home (embedded or through lumo-serviced),
// a channel database made from the service's own station facts, and an
// observer that keeps what the mapping told about each channel.
#pragma once

#include "mapping/CChannelMap.h"
#include "mapping/ClumoMapping.h"
#include "platform/folders/Folders.h"
#include "settings/ProxyAndFolders.h"
#include "tests/channel_map/MapTestSupport.h"
#include "tests/epgservice/ServiceTestSupport.h"
#include "tools/channel-generator/StationChannels.h"

#include <map>
#include <vector>

namespace buildertest {

struct Seen {
  LumoMatch match;
  std::uint16_t station;
};

class Recorder : public ILumoMappingObserver {
public:
  void OnChannel(const LumoMappingEvent& e) override { seen[e.Key] = {e.Match, e.StationId}; }
  std::map<std::uint64_t, Seen> seen;
};

inline void RecordPercent(void* context, std::uint16_t percent) {
  static_cast<std::vector<int>*>(context)->push_back(percent);
}

// The mapping's own folder is the login folder of the service library.
inline std::string MappingFolder() {
  std::string folder;
  GetSettingsFolder(folder, false, true);
  return folder + "/lumo/";
}

class BuilderTest : public servicetest::BothWaysTest {
protected:
  void LogIn(const std::string& target = "at.lumo.example") {
    using servicetest::MakeSettings;
    ASSERT_EQ(RVEPG_OK, Create(MakeSettings("mapper", "secret-1", "mapper@mail.example", target)));
    const std::u16string folder = textutil::Utf8ToUtf16(MappingFolder());
    ASSERT_EQ(RVEPG_ERR_ALREADY_LOGGED_IN, RVEPG_LoginLumo(folder.c_str(), MakeSettings("mapper", "secret-1")));
  }
  // The stations of the Austrian guide (Austrian and German ones).
  std::vector<StationFacts> GuideStations() {
    std::vector<StationFacts> stations;
    std::string error;
    EXPECT_TRUE(ReadStationFacts(platform::folders::ExecutableFolder() + "/service/stations.xml", {"AT", "DE"},
                                 stations, error))
        << error;
    return stations;
  }
};

} // namespace buildertest
