// Any text into the readers of the service's documents (targets, station
// database and channel guides, guide definitions). Rows that are read must
// survive a write and a second read unchanged.
#include "epgservice/ServiceDataReader.h"
#include "epgservice/StationTable.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace epgservice;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ReadReport report;
  std::vector<Target> targets;
  // All readers get the same text and share one report; these calls are checked only for not
  // crashing, and the result of the country lookup is discarded.
  ReadTargets(text, targets, report);
  std::vector<ChannelGuideDefinition> guides;
  ReadChannelGuideDefinitions(text, guides, report);
  ChannelGuideCountry(text);

  std::vector<StationRow> rows;
  // The round trip below runs only for text the broadcaster reader accepts.
  if (!ReadBroadcasterTable(text, rows, report)) return 0;
  const StationTable table(rows);
  for (const StationRow& row : rows) {
    StationRow merged;
    // Each row read must be found again by its lumoId in a table built from those same rows.
    if (!table.GetStation(row.lumoId, merged)) std::abort();
    table.FindByName(row.name);
    table.FindByVbi(VbiQuery{row.vpsCni, row.wst830Fmt1, row.wst830Fmt2, row.wstX26});
    table.FindByDvb(DvbQuery{row.onid, row.sid, row.tsid});
  }
  std::vector<StationRow> again;
  // Rows written as a "de" channel guide must read back to the same count and order, with every
  // compared field unchanged.
  if (!ReadBroadcasterTable(WriteChannelGuide("de", rows), again, report)) std::abort();
  if (again.size() != rows.size()) std::abort();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const StationRow& a = rows[i];
    const StationRow& b = again[i];
    if (a.lumoId != b.lumoId || a.id != b.id || a.name != b.name || a.nameShort != b.nameShort ||
        a.country != b.country || a.satName != b.satName || a.satProvider != b.satProvider ||
        a.vpsCni != b.vpsCni || a.wst830Fmt1 != b.wst830Fmt1 || a.wst830Fmt2 != b.wst830Fmt2 ||
        a.wstX26 != b.wstX26 || a.onid != b.onid || a.sid != b.sid || a.tsid != b.tsid) {
      std::abort();
    }
  }
  return 0;
}
