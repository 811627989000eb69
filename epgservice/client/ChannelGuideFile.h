// The downloaded channel guide: stored in the login folder, opened for look-ups.
#pragma once

#include "epgservice/StationTable.h"

#include <cstdint>
#include <string>

namespace epgservice {

class ChannelGuideFile {
public:
  static constexpr const char* kFileName = "lumo_channelguide.xml";

  // Replaces the stored guide atomically (mode 0600, folder created 0700).
  // RVEPG_OK, RVEPG_INFO_CHANNELGUIDE_CURRENT when the stored guide has the same
  // bytes (left untouched), or RVEPG_ERR_FOLDER.
  static std::uint32_t Store(const std::string& loginFolder, const std::string& document);

  // RVEPG_OK, RVEPG_ERR_NO_CHANNELGUIDE (no file, not a guide, no stations).
  std::uint32_t Open(const std::string& loginFolder);
  void Close();
  bool IsOpen() const { return m_open; }
  const StationTable& Stations() const { return m_stations; }

private:
  bool m_open = false;
  StationTable m_stations;
};

} // namespace epgservice
