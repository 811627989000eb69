// A key's value in a settings record as text, and back (the tools' view).
// Numbers "%d" (the two schedule periods unsigned), switches "0"/"1",
// rectangles "left,top,right,bottom", texts as they are.
#pragma once

#include "settings/SettingsKeyTable.h"

#include <string>
#include <string_view>

std::string RV_SettingsValueText(const RV_SETTINGS& record, const RVSettingsKey& row);
// The value as shown: secrets as "********" (empty stays empty), the proxy's
// password likewise.
std::string RV_SettingsValueShown(const RV_SETTINGS& record, const RVSettingsKey& row);
// False with `error` set when the text is not a value of the key's type or does
// not fit its field; the record is unchanged then.
bool RV_SetSettingsValueText(RV_SETTINGS& record, const RVSettingsKey& row, std::string_view text,
                             std::string& error);
