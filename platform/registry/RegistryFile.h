// The text format of a hive file (a subset of the registry export format):
//
//   ; comment
//   [Software\Vendor\Key]
//   "Name"="text with \\ and \" escaped"
//   @="the key's default value"
//   "Count"=dword:0000001f
//
// UTF-8, an optional BOM and an optional "Windows Registry Editor..." or
// "REGEDIT4" first line. Lines that do not fit are skipped and counted.
#pragma once

#include "platform/registry/RegistryStore.h"

#include <map>
#include <string>
#include <string_view>

namespace platform::registry {

struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct HiveData {
  // key path (normalised: no leading, trailing or doubled "\") -> value name -> value
  std::map<std::string, std::map<std::string, Value, NoCaseLess>, NoCaseLess> keys;
  int skippedLines = 0;
};

HiveData ParseHiveText(std::string_view text);
std::string NormaliseKeyPath(std::string_view path);

} // namespace platform::registry
