/*
 * Implements the trace test fixture. SetUp gives each test a shared-memory name suffix of its own
 * and clears environment switches earlier tests may have set. It also creates a fresh temporary
 * folder that serves as the common data folder and holds base.log. TearDown frees the process
 * cache, unlinks the block under the same name and deletes the folder. The file helpers read and
 * write whole files in binary mode. TerminateAll drops the calling thread's references one at a
 * time.
 */
#include "TraceFixture.h"

#include "platform/shm/SharedMemory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

void TraceTest::SetUp() {
  // The static counter grows across tests of one program, so a block left behind by one test is
  // never reused by the next.
  static int counter = 0;
  const std::string suffix =
      "test" + std::to_string(getpid()) + "_" + std::to_string(++counter);
  setenv("RV_TRACE_SHM_SUFFIX", suffix.c_str(), 1);
  // setenv persists for the whole process, so switches set by an earlier test must be cleared
  // here.
  unsetenv("RV_TRACE_SHM_FAIL");
  unsetenv("RV_DEBUG_OUTPUT");
  char tmpl[] = "/tmp/rvtrace-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  m_dir = tmpl;
  m_log = m_dir + "/base.log";
  setenv("RV_COMMON_DATA_DIR", m_dir.c_str(), 1);
}

void TraceTest::TearDown() {
  // The cache is freed before the block is unlinked, while RV_TRACE_SHM_SUFFIX still names this
  // test's block.
  RVDEBUG_GM_FreeProcessCache();
  platform::shm::Unlink(RVDEBUG_GM_ObjectName());
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing in TearDown.
  std::filesystem::remove_all(m_dir, ec);
}

void TraceTest::InitFile(std::int32_t level, std::uint32_t mask, std::uint32_t headerMode) {
  // A failed ASSERT inside this helper only returns from the helper, so the calling test continues
  // unless it checks HasFatalFailure.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, level, mask, 0, 1), 1);
  TraceSetHeaderMode(headerMode);
  // The header mode is set first. Lines written afterwards recreate the file, so tests reading
  // m_log see only their own lines.
  std::remove(m_log.c_str()); // drop the header block
}

std::string TraceTest::ReadFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> TraceTest::ReadLines(const std::string& path) const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(path));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

void TraceTest::WriteFile(const std::string& path, const std::string& text) const {
  // The temporary stream is flushed and closed at the end of this statement.
  std::ofstream(path, std::ios::binary) << text;
}

bool TraceTest::Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

void TerminateAll() {
  // The bound of 200 stops the loop if references never run out. The loop ends as soon as the
  // process entry is gone.
  for (int i = 0; i < 200; ++i) {
    const RVDEBUG_PROCESS_INFO* proc = RVDEBUG_GetProcInfoPtr(RVDEBUG_CurrentProcessId(), 0, 0);
    if (proc == nullptr)
      return;
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  }
}
