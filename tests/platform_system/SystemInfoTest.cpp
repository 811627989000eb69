/*
 * Tests the system info layer: WindowsClass and VersionAtLeast against a table of version tuples,
 * total memory parsed from meminfo text, and GetSystemInfo against this machine's /proc/meminfo.
 * The live calls are expected to report the newest class.
 */
#include "platform/system/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace platform::system;

namespace {

TEST(SystemInfo, VersionRules) {
  struct Row { OsVersion v; int windowsClass; bool atLeast61, atLeast63, atLeast100; };
  // Rows that differ only in the last field split into two classes, for example 3 or 4 for 6.0. A
  // major version other than 5 or 6, such as 10.0 or 4.0, falls back to 6 or 5 by that same field.
  const Row rows[] = {
      {{false, 6, 1, false, true}, 0, false, false, false},  // not NT
      {{true, 5, 0, false, false}, 0, false, false, false},
      {{true, 5, 1, false, false}, 1, false, false, false},
      {{true, 5, 2, false, true}, 2, false, false, false},
      {{true, 6, 0, false, false}, 3, false, false, false},
      {{true, 6, 0, false, true}, 4, false, false, false},
      {{true, 6, 1, false, false}, 5, true, false, false},
      {{true, 6, 1, false, true}, 6, true, false, false},
      {{true, 6, 2, false, true}, 7, true, false, false},
      {{true, 6, 2, true, true}, 7, true, true, false},     // 6.2 confirmed as 6.3 or later
      {{true, 6, 3, false, false}, 7, true, true, false},
      {{true, 10, 0, false, true}, 6, true, true, true},    // other major versions: 5 or 6
      {{true, 4, 0, false, false}, 5, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.v.major) + "." + std::to_string(row.v.minor));
    EXPECT_EQ(WindowsClass(row.v), row.windowsClass);
    EXPECT_EQ(VersionAtLeast(row.v, 6, 1), row.atLeast61);
    EXPECT_EQ(VersionAtLeast(row.v, 6, 3), row.atLeast63);
    EXPECT_EQ(VersionAtLeast(row.v, 10, 0), row.atLeast100);
  }
  // This machine: the newest class, a 64-bit system.
  EXPECT_EQ(GetWindowsClass(), 7);
  EXPECT_TRUE(IsWindowsVersionAtLeast(6, 3));
  if (sizeof(void*) == 8) {
    EXPECT_TRUE(Is64BitWindows());
  }
}

TEST(SystemInfo, MemoryFromMeminfo) {
  // 16318412 kB divided by 1024 is 15935.95, so 15935 shows the result is truncated. The 2048 kB
  // row shows MemTotal is found even when it is not the first line.
  EXPECT_EQ(MemoryMBFromMeminfo("MemTotal:       16318412 kB\nMemFree: 1 kB\n"), 15935u);
  EXPECT_EQ(MemoryMBFromMeminfo("MemFree: 1 kB\nMemTotal: 2048 kB\n"), 2u);
  EXPECT_EQ(MemoryMBFromMeminfo("MemTotal: lots\n"), 0u);
  EXPECT_EQ(MemoryMBFromMeminfo("MemTotal: 1024\n"), 0u);  // no unit: not understood
  EXPECT_EQ(MemoryMBFromMeminfo(""), 0u);
}

TEST(SystemInfo, GetSystemInfoReadsMemoryAndTheRegistryClock) {
  char tmpl[] = "/tmp/sysinfo_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // Points the registry at an empty folder so no stored hive value is read.
  setenv("RV_REGISTRY_DIR", tmpl, 1);
  std::uint32_t memory = 0, mhz = 0;
  const int ok = GetSystemInfo(&memory, &mhz);
  std::ifstream in("/proc/meminfo");
  std::string first;
  std::getline(in, first);
  // Only the first line is compared, which on Linux is MemTotal.
  EXPECT_EQ(memory, MemoryMBFromMeminfo(first));
  EXPECT_GT(memory, 0u);
  if (ok == 1) {
    EXPECT_GT(mhz, 0u);
  } else {
    EXPECT_EQ(mhz, 0u);  // no clock on this machine: reported as a failure
  }
  // A null memory pointer makes the call fail with 0.
  EXPECT_EQ(GetSystemInfo(nullptr, &mhz), 0);
  unsetenv("RV_REGISTRY_DIR");
  std::filesystem::remove_all(tmpl);
}

} // namespace
