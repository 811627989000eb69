// The maker's name as the platform layers use it: registry key and folder name.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view kVendorKey = "Ruvo";     // registry key paths
inline constexpr std::string_view kVendorFolder = "ruvo";  // runtime and system folders

} // namespace platform
