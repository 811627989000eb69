// Where the TV application keeps its channel database for the current user.
#pragma once

#include <string>

// <per-user settings folder>/ChannelDatabase.xml; "" when the folder is unknown.
std::string DefaultChannelDatabasePath();
