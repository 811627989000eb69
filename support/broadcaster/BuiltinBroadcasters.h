// The built-in broadcaster table, generated at build time from the shipped
// channelsort_broadcaster.xml, so the two cannot differ.
#pragma once

#include "support/broadcaster/BroadcasterFile.h"

namespace broadcaster {

BroadcasterFileContent BuiltinBroadcasterContent();

} // namespace broadcaster
