// Internals of the trace log: the layout of the shared block, which every process
// that traces maps and therefore must match byte for byte, and the operations the
// public calls are built from.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int RVDEBUG_PROCESS_CACHE_VERSION = 2;
constexpr int RVDEBUG_MAX_PROCESSES = 32;
constexpr int RVDEBUG_MAX_THREADS = 64;
constexpr std::uint32_t RVDEBUG_THREAD_MARKER = 0xDEADBEEF;
constexpr std::uint32_t RVDEBUG_HEADER_DEFAULT = 3;
constexpr std::size_t RVDEBUG_PREFIX_CHARS = 512;
constexpr std::size_t RVDEBUG_LOGFILE_CHARS = 256;
constexpr std::size_t RVDEBUG_LINE_CHARS = 512;       // one line, terminator included
constexpr std::size_t RVDEBUG_DEFAULT_LOG_CHARS = 260;
constexpr std::size_t RVDEBUG_EXTENSION_CHARS = 64;

struct RVDEBUG_THREAD_INFO {
  std::uint32_t dwMarker;
  std::uint32_t dwThreadId; // 0 = free
  std::uint32_t dwPrevWorkingSetKB;
  char16_t szPrefix[RVDEBUG_PREFIX_CHARS];
  std::uint32_t dwOutputTargets;
  std::uint32_t dwHeaderMode; // 0 nothing, 1 no header, 2 time only, else full
  std::uint32_t dwContextMask;
  std::int32_t iDebugLevel;
  std::int8_t cRefCount;
  std::uint8_t reserved[3];
  char16_t szLogFile[RVDEBUG_LOGFILE_CHARS];
};

struct RVDEBUG_PROCESS_INFO {
  std::int8_t cRefCount;
  std::uint8_t reserved[3];
  std::uint32_t dwProcessId; // 0 = free
  // Holds a Windows CRITICAL_SECTION in the original layout; kept for the layout,
  // the lock itself is process-local here.
  std::uint8_t criticalSection[24];
  RVDEBUG_THREAD_INFO threads[RVDEBUG_MAX_THREADS];
};

struct RVDEBUG_PROCESS_CACHE {
  RVDEBUG_PROCESS_INFO processes[RVDEBUG_MAX_PROCESSES];
};

static_assert(sizeof(RVDEBUG_THREAD_INFO) == 1568);
static_assert(offsetof(RVDEBUG_THREAD_INFO, dwMarker) == 0);
static_assert(offsetof(RVDEBUG_THREAD_INFO, dwThreadId) == 4);
static_assert(offsetof(RVDEBUG_THREAD_INFO, dwPrevWorkingSetKB) == 8);
static_assert(offsetof(RVDEBUG_THREAD_INFO, szPrefix) == 12);
static_assert(offsetof(RVDEBUG_THREAD_INFO, dwOutputTargets) == 1036);
static_assert(offsetof(RVDEBUG_THREAD_INFO, dwHeaderMode) == 1040);
static_assert(offsetof(RVDEBUG_THREAD_INFO, dwContextMask) == 1044);
static_assert(offsetof(RVDEBUG_THREAD_INFO, iDebugLevel) == 1048);
static_assert(offsetof(RVDEBUG_THREAD_INFO, cRefCount) == 1052);
static_assert(offsetof(RVDEBUG_THREAD_INFO, reserved) == 1053);
static_assert(offsetof(RVDEBUG_THREAD_INFO, szLogFile) == 1056);
static_assert(sizeof(RVDEBUG_PROCESS_INFO) == 100384);
static_assert(offsetof(RVDEBUG_PROCESS_INFO, cRefCount) == 0);
static_assert(offsetof(RVDEBUG_PROCESS_INFO, dwProcessId) == 4);
static_assert(offsetof(RVDEBUG_PROCESS_INFO, criticalSection) == 8);
static_assert(offsetof(RVDEBUG_PROCESS_INFO, threads) == 32);
static_assert(sizeof(RVDEBUG_PROCESS_CACHE) == 0x310400);

// The shared block's object name: "RVDEBUG_PROCESS_CACHE_VERSION_02", the uid and
// the RV_TRACE_SHM_SUFFIX test suffix; the inter-process lock is taken on it too.
std::string RVDEBUG_GM_ObjectName();

// The mapped view, opened or created on first use; null when unavailable.
RVDEBUG_PROCESS_CACHE* RVDEBUG_GM_GetProcessCachePtr();
// Drops this process's view and everything it knew about its slots (the block
// itself is left alone).
void RVDEBUG_GM_FreeProcessCache();

RVDEBUG_PROCESS_INFO* RVDEBUG_GetProcInfoPtr(std::uint32_t processId, int mustBeInitialised,
                                             int create);
RVDEBUG_THREAD_INFO* RVDEBUG_GetThreadInfoPtr(std::uint32_t processId, std::uint32_t threadId,
                                              int mustBeInitialised, int create);
int RVDEBUG_CountThreads(std::uint32_t processId);
void RVDEBUG_ResetThreadSlot(RVDEBUG_THREAD_INFO* slot);

int TraceInitInternal(std::uint32_t outputTargets, std::uint32_t threadId,
                      std::uint32_t processId, const char* logFile, std::uint32_t rotate,
                      std::uint32_t useNewParameters, int* wasInitialised, std::uint32_t quiet,
                      std::int32_t debugLevel = 0, std::uint32_t contextMask = 0);

void RVDEBUG_WriteLine(std::uint32_t threadId, std::uint32_t processId, std::int32_t level,
                       std::uint32_t contextMask, const char* text);
void RVDEBUG_Output(RVDEBUG_THREAD_INFO* threadSlot, const char* line);
void RVDEBUG_InternalPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The default log file (at most 260 characters, zero-terminated).
void RVDEBUG_GetDefaultLogFile(char16_t* buffer);
// Moves path to generation 01, 01 to 02, ... and deletes generation 10.
void RVDEBUG_RotateLogFile(const std::string& path);

std::uint32_t RVDEBUG_CurrentProcessId();

// --- the calling thread's slot, cached -------------------------------------------
// Every change that can move, free or create a slot of this process, or change a
// filter field of one (init, terminate, the setters, unmapping, fork) bumps the
// generation; a thread's cached answer is good while the generation it was taken
// at is current. The filter fields are copied into the cache so a filtered-out
// line touches nothing but this thread's cache and the generation.
extern std::atomic<std::uint32_t> g_rvdebugGeneration;

struct RVDEBUG_ThreadCache {
  std::uint32_t generation;
  std::uint32_t threadId;
  RVDEBUG_THREAD_INFO* slot;
  std::int32_t debugLevel;   // INT32_MIN when the slot writes nothing at all
  std::uint32_t contextMask;
  // Working set sampled at most once per coarse clock tick (see RVTracePrint.cpp).
  long long workingSetTick;
  long long workingSetBytes;
  // Local time of the last line's second.
  long long timeSecond;
  char timeText[12];
};
extern constinit thread_local RVDEBUG_ThreadCache t_rvdebugCache
    __attribute__((tls_model("initial-exec")));

RVDEBUG_THREAD_INFO* RVDEBUG_LookupCurrentThreadSlot();

// The calling thread's slot, looked up with the initialisation check; null when
// it has none.
inline RVDEBUG_THREAD_INFO* RVDEBUG_CurrentThreadSlot() {
  if (t_rvdebugCache.generation == g_rvdebugGeneration.load(std::memory_order_acquire))
    return t_rvdebugCache.slot;
  return RVDEBUG_LookupCurrentThreadSlot();
}

template <class T> inline T RVDEBUG_Load(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
template <class T> inline void RVDEBUG_Store(T& field, T value) {
  std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

// The line filter on a slot.
inline bool RVDEBUG_Admits(const RVDEBUG_THREAD_INFO* slot, std::int32_t level,
                           std::uint32_t contextMask) {
  return slot != nullptr && level != 0 && level <= RVDEBUG_Load(slot->iDebugLevel) &&
         (RVDEBUG_Load(slot->dwContextMask) & contextMask) != 0 &&
         RVDEBUG_Load(slot->dwOutputTargets) != 0 && RVDEBUG_Load(slot->dwHeaderMode) != 0;
}

// True when the thread's cache is current and refuses the line: the whole cost
// of a filtered-out line. False means "maybe": the caller does the full check.
inline bool RVDEBUG_CachedFilterRefuses(std::int32_t level, std::uint32_t contextMask) {
  return t_rvdebugCache.generation == g_rvdebugGeneration.load(std::memory_order_acquire) &&
         (level == 0 || level > t_rvdebugCache.debugLevel ||
          (t_rvdebugCache.contextMask & contextMask) == 0);
}

// The line filter for the calling thread, from its cache.
inline bool RVDEBUG_CurrentThreadAdmits(std::int32_t level, std::uint32_t contextMask) {
  if (t_rvdebugCache.generation != g_rvdebugGeneration.load(std::memory_order_acquire))
    RVDEBUG_LookupCurrentThreadSlot();
  return level != 0 && level <= t_rvdebugCache.debugLevel &&
         (t_rvdebugCache.contextMask & contextMask) != 0;
}
