/*
 * Answers the settings code's version, class and hardware queries from Linux sources.
 * CurrentVersion keeps the fixed defaults of OsVersion and only fills in whether the kernel is
 * 64-bit. VersionAtLeast and WindowsClass apply their rules to any version, and the global
 * functions apply them to the current one. GetSystemInfo reads total memory from /proc/meminfo and
 * the processor clock from the registry store's LocalMachine hive.
 */
#include "platform/system/SystemInfo.h"

#include "platform/registry/CRVRegistry.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>

namespace platform::system {
namespace {

bool KernelIs64Bit() {
  // A 64-bit build can only be running on a 64-bit kernel.
  if (sizeof(void*) == 8) return true;
  // A 32-bit program on a 64-bit kernel, like a 32-bit program on 64-bit Windows.
  struct utsname name{};
  if (uname(&name) != 0) return false;
  const std::string_view machine(name.machine);
  // Machine names such as x86_64 or aarch64 contain "64"; s390x does not, so it is matched by
  // name.
  return machine.find("64") != std::string_view::npos || machine == "s390x";
}

} // namespace

OsVersion CurrentVersion() {
  OsVersion v;
  v.is64Bit = KernelIs64Bit();
  return v;
}

bool VersionAtLeast(const OsVersion& v, std::uint32_t major, std::uint32_t minor) {
  if (!v.isNt) return false;
  std::uint32_t vMinor = v.minor;
  // A 6.2 that is confirmed as 6.3 or later compares as 6.3. With the defaults, (6, 3) is true
  // while (6, 4) and (10, 0) are false.
  if (v.major == 6 && v.minor == 2 && v.confirmedAtLeast63) vMinor = 3;
  return v.major > major || (v.major == major && vMinor >= minor);
}

int WindowsClass(const OsVersion& v) {
  const int wide = v.is64Bit ? 1 : 0;
  if (!v.isNt) return 0;
  // 5.0 is class 0 and later 5.x is 1 (2 when 64-bit). 6.0 gives 3 or 4, 6.1 gives 5 or 6, and
  // later 6.x gives 7. Any other major gives 5 or 6, and non-NT gives 0.
  if (v.major == 5) return v.minor == 0 ? 0 : 1 + wide;
  if (v.major == 6) {
    if (v.minor == 0) return 3 + wide;
    if (v.minor == 1) return 5 + wide;
    return 7;
  }
  return 5 + wide;
}

std::uint32_t MemoryMBFromMeminfo(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemTotal:";
  std::size_t pos = 0;
  while (pos < meminfo.size()) {
    std::size_t eol = meminfo.find('\n', pos);
    if (eol == std::string_view::npos) eol = meminfo.size();
    std::string_view line = meminfo.substr(pos, eol - pos);
    pos = eol + 1;
    if (line.substr(0, kKey.size()) != kKey) continue;
    line.remove_prefix(kKey.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t kb = 0;
    std::size_t digits = 0;
    // Stops adding digits once the total reaches 2^50 kB, so the sum stays within 64 bits.
    for (; digits < line.size() && line[digits] >= '0' && line[digits] <= '9' && kb < (1ULL << 50); ++digits)
      kb = kb * 10 + static_cast<std::uint64_t>(line[digits] - '0');
    if (digits == 0) return 0;
    const std::string_view unit = line.substr(digits);
    if (unit.find("kB") == std::string_view::npos) return 0;
    // Divides by 1024 and drops the remainder, so 2047 kB gives 1 MB; anything above 32 bits is
    // clamped to 0xFFFFFFFF.
    const std::uint64_t mb = kb >> 10;  // bytes >> 20
    return mb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(mb);
  }
  return 0;
}

} // namespace platform::system

bool IsWindowsVersionAtLeast(std::uint32_t major, std::uint32_t minor) {
  return platform::system::VersionAtLeast(platform::system::CurrentVersion(), major, minor);
}

int GetWindowsClass() { return platform::system::WindowsClass(platform::system::CurrentVersion()); }

bool Is64BitWindows() { return platform::system::CurrentVersion().is64Bit; }

int GetSystemInfo(std::uint32_t* outMemoryMB, std::uint32_t* outProcessorMHz) {
  if (outMemoryMB == nullptr || outProcessorMHz == nullptr) return 0;
  std::ifstream in("/proc/meminfo");
  std::ostringstream text;
  text << in.rdbuf();
  const std::uint32_t memory = platform::system::MemoryMBFromMeminfo(text.str());
  // Memory is written only when it was read. The MHz output is left to ReadDword, whose result is
  // returned as is.
  if (memory == 0) return 0;
  *outMemoryMB = memory;
  CRVRegistry cpu(platform::registry::Root::LocalMachine, "Hardware\\Description\\System\\CentralProcessor\\0");
  return cpu.ReadDword("~MHz", outProcessorMHz);
}
