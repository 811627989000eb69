// The shared block and the slots in it.
#include "support/trace/RVTraceInternal.h"
#include "support/trace/RVTraceLock.h"
#include "support/trace/RVTrace.h"

#include "platform/debug/DebugOutput.h"
#include "platform/shm/SharedMemory.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

std::atomic<std::uint32_t> g_rvdebugGeneration{1};
constinit thread_local RVDEBUG_ThreadCache t_rvdebugCache
    __attribute__((tls_model("initial-exec"))) = {};

namespace {

// Process-local state. Never destroyed: threads may still trace while the
// process runs its exit handlers.
platform::shm::SharedMemory& Shm() {
  static auto* shm = new platform::shm::SharedMemory;
  return *shm;
}
std::atomic<RVDEBUG_PROCESS_CACHE*> g_view{nullptr};
void* g_reservation = nullptr;
// Set once this process claimed its slot; a slot with our pid that this process
// did not claim was left by a dead process whose pid we were given again.
std::atomic<bool> g_claimed{false};
std::atomic<std::uint32_t> g_pid{0};
pthread_mutex_t g_processMutex = PTHREAD_MUTEX_INITIALIZER;
thread_local int t_lockDepth = 0;
// The outermost lock of this thread: its descriptor of the block's object, or -1.
thread_local int t_lockFd = -1;

// Forking while another thread holds the locks would leave the child with a
// mutex nobody unlocks and a copy of the flock descriptor that keeps the lock
// taken for everyone; so fork waits for them.
void AtForkPrepare() { pthread_mutex_lock(&g_processMutex); }
void AtForkParent() { pthread_mutex_unlock(&g_processMutex); }
void AtForkChild() {
  g_pid.store(0, std::memory_order_relaxed);
  g_claimed.store(false, std::memory_order_relaxed);
  t_rvdebugCache = {};
  t_lockDepth = 0;
  t_lockFd = -1;  // closed by the exec or not at all: the child never unlocks the parent's lock
  pthread_mutex_unlock(&g_processMutex);
  g_rvdebugGeneration.fetch_add(1, std::memory_order_acq_rel);
}
[[maybe_unused]] const int g_atForkRegistered = pthread_atfork(&AtForkPrepare, &AtForkParent, &AtForkChild);

bool ProcessExists(std::uint32_t pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
    return false;
  // A killed child nobody has reaped yet still answers kill(); it is gone all the same.
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%u/stat", pid);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return errno != ENOENT;
  char buf[512];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0)
    return true;
  buf[n] = 0;
  const char* close_paren = std::strrchr(buf, ')');
  return !(close_paren && close_paren[1] == ' ' && (close_paren[2] == 'Z' || close_paren[2] == 'X'));
}

void FreeProcessSlot(RVDEBUG_PROCESS_INFO* proc) {
  for (auto& thread : proc->threads)
    RVDEBUG_ResetThreadSlot(&thread);
  RVDEBUG_Store(proc->cRefCount, std::int8_t{0});
  std::memset(proc->criticalSection, 0, sizeof proc->criticalSection);
  RVDEBUG_Store(proc->dwProcessId, 0u);
}

// Frees the slots of processes that died without terminating, so crashed
// programs do not use up the table.
void ReclaimDeadProcesses(RVDEBUG_PROCESS_CACHE* cache, std::uint32_t self) {
  for (auto& proc : cache->processes) {
    const std::uint32_t pid = RVDEBUG_Load(proc.dwProcessId);
    if (pid != 0 && pid != self && !ProcessExists(pid)) {
      RVDEBUG_InternalPrint("%04X %s() Slot of process %04X freed: the process no longer exists",
                            self, "RVDEBUG_GetProcInfoPtr", pid);
      FreeProcessSlot(&proc);
    }
  }
}

bool SameObject(int fd, const struct stat& held) {
  struct stat now {};
  return fd >= 0 && fstat(fd, &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

// flock on the block's object, created empty when missing. -1 when the name
// holds an object that is not ours alone.
int LockBlockObject(const std::string& name) {
  // Bounded only against a peer that unlinks and creates the object in a tight loop.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // A fresh descriptor each time: flock belongs to the open file description,
    // and one inherited across fork would let parent and child hold it at once.
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
      return -1;
    struct stat held {};
    if (fstat(fd, &held) != 0 || held.st_uid != geteuid() || (held.st_mode & 077) != 0) {
      close(fd);
      return -1;
    }
    int rc;
    do {
      rc = flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      close(fd);
      return -1;
    }
    // The holder before us may have removed the object while we waited: then
    // the lock guards nothing and the name's current object must be taken.
    const int current = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    const bool same = SameObject(current, held);
    if (current >= 0)
      close(current);
    if (same)
      return fd;
    close(fd);
  }
  return -1;
}

void UnlockBlockObject(int fd, const std::string& name) {
  struct stat held {};
  // Still empty: this section created the object only to lock it. It goes while
  // we hold the lock; whoever waits on it sees it gone and takes the next one.
  if (fstat(fd, &held) == 0 && held.st_size == 0) {
    const int current = shm_open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0);
    if (SameObject(current, held))
      shm_unlink(name.c_str());
    if (current >= 0)
      close(current);
  }
  close(fd);  // closing the last descriptor of the description drops the lock
}

} // namespace

RVDEBUG_CacheLock::RVDEBUG_CacheLock() {
  if (t_lockDepth++ > 0)
    return;
  pthread_mutex_lock(&g_processMutex);
  t_lockFd = LockBlockObject(RVDEBUG_GM_ObjectName());
  if (t_lockFd < 0)
    platform::debug::OutputDebugText(
        "RVDEBUG_CacheLock: ERROR: the shared block's object is not ours; tracing stays off.\n");
}

RVDEBUG_CacheLock::~RVDEBUG_CacheLock() {
  if (--t_lockDepth > 0)
    return;
  if (t_lockFd >= 0)
    UnlockBlockObject(t_lockFd, RVDEBUG_GM_ObjectName());
  t_lockFd = -1;
  pthread_mutex_unlock(&g_processMutex);
}

bool RVDEBUG_CacheLock::Locked() const { return t_lockFd >= 0; }

std::uint32_t RVDEBUG_CurrentProcessId() {
  std::uint32_t pid = g_pid.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = static_cast<std::uint32_t>(getpid());
    g_pid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

std::uint32_t RVDEBUG_CurrentThreadId() {
  if (t_rvdebugCache.threadId == 0)
    t_rvdebugCache.threadId = static_cast<std::uint32_t>(syscall(SYS_gettid));
  return t_rvdebugCache.threadId;
}

std::string RVDEBUG_GM_ObjectName() {
  char base[64];
  std::snprintf(base, sizeof base, "RVDEBUG_PROCESS_CACHE_VERSION_%02d",
                RVDEBUG_PROCESS_CACHE_VERSION);
  std::string name = platform::shm::UserObjectName(base);
  if (const char* suffix = std::getenv("RV_TRACE_SHM_SUFFIX"); suffix && *suffix) {
    name += '_';
    name += suffix;
  }
  return name;
}

RVDEBUG_PROCESS_CACHE* RVDEBUG_GM_GetProcessCachePtr() {
  if (auto* view = g_view.load(std::memory_order_acquire))
    return view;
  RVDEBUG_CacheLock lock;
  if (auto* view = g_view.load(std::memory_order_acquire))
    return view;
  if (!lock.Locked())
    return nullptr;

  const char* fail = std::getenv("RV_TRACE_SHM_FAIL");
  auto result = platform::shm::SharedMemory::Result::Failed;
  if (!(fail && *fail && std::strcmp(fail, "0") != 0))
    result = Shm().Open(RVDEBUG_GM_ObjectName(), sizeof(RVDEBUG_PROCESS_CACHE), g_reservation);
  if (result != platform::shm::SharedMemory::Result::Created &&
      result != platform::shm::SharedMemory::Result::Opened) {
    g_reservation = nullptr; // a failed fixed mapping may have removed it
    platform::debug::OutputDebugText(
        std::strcmp(Shm().FailedStep(), "map") == 0
            ? "RVDEBUG_GM_GetProcessCachePtr(): ERROR: Could not map view of file.\n"
            : "RVDEBUG_GM_GetProcessCachePtr(): ERROR: Could not create file mapping object.\n");
    return nullptr;
  }
  // A new object is zero-filled by the kernel.
  auto* view = static_cast<RVDEBUG_PROCESS_CACHE*>(Shm().View());
  g_reservation = nullptr;
  g_view.store(view, std::memory_order_release);
  g_rvdebugGeneration.fetch_add(1, std::memory_order_acq_rel);
  return view;
}

void RVDEBUG_GM_FreeProcessCache() {
  RVDEBUG_CacheLock lock;
  g_claimed.store(false, std::memory_order_relaxed);
  if (g_view.load(std::memory_order_acquire) == nullptr)
    return;
  g_view.store(nullptr, std::memory_order_release);
  g_rvdebugGeneration.fetch_add(1, std::memory_order_acq_rel);
  // Threads that passed the generation check a moment ago read zeros, not a fault.
  g_reservation = Shm().Release(true);
}

bool RVDEBUG_GM_ViewIsCurrent() {
  return g_view.load(std::memory_order_acquire) != nullptr &&
         Shm().IsCurrent(RVDEBUG_GM_ObjectName());
}

bool RVDEBUG_GM_HasClaimedSlot() { return g_claimed.load(std::memory_order_relaxed); }

void RVDEBUG_GM_BumpGeneration() { g_rvdebugGeneration.fetch_add(1, std::memory_order_acq_rel); }

void RVDEBUG_ResetThreadSlot(RVDEBUG_THREAD_INFO* slot) {
  RVDEBUG_Store(slot->dwMarker, RVDEBUG_THREAD_MARKER);
  RVDEBUG_Store(slot->dwThreadId, 0u);
  RVDEBUG_Store(slot->dwPrevWorkingSetKB, 0u);
  std::memset(slot->szPrefix, 0, sizeof slot->szPrefix);
  RVDEBUG_Store(slot->dwOutputTargets, 0u);
  RVDEBUG_Store(slot->dwHeaderMode, RVDEBUG_HEADER_DEFAULT);
  RVDEBUG_Store(slot->dwContextMask, 0u);
  RVDEBUG_Store(slot->iDebugLevel, 0);
  slot->cRefCount = 0;
  std::memset(slot->reserved, 0, sizeof slot->reserved);
  std::memset(slot->szLogFile, 0, sizeof slot->szLogFile);
}

RVDEBUG_PROCESS_INFO* RVDEBUG_GetProcInfoPtr(std::uint32_t processId, int mustBeInitialised,
                                             int create) {
  if (processId == 0)
    return nullptr;
  const std::uint32_t self = RVDEBUG_CurrentProcessId();
  // Our own slot can only exist if we claimed it; no need to map the block to know.
  if (processId == self && !create && !g_claimed.load(std::memory_order_relaxed))
    return nullptr;
  RVDEBUG_PROCESS_CACHE* cache = RVDEBUG_GM_GetProcessCachePtr();
  if (cache == nullptr)
    return nullptr;

  for (auto& proc : cache->processes) {
    if (RVDEBUG_Load(proc.dwProcessId) != processId)
      continue;
    if (processId == self && !g_claimed.load(std::memory_order_relaxed)) {
      if (!create)
        return nullptr;
      FreeProcessSlot(&proc); // left by a dead process that had our pid
      continue;
    }
    if (mustBeInitialised && RVDEBUG_Load(proc.cRefCount) <= 0) {
      RVDEBUG_InternalPrint("RVDEBUG_GetProcInfoPtr() - ERROR function called before TraceInitInternal()");
      return nullptr;
    }
    return &proc;
  }
  if (!create)
    return nullptr;

  RVDEBUG_CacheLock lock; // claiming must not race with other processes
  if (!lock.Locked())
    return nullptr;
  ReclaimDeadProcesses(cache, self);
  for (auto& proc : cache->processes) {
    if (RVDEBUG_Load(proc.dwProcessId) != 0)
      continue;
    RVDEBUG_Store(proc.cRefCount, std::int8_t{0});
    std::memset(proc.criticalSection, 0, sizeof proc.criticalSection);
    for (auto& thread : proc.threads)
      RVDEBUG_ResetThreadSlot(&thread);
    RVDEBUG_Store(proc.dwProcessId, processId);
    if (processId == self)
      g_claimed.store(true, std::memory_order_relaxed);
    return &proc;
  }
  return nullptr;
}

RVDEBUG_THREAD_INFO* RVDEBUG_GetThreadInfoPtr(std::uint32_t processId, std::uint32_t threadId,
                                              int mustBeInitialised, int create) {
  RVDEBUG_PROCESS_INFO* proc = RVDEBUG_GetProcInfoPtr(processId, mustBeInitialised, create);
  if (proc == nullptr || threadId == 0)
    return nullptr;
  for (auto& thread : proc->threads)
    if (RVDEBUG_Load(thread.dwThreadId) == threadId)
      return &thread;
  if (!create)
    return nullptr;
  for (auto& thread : proc->threads) {
    if (RVDEBUG_Load(thread.dwThreadId) != 0)
      continue;
    RVDEBUG_ResetThreadSlot(&thread);
    const RVDEBUG_THREAD_INFO& first = proc->threads[0];
    if (&thread != &first && RVDEBUG_Load(first.dwThreadId) != 0) {
      // A new thread starts with the settings of the process's first traced thread.
      RVDEBUG_Store(thread.dwOutputTargets, RVDEBUG_Load(first.dwOutputTargets));
      RVDEBUG_Store(thread.dwHeaderMode, RVDEBUG_Load(first.dwHeaderMode));
      RVDEBUG_Store(thread.dwContextMask, RVDEBUG_Load(first.dwContextMask));
      RVDEBUG_Store(thread.iDebugLevel, RVDEBUG_Load(first.iDebugLevel));
      RVDEBUG_Store(thread.dwPrevWorkingSetKB, RVDEBUG_Load(first.dwPrevWorkingSetKB));
      std::memcpy(thread.szLogFile, first.szLogFile, sizeof thread.szLogFile);
      thread.szLogFile[RVDEBUG_LOGFILE_CHARS - 1] = 0;
    }
    RVDEBUG_Store(thread.dwThreadId, threadId);
    return &thread;
  }
  return nullptr;
}

int RVDEBUG_CountThreads(std::uint32_t processId) {
  RVDEBUG_PROCESS_INFO* proc = RVDEBUG_GetProcInfoPtr(processId, 0, 0);
  if (proc == nullptr)
    return -1;
  int count = 0;
  for (const auto& thread : proc->threads)
    if (RVDEBUG_Load(thread.dwThreadId) != 0)
      ++count;
  return count;
}

bool RVDEBUG_GM_ReleaseIfUnused(const char* name) {
  RVDEBUG_PROCESS_CACHE* cache = g_view.load(std::memory_order_acquire);
  if (cache == nullptr)
    return false;
  ReclaimDeadProcesses(cache, RVDEBUG_CurrentProcessId());
  for (const auto& proc : cache->processes)
    if (RVDEBUG_Load(proc.cRefCount) != 0)
      return false;
  RVDEBUG_InternalPrint("%s Last process was removed!", name);
  const std::string objectName = RVDEBUG_GM_ObjectName();
  if (Shm().IsCurrent(objectName))
    platform::shm::Unlink(objectName);
  RVDEBUG_GM_FreeProcessCache();
  return true;
}

RVDEBUG_THREAD_INFO* RVDEBUG_LookupCurrentThreadSlot() {
  const std::uint32_t generation = g_rvdebugGeneration.load(std::memory_order_acquire);
  RVDEBUG_THREAD_INFO* slot = nullptr;
  if (g_claimed.load(std::memory_order_relaxed) && g_view.load(std::memory_order_acquire))
    slot = RVDEBUG_GetThreadInfoPtr(RVDEBUG_CurrentProcessId(), RVDEBUG_CurrentThreadId(), 1, 0);
  t_rvdebugCache.slot = slot;
  if (slot != nullptr && RVDEBUG_Load(slot->dwOutputTargets) != 0 &&
      RVDEBUG_Load(slot->dwHeaderMode) != 0) {
    t_rvdebugCache.debugLevel = RVDEBUG_Load(slot->iDebugLevel);
    t_rvdebugCache.contextMask = RVDEBUG_Load(slot->dwContextMask);
  } else {
    t_rvdebugCache.debugLevel = INT32_MIN;
    t_rvdebugCache.contextMask = 0;
  }
  t_rvdebugCache.generation = generation;
  return slot;
}

void RVDEBUG_GM_ForgetClaim() {
  g_claimed.store(false, std::memory_order_relaxed);
  g_rvdebugGeneration.fetch_add(1, std::memory_order_acq_rel);
}
