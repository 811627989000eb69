// Reading the Internet Settings "ProxyServer" value into the system proxy record.
#pragma once

#include "settings/ProxyAndFolders.h"

#include <string_view>

// "h:p" for every scheme, or "scheme=h:p" parts separated by ";". Only the http
// proxy counts; anything unusable leaves the record at "not found".
void ParseProxyServerValue(std::string_view value, RV_SYSTEM_PROXY* out);
