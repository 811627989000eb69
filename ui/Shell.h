// What the desktop does for us: opening a file with its default program.
#pragma once

#include <string>

namespace ui {

// A relative `file` is taken relative to `workingFolder`. false when the file does
// not exist or no program accepted it.
bool OpenWithDefaultProgram(const std::string& file, const std::string& workingFolder = {});

} // namespace ui
