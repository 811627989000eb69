// The sort-order file ("channelsort_sortorder.xml"): "sorting" elements whose
// "broadCasterID" attributes, in document order, make the order of channel lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace broadcaster {

// The ids of the "sorting" elements whose "follow" is above 0. Ids that name no
// broadcaster (0, negative, above 65535, not a number) are left out. False with
// error ("line 3: ...") when the text is not XML; list is then empty.
bool ReadSortOrderFile(std::string_view xml, std::vector<std::int32_t>& list, std::string& error);

} // namespace broadcaster
