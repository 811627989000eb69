// Any text into the broadcaster and sort-order file readers. A broadcaster file
// that is read must survive a write and a second read unchanged, and its table
// must answer look-ups by every satellite name it holds the way the records say.
#include "support/broadcaster/BroadcasterDataRules.h"
#include "support/broadcaster/BroadcasterFile.h"
#include "support/broadcaster/SortOrderFile.h"
#include "support/broadcaster/UOptikBroadcasterID.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::vector<std::int32_t> order;
  if (broadcaster::ReadSortOrderFile(text, order, error)) {
    for (std::int32_t id : order) {
      if (id <= 0 || id > 0xFFFF) std::abort();
    }
  } else if (!order.empty() || error.rfind("line ", 0) != 0) {
    std::abort();
  }

  broadcaster::BroadcasterFileContent content;
  if (!broadcaster::ReadBroadcasterFile(text, content, error)) {
    if (error.rfind("line ", 0) != 0 || !content.records.empty()) std::abort();
    return 0;
  }
  if (content.index.size() != content.records.size()) std::abort();
  broadcaster::CheckBroadcasterData(content);

  broadcaster::BroadcasterFileContent again;
  if (!broadcaster::ReadBroadcasterFile(broadcaster::WriteBroadcasterFile(content, "x"), again, error)) std::abort();
  if (again.records != content.records) std::abort();
  for (std::size_t i = 0; i < content.index.size(); ++i) {
    if (again.index[i].weight != content.index[i].weight) std::abort();
  }

  const broadcaster::BroadcasterTable table(std::move(content));
  for (const BroadcasterRecord& r : table.Records()) {
    if (r.satName.empty()) continue;
    std::uint64_t dvb = DvbIdOf(r);
    const std::uint16_t id = UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName(
        table, r.satName.c_str(), r.satProvider.c_str(), true, false, "GB", &dvb);
    const BroadcasterRecord* found = nullptr;
    for (std::uint32_t position : table.WithSatName(r.satName)) {
      if (table.Records()[position].id == id) found = &table.Records()[position];
    }
    if (!found) std::abort();  // the result is always one of the records of that name
  }
  return 0;
}
