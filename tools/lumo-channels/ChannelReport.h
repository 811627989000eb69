// What lumo-channels prints about a database: the overview of show and the
// lines of list, as text for people or JSON for scripts.
#pragma once

#include "channels/database/CRVChannelDatabase.h"

#include <cstdio>
#include <string>

void PrintOverview(std::FILE* out, const std::string& path, const CRVChannelDatabase& db, bool json);
void PrintChannels(std::FILE* out, const CRVChannellist& list, bool json);
// "DVB-S", "dvbs", "dvb_s" ... -> 5; -2 when no system has that name.
std::int32_t SystemTypeFromText(const std::string& text);
