// Initialisation, re-initialisation, termination, the log files and the limits
// of one process.
#include "TraceFixture.h"

#include "platform/debug/DebugOutput.h"

#include <condition_variable>
#include <mutex>
#include <regex>
#include <sys/stat.h>
#include <thread>

namespace {

// Prints at least four uppercase hex digits, the form the trace uses for ids in its messages.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X", value);
  return text;
}

// The concatenation assumes the block name begins with '/'. On Linux, POSIX shared memory objects
// appear under /dev/shm.
bool ShmExists(const std::string& name) { return access(("/dev/shm" + name).c_str(), F_OK) == 0; }

// Returns nullptr once the calling thread's slot has been reset, which the tests use to detect
// removal.
const RVDEBUG_THREAD_INFO* OwnSlot() {
  return RVDEBUG_GetThreadInfoPtr(RVDEBUG_CurrentProcessId(), RVDEBUG_CurrentThreadId(), 0, 0);
}

// Runs `count` threads that each initialise and then wait until released.
class ParkedThreads {
public:
  // Each thread records its TraceInitEx result and then blocks. The constructor waits until all
  // count results are in, so while the object lives every successful thread holds a slot at the
  // same time.
  explicit ParkedThreads(int count) {
    for (int i = 0; i < count; ++i)
      m_threads.emplace_back([this] {
        // With a null file name, the default log file in the common data folder is used.
        const int rc = TraceInitEx(1, RVDEBUG_OUT_FILE, nullptr, 0, 2, RVDEBUG_CTX_ALL, 0, 1);
        std::unique_lock lock(m_mutex);
        m_results.push_back(rc);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_release; });
        lock.unlock();
        // Only threads whose initialisation succeeded drop a reference, which keeps the counts
        // balanced.
        if (rc == 1)
          TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
      });
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return static_cast<int>(m_results.size()) == count; });
  }
  // m_release is set under the mutex before notifying, so no waiting thread can miss it. Joining
  // guarantees every slot is released once the object is destroyed.
  ~ParkedThreads() {
    {
      std::lock_guard lock(m_mutex);
      m_release = true;
    }
    m_changed.notify_all();
    for (auto& t : m_threads)
      t.join();
  }
  int Succeeded() {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (int rc : m_results)
      n += rc == 1;
    return n;
  }

private:
  std::vector<std::thread> m_threads;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<int> m_results;
  bool m_release = false;
};

} // namespace

TEST_F(TraceTest, FirstInitWritesTheHeaderBlock) {
  // The fourth argument is 1 and the last is 0, as in a first start that writes the header block.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 1, 2, 0x20004000, 0, 0), 1);
  const auto lines = ReadLines(m_log);
  const char* expected[] = {
      R"(MSG  --- RVDEBUG -----------------------------------------------)",
      R"(MSG  Build time    = [A-Z][a-z]{2} [ \d]\d \d{4}, \d\d:\d\d:\d\d \(last rebuild of RVDEBUG\))",
      R"(MSG  Run time      = \d\d/\d\d/\d\d, \d\d:\d\d:\d\d)",
      "MSG  Logfile       = .*",
      R"(MSG  Debug level   = 2    )",
      R"(MSG  Context flags = 0x20004000)",
      R"(MSG  -----------------------------------------------------------)",
  };
  ASSERT_EQ(lines.size(), std::size(expected));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Anything before the "MSG " tag is ignored; only the text from the tag on must match the
    // pattern.
    const std::size_t tag = lines[i].find("MSG ");
    ASSERT_NE(tag, std::string::npos) << lines[i];
    EXPECT_TRUE(std::regex_match(lines[i].substr(tag), std::regex(expected[i]))) << lines[i];
  }
  // The Logfile line carries the exact path followed by four spaces.
  EXPECT_NE(lines[3].find("Logfile       = " + m_log + "    "), std::string::npos) << lines[3];
}

TEST_F(TraceTest, SecondInitKeepsOrAppliesParameters) {
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 7, RVDEBUG_CTX_ALL, 0, 1), 1);
  TraceSetHeaderMode(1);
  std::uint32_t otherThread = 0;
  std::mutex m;
  std::condition_variable cv;
  bool otherReady = false, done = false;
  std::thread other([&] {
    // The other thread's zero parameters are ignored because the process is already initialised.
    // It stays parked so its slot can be inspected later.
    TraceInitEx(1, 0, nullptr, 0, 0, 0, 0, 1);
    std::unique_lock lock(m);
    otherThread = RVDEBUG_CurrentThreadId();
    otherReady = true;
    cv.notify_all();
    cv.wait(lock, [&] { return done; });
  });
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return otherReady; });
  }
  // Removing the log leaves only what the re-initialisation itself writes.
  std::remove(m_log.c_str());

  const std::string second = m_dir + "/second.log";
  // The seventh argument 0 keeps the old file, level and mask. The notice and the next line
  // therefore go to m_log, and second.log is never created.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, second.c_str(), 0, 2, RVDEBUG_CTX_CHANNELDB, 0, 0), 1);
  TracePrint(5, RVDEBUG_CTX_WIZARD, "old level and mask still apply");
  EXPECT_EQ(ReadFile(m_log), "     --- RVDEBUG: already initialized  -> Keep old debug parameters\n"
                             "     old level and mask still apply\n");
  EXPECT_FALSE(Exists(second));

  std::remove(m_log.c_str());
  // The seventh argument 1 applies the new file, level 7 and the CHANNELDB mask. The WIZARD line
  // is then filtered out and nothing reaches m_log.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, second.c_str(), 0, 7, RVDEBUG_CTX_CHANNELDB, 1, 0), 1);
  TracePrint(5, RVDEBUG_CTX_WIZARD, "filtered by the new mask");
  TracePrint(5, RVDEBUG_CTX_CHANNELDB, "to the new file");
  EXPECT_FALSE(Exists(m_log));
  EXPECT_EQ(ReadFile(second), "     --- RVDEBUG: already initialized  -> Use new debug parameters\n\n"
                              "     to the new file\n");
  // Level and mask reach every thread of the process.
  const RVDEBUG_THREAD_INFO* slot =
      RVDEBUG_GetThreadInfoPtr(RVDEBUG_CurrentProcessId(), otherThread, 1, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->iDebugLevel, 7);
  EXPECT_EQ(slot->dwContextMask, RVDEBUG_CTX_CHANNELDB);
  {
    std::lock_guard lock(m);
    done = true;
  }
  cv.notify_all();
  other.join();
}

TEST_F(TraceTest, ReferencesCountDownAndTheLastProcessRemovesTheBlock) {
  const std::string name = RVDEBUG_GM_ObjectName();
  // Two initialisations on one thread give it two references; each TraceTerminateThread with reset
  // removes one.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  TraceSetHeaderMode(1);
  std::remove(m_log.c_str());
  EXPECT_TRUE(ShmExists(name));

  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  TracePrint(2, RVDEBUG_CTX_ALL, "one reference left");
  ASSERT_NE(OwnSlot(), nullptr);
  // With one reference left, the thread still writes; level 2 lines carry the ERR tag.
  EXPECT_EQ(OwnSlot()->cRefCount, 1);

  // The last reference of the last process goes away. The process entry disappears and the shared
  // block is unlinked.
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  TracePrint(2, RVDEBUG_CTX_ALL, "not initialised any more");
  // Setters called after termination must not recreate the block or write anything.
  TraceSetVerboseLevel(9); // quietly nothing
  EXPECT_EQ(ReadFile(m_log), "ERR  one reference left\n");
  EXPECT_EQ(RVDEBUG_GetProcInfoPtr(RVDEBUG_CurrentProcessId(), 0, 0), nullptr);
  EXPECT_FALSE(ShmExists(name));

  // A new start creates a new block.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  EXPECT_TRUE(ShmExists(name));
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
}

TEST_F(TraceTest, TerminateWithoutResetKeepsTheThreadsSettingsForItsNextInit) {
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  std::thread([&] {
    // A failed ASSERT inside the lambda returns from the lambda only, so join still runs.
    ASSERT_EQ(TraceInitEx(1, 0, nullptr, 0, 0, 0, 0, 1), 1);
    // Terminating without reset drops the count to 0 but keeps the slot and its inherited level 2.
    // The next initialisation on this thread finds these settings again.
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 0);
    ASSERT_NE(OwnSlot(), nullptr);
    EXPECT_EQ(OwnSlot()->cRefCount, 0);
    EXPECT_EQ(OwnSlot()->iDebugLevel, 2);
    const std::uint32_t self = RVDEBUG_CurrentThreadId();
    ASSERT_EQ(TraceInitEx(1, 0, nullptr, 0, 0, 0, 0, 1), 1);
    // Terminating with reset after the second initialisation removes the slot entirely. The main
    // thread still holds a reference, so the process entry survives.
    TraceTerminateThread(self, 1);
    EXPECT_EQ(OwnSlot(), nullptr); // reset
  }).join();
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
}

TEST_F(TraceTest, RotationKeepsTenGenerations) {
  WriteFile(m_log, "generation 0\n");
  for (int n = 1; n <= 10; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/base%02d.log", n);
    WriteFile(m_dir + name, "generation " + std::to_string(n) + "\n");
  }
  // Rotation (fourth argument 1) shifts base.log to base01.log and each baseNN.log one number up.
  // base10.log's old content is dropped, base11.log is never created, and the new base.log holds
  // only the header.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 1, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  for (int n = 1; n <= 10; ++n) {
    char name[64];
    std::snprintf(name, sizeof name, "/base%02d.log", n);
    EXPECT_EQ(ReadFile(m_dir + name), "generation " + std::to_string(n - 1) + "\n") << name;
  }
  EXPECT_FALSE(Exists(m_dir + "/base11.log"));
  EXPECT_NE(ReadFile(m_log).find("--- RVDEBUG ---"), std::string::npos);
  EXPECT_EQ(ReadFile(m_log).find("generation"), std::string::npos);

  // Without an extension the number goes at the end; without rotation the file grows.
  const std::string bare = m_dir + "/bare";
  WriteFile(bare, "old\n");
  // Without an extension the generation number is appended directly, giving bare01.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, bare.c_str(), 1, 2, RVDEBUG_CTX_ALL, 1, 1), 1);
  EXPECT_EQ(ReadFile(bare + "01"), "old\n");
  // Rotation 0 with the seventh argument 1 reopens the file to append, so no bare02 appears.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, bare.c_str(), 0, 2, RVDEBUG_CTX_ALL, 1, 1), 1);
  EXPECT_FALSE(Exists(bare + "02"));
  // Several initialisations stacked references on this thread, so all of them are removed here.
  TerminateAll();
}

TEST_F(TraceTest, DefaultLogFileLivesInTheCommonDataFolder) {
  // A null file name selects a file under the Brisk folder of RV_COMMON_DATA_DIR. The header's
  // Logfile line records its full path.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, nullptr, 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  const std::string expected = m_dir + "/Brisk/trace_test.log";
  EXPECT_NE(ReadFile(expected).find("Logfile       = " + expected + "    \n"), std::string::npos);
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
}

TEST_F(TraceTest, LogFileIsNeverWorldWritableAndAnUnwritableOneIsSkipped) {
  // With umask 0 the file mode comes only from what the library requests, so a world-write bit
  // would show up in st_mode.
  const mode_t old = umask(0);
  // The console target prints the header block; the capture keeps it out of the test output and
  // its text is discarded.
  testing::internal::CaptureStdout();
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE | RVDEBUG_OUT_CONSOLE, m_log.c_str(), 0, 2,
                        RVDEBUG_CTX_ALL, 0, 1), 1);
  testing::internal::GetCapturedStdout();
  umask(old);
  struct stat st{};
  ASSERT_EQ(stat(m_log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWOTH, 0u);

  TraceSetHeaderMode(1);
  const std::string missing = m_dir + "/no/such/folder.log";
  // The folder does not exist, so no file can be opened. Initialisation still succeeds and the
  // console target keeps working.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE | RVDEBUG_OUT_CONSOLE, missing.c_str(), 0, 2,
                        RVDEBUG_CTX_ALL, 1, 1), 1);
  testing::internal::CaptureStdout();
  TracePrint(2, RVDEBUG_CTX_ALL, "still on the console");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERR  still on the console\n");
  TerminateAll();
}

TEST_F(TraceTest, InternalMessagesGoToTheDebuggerChannelOnly) {
  // The expected stderr text assumes the debugger channel is redirected, which does not happen
  // with a debugger attached.
  if (platform::debug::IsDebuggerAttached())
    GTEST_SKIP() << "a debugger is attached";
  // RV_DEBUG_OUTPUT=stderr makes the debugger channel's messages appear on stderr, where they can
  // be captured.
  setenv("RV_DEBUG_OUTPUT", "stderr", 1);
  testing::internal::CaptureStderr();
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 0), 1);
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  const std::string err = testing::internal::GetCapturedStderr();
  char name[64];
  std::snprintf(name, sizeof name, "%04X-%04X", RVDEBUG_CurrentProcessId(), RVDEBUG_CurrentThreadId());
  const std::string expected[] = {
      std::string(name) + " TraceInitEx() RVDEBUG Version 2: #Processes=32 #Threads=64 Memory=3136 KB",
      std::string(name) + " TraceInitEx() Reference count - Process 0 -> 1 / Thread  0 -> 1",
      "TraceSetVerboseLevel(2)",
      "TraceSetContext(0xFFFFFFFF)",
      std::string(name) + " TraceTerminateThread() Last reference for this process was removed!",
      std::string(name) + " TraceTerminateThread() Last process was removed!",
  };
  std::istringstream in(err);
  std::size_t i = 0;
  for (std::string line; std::getline(in, line); ++i) {
    ASSERT_LT(i, std::size(expected)) << line;
    // The 12-character timestamp, a space, "ES:" and four spaces take 20 characters, so substr(20)
    // is the message itself.
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d\d:\d\d:\d\d\.\d{3} ES:    (.*))")) &&
                line.substr(20) == expected[i])
        << line;
  }
  EXPECT_EQ(i, std::size(expected));
  // Internal messages go only to the debugger channel, never into the log file.
  EXPECT_EQ(ReadFile(m_log).find("ES:"), std::string::npos);
}

TEST_F(TraceTest, SixtyFifthThreadIsRefused) {
  {
    // RVDEBUG_MAX_THREADS parked threads fill every thread slot, so the calling thread is one too
    // many.
    ParkedThreads threads(RVDEBUG_MAX_THREADS);
    ASSERT_EQ(threads.Succeeded(), RVDEBUG_MAX_THREADS);
    setenv("RV_DEBUG_OUTPUT", "stderr", 1);
    testing::internal::CaptureStderr();
    // A refused initialisation returns 0, and the TracePrint call below must then do nothing.
    EXPECT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 0), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // Cleared so later output is not redirected to stderr.
    unsetenv("RV_DEBUG_OUTPUT");
    if (!platform::debug::IsDebuggerAttached()) {
      EXPECT_NE(err.find("TraceInitInternal() Thread " + Hex(RVDEBUG_CurrentThreadId()) +
                         " not found: Max. number of threads (64) reached!!!"),
                std::string::npos)
          << err;
    }
    TracePrint(1, RVDEBUG_CTX_ALL, "refused thread");
  }
  // Once the others left, there is room again.
  EXPECT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
}

TEST_F(TraceTest, WithoutSharedMemoryEverythingQuietlyDoesNothing) {
  // RV_TRACE_SHM_FAIL makes creation of the shared block fail. Every API call below must then
  // neither print, create a file nor leave a block behind.
  setenv("RV_TRACE_SHM_FAIL", "1", 1);
  setenv("RV_DEBUG_OUTPUT", "stderr", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE | RVDEBUG_OUT_CONSOLE, m_log.c_str(), 1, 7,
                        RVDEBUG_CTX_ALL, 0, 0), 0);
  testing::internal::CaptureStdout();
  TracePrint(1, RVDEBUG_CTX_ALL, "nothing");
  TracePrintEnter(1, RVDEBUG_CTX_ALL, "nothing");
  TracePrintLeave(1, RVDEBUG_CTX_ALL, "nothing");
  TracePrintRaw(1, RVDEBUG_CTX_ALL, "nothing");
  { CRVTraceFunction f(1, RVDEBUG_CTX_ALL, "C::F"); }
  TraceSetVerboseLevel(3);
  TraceSetContext(1);
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::string err = testing::internal::GetCapturedStderr();
  if (!platform::debug::IsDebuggerAttached()) {
    EXPECT_NE(err.find("RVDEBUG_GM_GetProcessCachePtr(): ERROR: Could not create file mapping object."),
              std::string::npos) << err;
  }
  EXPECT_FALSE(Exists(m_log));
  EXPECT_FALSE(ShmExists(RVDEBUG_GM_ObjectName()));
}

TEST_F(TraceTest, PrintingWithoutInitNeitherCreatesTheBlockNorWrites) {
  // Printing before any initialisation neither writes nor creates the block.
  TracePrint(1, RVDEBUG_CTX_ALL, "nobody listens");
  { CRVTraceFunction f(1, RVDEBUG_CTX_ALL, "C::F"); }
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  EXPECT_FALSE(ShmExists(RVDEBUG_GM_ObjectName()));
}

TEST_F(TraceTest, SlotLeftUnderOurPidByADeadProcessIsNotTakenForOurs) {
  // Another block user (a dead predecessor that had our pid) left a used slot.
  RVDEBUG_PROCESS_CACHE* cache = RVDEBUG_GM_GetProcessCachePtr();
  ASSERT_NE(cache, nullptr);
  // The planted entry has this pid, three process references and a thread slot with this thread's
  // id, level 9 and three references.
  RVDEBUG_PROCESS_INFO& stale = cache->processes[5];
  stale.dwProcessId = RVDEBUG_CurrentProcessId();
  stale.cRefCount = 3;
  RVDEBUG_ResetThreadSlot(&stale.threads[0]);
  stale.threads[0].dwThreadId = RVDEBUG_CurrentThreadId();
  stale.threads[0].iDebugLevel = 9;
  stale.threads[0].cRefCount = 3;
  TraceSetHeaderMode(1); // not initialised: ignored

  // This is our first initialisation: the parameters apply and the header is written.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  EXPECT_NE(ReadFile(m_log).find("Debug level   = 2"), std::string::npos);
  int slots = 0;
  // Exactly one entry with this pid means the stale entry was replaced or reused, not duplicated.
  for (const auto& proc : cache->processes)
    slots += proc.dwProcessId == RVDEBUG_CurrentProcessId();
  EXPECT_EQ(slots, 1);
  ASSERT_NE(OwnSlot(), nullptr);
  EXPECT_EQ(OwnSlot()->cRefCount, 1);
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
}
