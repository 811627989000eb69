// The tables' own lines reach the trace log under their context, and only when
// switched on.
#include "tests/broadcaster/BroadcasterFixture.h"

#include "platform/shm/SharedMemory.h"
#include "support/broadcaster/MoxLog.h"
#include "support/broadcaster/UOptikBroadcasterID.h"
#include "support/trace/RVTrace.h"
#include "support/trace/RVTraceInternal.h"
#include "tests/common/TestSupport.h"

#include <unistd.h>

namespace {

// Adds a trace log file inside the test folder, so the fixture's cleanup also removes the log.
class MoxLogLines : public BroadcasterFolder {
protected:
  void SetUp() override {
    BroadcasterFolder::SetUp();
    // The suffix carries the process id, so test processes running at once get different values.
    setenv("RV_TRACE_SHM_SUFFIX", ("moxlog" + std::to_string(getpid())).c_str(), 1);
    m_log = m_folder + "/trace.log";
  }
  // Switches logging off, ends this thread's trace and releases the trace's shared memory before
  // the base class removes the folder that holds the log.
  void TearDown() override {
    broadcaster::SetMoxLogEnabled(false);
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    RVDEBUG_GM_FreeProcessCache();
    platform::shm::Unlink(RVDEBUG_GM_ObjectName());
    BroadcasterFolder::TearDown();
  }
  void StartTrace(std::uint32_t context) {
    ASSERT_EQ(1, TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, context, 0, 1));
    TraceSetHeaderMode(1);
    // The file is deleted after setup, so what the test later reads holds only lines written by
    // Work.
    std::remove(m_log.c_str());
  }
  // Runs a load that fails, one that succeeds and a look-up the country decides.
  void Work() {
    // Points the tables at a folder that does not exist, so this first load fails and writes the
    // "didn't find" line with the full path.
    Tables().SetResourcesFolder(m_folder + "/missing");
    Tables().InitBroadcasterTable();
    LoadBroadcasters(
        "<broadcaster id=\"1\" name=\"First\" country=\"DE\" satName=\"Same\"/>\n"
        "<broadcaster id=\"2\" name=\"Second\" country=\"AT\" satName=\"Same\" icon=\"two\"/>\n");
    // Both rows carry the satellite name "Same". With no provider and country AT, the look-up
    // collects both, prefers record 2 and reports its icon.
    UOptikBroadcasterID::GetBroadcasterIDAndDVBIDFromSatName("Same", nullptr, false, false, "AT", nullptr);
  }
  std::string m_log;
};

TEST_F(MoxLogLines, WrittenWhenSwitchedOn) {
  StartTrace(RVDEBUG_CTX_ALL);
  broadcaster::SetMoxLogEnabled(true);
  Work();
  const std::string log = testsupport::ReadFile(m_log);
  EXPECT_TRUE(testsupport::Has(log, "InitBroadcasterTable(): didn't find Broadcasters from resources: " + m_folder +
                                        "/missing/channelsort_broadcaster.xml"))
      << log;
  EXPECT_TRUE(testsupport::Has(log, "InitBroadcasterTable(): found 2 Broadcasters")) << log;
  EXPECT_TRUE(testsupport::Has(log, "mox: ### multiple stations found -> prefer country AT: Second")) << log;
  EXPECT_TRUE(testsupport::Has(log, "-> icon two")) << log;
}

// Logging switched off writes nothing. Then the trace is started for the channel database context
// only, and even with logging on the tables' lines stay out.
TEST_F(MoxLogLines, SilentWhenOffOrOutOfContext) {
  StartTrace(RVDEBUG_CTX_ALL);
  broadcaster::SetMoxLogEnabled(false);
  Work();
  EXPECT_EQ("", testsupport::ReadFile(m_log));

  // The running trace has to be ended before it can be started again with another context.
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  StartTrace(RVDEBUG_CTX_CHANNELDB);
  broadcaster::SetMoxLogEnabled(true);
  Work();
  EXPECT_EQ("", testsupport::ReadFile(m_log));
}

} // namespace
