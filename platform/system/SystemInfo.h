// Version, processor and memory queries of the settings defaults. Linux
// reports itself as the newest Windows the program knows: NT 6.2 confirmed as
// 6.3 or later (what a current Windows tells a program without a manifest),
// class 7, and 64-bit on a 64-bit kernel.
#pragma once

#include <cstdint>
#include <string_view>

bool IsWindowsVersionAtLeast(std::uint32_t major, std::uint32_t minor);
int GetWindowsClass();
bool Is64BitWindows();
// Total memory in MB and the first processor's clock in MHz; 1 when both were
// read, else 0 with the outputs set as far as they were read.
int GetSystemInfo(std::uint32_t* outMemoryMB, std::uint32_t* outProcessorMHz);

namespace platform::system {

struct OsVersion {
  bool isNt = true;
  std::uint32_t major = 6;
  std::uint32_t minor = 2;
  bool confirmedAtLeast63 = true;  // 6.2 reported, 6.3 or later confirmed
  bool is64Bit = true;
};

// What this machine reports.
OsVersion CurrentVersion();
// The rules of the two queries for any reported version.
bool VersionAtLeast(const OsVersion& v, std::uint32_t major, std::uint32_t minor);
int WindowsClass(const OsVersion& v);
// "MemTotal:  16318412 kB" -> 15935; 0 when the text does not say.
std::uint32_t MemoryMBFromMeminfo(std::string_view meminfo);

} // namespace platform::system
