// Plain walks over a channel map document: the text rules the map compares by,
// and the document scans that the map's key index replaces (kept as the
// reference the index is tested against).
#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace channelmap {

// What a query compares: the concatenated text of every text node below.
std::string NodeText(pugi::xml_node node);
// Text as the document keeps it through a save and a load: control characters
// (a carriage return would come back as a line feed) become blanks, malformed
// UTF-8 the replacement character. Stored and looked-up keys both pass here.
std::string StorableText(std::string_view text);
// True when StorableText would give the text back unchanged.
bool IsStorableAsIs(std::string_view text);
// An element name without a prefix; anything else could change what a look-up means.
bool IsPlainElementName(std::string_view name);
// First "channel" child of root with a child element `name` whose text is
// `value`, both compared in their storable form.
pugi::xml_node ScanChannelByKey(pugi::xml_node root, std::string_view name, std::string_view value);
// The same for "_channel" under root's info/unmatched.
pugi::xml_node ScanUnmatchedByKey(pugi::xml_node root, std::string_view name, std::string_view value);

} // namespace channelmap
