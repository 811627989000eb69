/*
 * Loads a folder's three data documents into targets, a StationTable and channel guide
 * definitions, then answers look-ups on them. Load reads each file whole, passes it to its reader
 * and keeps the results only when all three files give usable rows.
 */
#include "epgservice/ServiceData.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceTrace.h"
#include "support/text/Text.h"

#include <fstream>
#include <sstream>

namespace epgservice {
namespace {

constexpr std::size_t kMaxDataFileBytes = 64 * 1024 * 1024;

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  // A read error, or a file above 64 MiB, fails the load.
  return !in.bad() && text.size() <= kMaxDataFileBytes;
}

template <typename Reader, typename Rows>
bool LoadFile(const std::string& path, Reader reader, Rows& rows) {
  std::string text;
  if (!ReadWholeFile(path, text)) {
    TracePrint(2, kServiceTraceContext, "ServiceData::Load() - cannot read %s\n", path.c_str());
    return false;
  }
  ReadReport report;
  if (!reader(text, rows, report)) {
    TracePrint(2, kServiceTraceContext, "ServiceData::Load() - %s: %s\n", path.c_str(), report.error.c_str());
    return false;
  }
  if (report.skipped > 0) {
    TracePrint(3, kServiceTraceContext, "ServiceData::Load() - %s: %zu rows skipped, first: %s\n",
               path.c_str(), report.skipped, report.firstSkipped.c_str());
  }
  // A document that parses but keeps no row, such as one where no broadcaster has a station id,
  // fails just like a missing file.
  if (rows.empty()) {
    TracePrint(2, kServiceTraceContext, "ServiceData::Load() - %s holds no usable rows\n", path.c_str());
    return false;
  }
  return true;
}

} // namespace

std::uint32_t ServiceData::Load(const std::string& folder) {
  std::vector<Target> targets;
  std::vector<StationRow> rows;
  std::vector<ChannelGuideDefinition> guides;
  if (!LoadFile(folder + "/targets.xml", ReadTargets, targets) ||
      !LoadFile(folder + "/stations.xml", ReadBroadcasterTable, rows) ||
      !LoadFile(folder + "/channelguides.xml", ReadChannelGuideDefinitions, guides)) {
    return RVEPG_ERR_DATA;
  }
  // The members change only after all three files have loaded, so a failed Load keeps the previous
  // data.
  m_targets = std::move(targets);
  m_stations = StationTable(std::move(rows));
  m_guides = std::move(guides);
  return RVEPG_OK;
}

// This is a linear search. The pointer points into m_targets and stays valid until the next Load.
const Target* ServiceData::FindTarget(std::string_view homeWebsite) const {
  for (const Target& target : m_targets) {
    if (textutil::EqualsNoCase(target.homeWebsite, homeWebsite)) return &target;
  }
  return nullptr;
}

bool ServiceData::ChannelGuideDocument(std::string_view country, std::string& document) const {
  for (const ChannelGuideDefinition& guide : m_guides) {
    if (guide.country == country) {
      // The first definition with this country wins. The document is built anew on each call from
      // the rows of the guide's station countries.
      document = WriteChannelGuide(country, m_stations.RowsOfCountries(guide.stationCountries));
      return true;
    }
  }
  return false;
}

} // namespace epgservice
