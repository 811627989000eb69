// Several processes sharing one block and one log file; processes that die
// without terminating.
#include "TraceFixture.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// Runs body in a child process; its result is the exit code.
pid_t ForkChild(const std::function<int()>& body) {
  // The child leaves through _exit rather than exit, so it skips the atexit handlers and static
  // destructors copied from the parent and does not flush the parent's buffered stdio a second
  // time; body's return value becomes the exit status.
  const pid_t pid = fork();
  if (pid == 0)
    _exit(body());
  return pid;
}

// Reaps pid and reduces its status to one number: the exit code for a normal exit, 128 plus the
// signal number for a killed child (SIGKILL gives 137 on Linux), and -1 when waitpid fails.
int WaitExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Walks every entry of the shared process table and reports whether any carries pid; a dead
// process's entry still counts until a later initialisation reclaims it.
bool TableHolds(std::uint32_t pid) {
  RVDEBUG_PROCESS_CACHE* cache = RVDEBUG_GM_GetProcessCachePtr();
  for (const auto& proc : cache->processes)
    if (proc.dwProcessId == pid)
      return true;
  return false;
}

// Children that initialise, report their result and wait until the pipe closes.
class ParkedChildren {
public:
  // Release also runs here, so an ASSERT that leaves the test early still closes the pipes and
  // reaps the children instead of leaving them blocked.
  ~ParkedChildren() { Release(); }

  // Forks one child that initialises the trace, sends its TraceInitEx result as one byte over
  // ready, and then blocks on release. Returns that result, or -1 when a pipe cannot be made or
  // the child ends before writing.
  int Start() {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0)
      return -1;
    const pid_t pid = ForkChild([&] {
      close(ready[0]);
      close(release[1]);
      // Each earlier child's release write end was inherited through fork; keeping it open here
      // would keep that sibling from ever seeing end of file, so Release would wait on it forever.
      for (int fd : m_releaseWriters)
        close(fd); // siblings' pipes are not ours to hold open
      const char rc = static_cast<char>(
          TraceInitEx(1, RVDEBUG_OUT_FILE, nullptr, 0, 2, RVDEBUG_CTX_ALL, 0, 1));
      if (write(ready[1], &rc, 1) != 1)
        return 3;
      char c;
      // Blocks until read returns 0, which happens only once every write end of release is closed,
      // or until read fails.
      while (read(release[0], &c, 1) > 0) {
      }
      // Only a child that got a slot terminates and so frees it; a refused child still exits 0,
      // which Release expects.
      if (rc == 1)
        TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
      return 0;
    });
    // Closing the parent's copy of the write end makes the read below return 0 instead of blocking
    // if the child dies before writing.
    close(ready[1]);
    close(release[0]);
    char rc = 0;
    const bool got = read(ready[0], &rc, 1) == 1;
    close(ready[0]);
    m_pids.push_back(pid);
    m_releaseWriters.push_back(release[1]);
    return got ? rc : -1;
  }

  // Closes every write end before waiting on any child, because each child waits for end of file
  // and waiting first would block forever. Clearing both lists turns the destructor's second call
  // into a no-op.
  void Release() {
    for (int fd : m_releaseWriters)
      close(fd);
    m_releaseWriters.clear();
    for (pid_t pid : m_pids)
      EXPECT_EQ(WaitExitCode(pid), 0);
    m_pids.clear();
  }

private:
  // Children in start order; m_releaseWriters holds, at the same index, the parent's write end of
  // that child's release pipe.
  std::vector<pid_t> m_pids;
  std::vector<int> m_releaseWriters;
};

} // namespace

// Each of four children writes 5000 lines with a 200-character payload to the same file; every
// line must match header and body as a whole, so a line mixed with another process's write fails.
TEST_F(TraceTest, FourProcessesAppendWholeLinesToOneFile) {
  constexpr int kProcesses = 4;
  constexpr int kLines = 5000;
  const std::string payload(200, 'x');
  std::vector<pid_t> children;
  for (int child = 0; child < kProcesses; ++child)
    children.push_back(ForkChild([&, child] {
      if (TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1) != 1)
        return 1;
      for (int i = 0; i < kLines; ++i)
        TracePrint(2, RVDEBUG_CTX_WIZARD, "child %d line %05d %s", child, i, payload.c_str());
      TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
      return 0;
    }));
  for (pid_t pid : children)
    ASSERT_EQ(WaitExitCode(pid), 0);

  // A time stamp with milliseconds, a seven-character column, either a K(...) group or twelve
  // blanks, then two hex ids of at least four digits joined by '-'; group 3 is the text after ':
  // '.
  const std::regex header(R"(\d\d:\d\d:\d\d\.\d{3} (?: {7}|[ \d]{6}\d)(?:K\([ +-]{0,8}\d+\)| {12}) ([0-9A-F]{4,})-([0-9A-F]{4,}): (.*))");
  // Group 1 is the child and group 2 the line number; the full payload is part of the pattern, so
  // a shortened line does not match.
  const std::regex body("ERR  child (\\d) line (\\d{5}) " + payload);
  std::map<std::pair<int, int>, int> seen;
  int headerBlockLines = 0;
  for (const auto& line : ReadLines(m_log)) {
    std::smatch h;
    ASSERT_TRUE(std::regex_match(line, h, header)) << line;
    const std::string rest = h[3];
    std::smatch b;
    if (std::regex_match(rest, b, body))
      ++seen[{std::stoi(b[1]), std::stoi(b[2])}];
    else if (rest.rfind("MSG  ", 0) == 0)
      ++headerBlockLines;
    else
      FAIL() << "torn or foreign line: " << line;
  }
  // The test expects seven MSG lines from each process's initialisation, 28 for four processes;
  // any other text fails.
  EXPECT_EQ(headerBlockLines, 7 * kProcesses);
  // 4 × 5000 = 20000 distinct pairs, each seen once, means no line was lost or written twice.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * kLines));
  for (const auto& [key, count] : seen)
    ASSERT_EQ(count, 1) << "child " << key.first << " line " << key.second;
}

TEST_F(TraceTest, ThreadsComingAndGoingWhileOthersWrite) {
  // Writers keep tracing while other threads initialise and terminate, which
  // invalidates every thread's cached slot again and again.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  // With header mode 1 the whole-line match below expects no time-stamp prefix; removing the log
  // afterwards keeps earlier lines out of the count.
  TraceSetHeaderMode(1);
  std::remove(m_log.c_str());
  constexpr int kWriters = 3;
  constexpr int kLines = 2000;
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    while (!stop.load()) {
      // Each pass initialises, sets the level to 2 and terminates its thread, repeating until the
      // writers have joined.
      TraceInitEx(1, 0, nullptr, 0, 0, 0, 0, 1);
      TraceSetVerboseLevel(2);
      TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([w] {
      TraceInitEx(1, 0, nullptr, 0, 0, 0, 0, 1);
      for (int i = 0; i < kLines; ++i)
        TracePrint(2, RVDEBUG_CTX_ALL, "writer %d line %04d\n", w, i);
      // Level 3 lies above level 2, so this line must not reach the file; if it did, the
      // whole-line match below would fail.
      TracePrint(3, RVDEBUG_CTX_ALL, "above the level\n");
      TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    });
  for (auto& t : writers)
    t.join();
  stop = true;
  churn.join();
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);

  std::map<std::pair<int, int>, int> seen;
  const std::regex line(R"(ERR  writer (\d) line (\d{4}))");
  for (const auto& text : ReadLines(m_log)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    ++seen[{std::stoi(m[1]), std::stoi(m[2])}];
  }
  // Only distinct pairs are counted: 3 × 2000 = 6000 means none was lost.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kLines));
}

TEST_F(TraceTest, SlotsOfProcessesThatDiedAreReclaimed) {
  // More crashes than the table has slots: without reclaiming, nobody could trace.
  std::vector<std::uint32_t> dead;
  // RVDEBUG_MAX_PROCESSES + 2 children: the last two can only initialise if initialisation frees
  // the slots of processes that no longer exist.
  for (int i = 0; i < RVDEBUG_MAX_PROCESSES + 2; ++i) {
    const pid_t pid = ForkChild([&] {
      if (TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1) != 1)
        return 1;
      // The child dies without terminating, so its slot stays taken.
      raise(SIGKILL);
      return 2;
    });
    // Exit code 1 would mean TraceInitEx failed; only 128 + SIGKILL shows the child initialised
    // and then died.
    ASSERT_EQ(WaitExitCode(pid), 128 + SIGKILL) << "child " << i << " could not initialise";
    dead.push_back(static_cast<std::uint32_t>(pid));
  }
  // One more that is killed but not yet reaped: a zombie is gone too.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // This child initialises, reports the result and sleeps in pause until it is killed.
  const pid_t zombie = ForkChild([&] {
    const char rc = static_cast<char>(
        TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1));
    if (write(ready[1], &rc, 1) != 1)
      return 1;
    pause();
    return 0;
  });
  close(ready[1]);
  char rc = 0;
  ASSERT_EQ(read(ready[0], &rc, 1), 1);
  close(ready[0]);
  ASSERT_EQ(rc, 1);
  ASSERT_EQ(kill(zombie, SIGKILL), 0);
  siginfo_t info{};
  // WNOWAIT waits until the child has died but leaves it unreaped, so it stays a zombie and its
  // pid cannot be reused yet.
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
  // Its entry is still present, since nothing has initialised since it died.
  EXPECT_TRUE(TableHolds(static_cast<std::uint32_t>(zombie)));

  // The parent's own initialisation must find a slot and clear the entries of every dead child,
  // the zombie included.
  ASSERT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  for (std::uint32_t pid : dead)
    EXPECT_FALSE(TableHolds(pid)) << pid;
  EXPECT_FALSE(TableHolds(static_cast<std::uint32_t>(zombie)));
  // Only now is the zombie reaped.
  EXPECT_EQ(WaitExitCode(zombie), 128 + SIGKILL);

  // The last one out removes the block even though crashed processes used it.
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  // POSIX shared memory objects appear as files in /dev/shm on Linux, so a failing access means
  // the block was removed.
  EXPECT_NE(access(("/dev/shm" + RVDEBUG_GM_ObjectName()).c_str(), F_OK), 0);
}

// Fills every slot with parked children that stay alive, then checks that one more child and the
// parent itself are refused.
TEST_F(TraceTest, ThirtyThirdProcessIsRefused) {
  ParkedChildren children;
  for (int i = 0; i < RVDEBUG_MAX_PROCESSES; ++i)
    ASSERT_EQ(children.Start(), 1) << "process " << i + 1;
  // The extra child gets 0, reports it and exits 0 without terminating.
  EXPECT_EQ(children.Start(), 0);
  EXPECT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 0);
  // Closing the release pipes lets every child terminate its thread and exit, freeing its slot.
  children.Release();
  // Every child terminated: the table has room again.
  EXPECT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 1);
  TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
}

// Another local user can create objects under our predictable names in
// /dev/shm. A planted lock object must neither stop the trace nor let it run
// without its lock; locking itself leaves nothing behind.
TEST_F(TraceTest, PlantedLockObjectNeitherStopsNorUnlocksTheTrace) {
  const std::string planted = "/dev/shm" + RVDEBUG_GM_ObjectName() + ".lock";
  // Created exclusively with mode 0666; fchmod sets the mode again because the umask may have
  // removed bits from open's mode.
  const int fd = open(planted.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);
  close(fd);

  constexpr int kProcesses = 24;
  constexpr int kLines = 200;
  // Three rounds of 24 processes with two tracing threads each, all started while the planted lock
  // object exists.
  for (int round = 0; round < 3; ++round) {
    std::remove(m_log.c_str());
    std::vector<pid_t> children;
    for (int child = 0; child < kProcesses; ++child)
      children.push_back(ForkChild([&, child] {
        std::atomic<int> failed{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
          threads.emplace_back([&, t] {
            if (TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1) != 1) {
              ++failed;
              return;
            }
            for (int i = 0; i < kLines; ++i)
              TracePrint(2, RVDEBUG_CTX_WIZARD, "child %02d thread %d line %03d", child, t, i);
            TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
          });
        for (auto& thread : threads)
          thread.join();
        // The exit code is the number of threads whose TraceInitEx failed, so 0 means both threads
        // traced.
        return failed.load();
      }));
    for (pid_t pid : children)
      ASSERT_EQ(WaitExitCode(pid), 0) << "round " << round;
    // The leading .* skips the header; the fixed-width groups make the concatenated key unique, so
    // a failed insert means a line was written twice.
    const std::regex body(R"(.*ERR  child (\d\d) thread (\d) line (\d{3}))");
    std::set<std::string> seen;
    for (const auto& line : ReadLines(m_log)) {
      std::smatch m;
      if (std::regex_match(line, m, body))
        EXPECT_TRUE(seen.insert(m[1].str() + m[2].str() + m[3].str()).second) << line;
    }
    // 24 × 2 × 200 = 9600 distinct lines per round.
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kProcesses * 2 * kLines)) << "round " << round;
    // The last process removed the block; nothing else of ours lies in /dev/shm.
    EXPECT_NE(access(("/dev/shm" + RVDEBUG_GM_ObjectName()).c_str(), F_OK), 0) << "round " << round;
  }
  // Counts /dev/shm entries whose name starts with the object name minus its leading '/'; only the
  // planted lock object may remain.
  std::size_t ours = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm"))
    ours += entry.path().filename().string().rfind(RVDEBUG_GM_ObjectName().substr(1), 0) == 0;
  EXPECT_EQ(ours, 1u) << "only the planted object";
  std::remove(planted.c_str());
}

// A block under our name that is open to others is never used, and so never
// written without a lock: the trace stays off and the object is left alone.
TEST_F(TraceTest, ForeignBlockKeepsTheTraceOff) {
  const std::string block = "/dev/shm" + RVDEBUG_GM_ObjectName();
  const int fd = open(block.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fchmod(fd, 0666), 0);
  // Sized like a real process table, so a size check alone would accept it.
  ASSERT_EQ(ftruncate(fd, sizeof(RVDEBUG_PROCESS_CACHE)), 0);
  close(fd);
  // TraceInitEx refuses the block, and the print after it writes nothing, so no log file appears.
  EXPECT_EQ(TraceInitEx(1, RVDEBUG_OUT_FILE, m_log.c_str(), 0, 2, RVDEBUG_CTX_ALL, 0, 1), 0);
  TracePrint(2, RVDEBUG_CTX_WIZARD, "must not be written");
  EXPECT_FALSE(Exists(m_log));
  struct stat st {};
  // The block keeps its size and no lock object is created beside it.
  ASSERT_EQ(stat(block.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::size_t>(st.st_size), sizeof(RVDEBUG_PROCESS_CACHE));
  EXPECT_NE(access((block + ".lock").c_str(), F_OK), 0);
  std::remove(block.c_str());
}
