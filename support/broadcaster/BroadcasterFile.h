// The broadcaster file ("channelsort_broadcaster.xml"): one "broadcaster" element
// per record, its fields as attributes. Reader and writer of the format.
#pragma once

#include "support/broadcaster/BroadcasterRecord.h"

#include <string>
#include <string_view>
#include <vector>

namespace broadcaster {

struct BroadcasterFileContent {
  std::vector<BroadcasterRecord> records;   // without the terminating record
  std::vector<BroadcasterIndexEntry> index;  // one entry per record, same order
};

// Every "broadcaster" element in document order. Missing numbers are 0, texts are
// cut to kBroadcasterTextBytes, "country" and "tvSystem" go through the code
// tables (-1 when unknown; a missing tvSystem is -1 too). A number that is not
// decimal or does not fit its field refuses the whole file: error then says
// where ("line 12: ..."), and content is left empty.
bool ReadBroadcasterFile(std::string_view xml, BroadcasterFileContent& content, std::string& error);

// Records as a document the reader gives back unchanged; fields at their default
// are left out. comment, when not empty, goes above the root element.
std::string WriteBroadcasterFile(const BroadcasterFileContent& content, std::string_view comment = {});

} // namespace broadcaster
