/*
 * Stores the channel guide document in a fixed file of the login folder and loads it back into a
 * StationTable for look-ups. Store is static and only writes bytes. Open reads the file, parses it
 * as a broadcaster table and keeps its rows, and IsOpen tells whether the last Open succeeded.
 */
#include "epgservice/client/ChannelGuideFile.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceDataReader.h"
#include "epgservice/ServiceTrace.h"
#include "platform/files/Files.h"
#include "platform/folders/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace epgservice {
namespace {

constexpr std::size_t kMaxGuideBytes = 64 * 1024 * 1024;

bool ReadFile(const std::string& path, std::string& text) {
  return platform::files::ReadFile(path, text, kMaxGuideBytes);
}

// Reads errno, so it must be called right after the failing folder call.
std::uint32_t FolderFailure(const std::string& what, const std::string& path) {
  TracePrint(2, kServiceTraceContext, "ChannelGuideFile::Store() - %s %s: %s\n", what.c_str(), path.c_str(),
             std::strerror(errno));
  return RVEPG_ERR_FOLDER;
}

} // namespace

std::uint32_t ChannelGuideFile::Store(const std::string& loginFolder, const std::string& document) {
  if (loginFolder.empty()) {
    TracePrint(2, kServiceTraceContext, "ChannelGuideFile::Store() - no login folder\n");
    return RVEPG_ERR_FOLDER;
  }
  if (!platform::folders::CreateFolderTree(loginFolder)) return FolderFailure("cannot create", loginFolder);
  const std::string path = loginFolder + "/" + kFileName;
  std::string stored;
  // Equal bytes skip the write; an unreadable or different stored file falls through and is
  // overwritten.
  if (ReadFile(path, stored) && stored == document) return RVEPG_INFO_CHANNELGUIDE_CURRENT;

  std::string error;
  if (!platform::files::WriteFileAtomic(path, document, 0600, &error)) {
    TracePrint(2, kServiceTraceContext, "ChannelGuideFile::Store() - cannot write %s: %s\n", path.c_str(),
               error.c_str());
    return RVEPG_ERR_FOLDER;
  }
  return RVEPG_OK;
}

std::uint32_t ChannelGuideFile::Open(const std::string& loginFolder) {
  // Closing first leaves the object closed with an empty table when this Open fails.
  Close();
  const std::string path = loginFolder + "/" + kFileName;
  std::string text;
  // The empty-folder test comes before the read, so "/lumo_channelguide.xml" is never read.
  if (loginFolder.empty() || !ReadFile(path, text)) {
    TracePrint(2, kServiceTraceContext, "ChannelGuideFile::Open() - cannot read %s\n", path.c_str());
    return RVEPG_ERR_NO_CHANNELGUIDE;
  }
  std::vector<StationRow> rows;
  ReadReport report;
  // A parsed table with no rows counts as no guide; the trace then says "no stations" unless the
  // reader gave an error.
  if (!ReadBroadcasterTable(text, rows, report) || rows.empty()) {
    TracePrint(2, kServiceTraceContext, "ChannelGuideFile::Open() - %s: %s\n", path.c_str(),
               report.error.empty() ? "no stations" : report.error.c_str());
    return RVEPG_ERR_NO_CHANNELGUIDE;
  }
  m_stations = StationTable(std::move(rows));
  m_open = true;
  return RVEPG_OK;
}

void ChannelGuideFile::Close() {
  m_open = false;
  m_stations = StationTable();
}

} // namespace epgservice
