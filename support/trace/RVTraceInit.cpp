// Initialisation and termination of a thread's tracing, and the process-wide setters.
#include "support/trace/RVTrace.h"
#include "support/trace/RVTraceInternal.h"
#include "support/trace/RVTraceLine.h"
#include "support/trace/RVTraceLock.h"

#include "platform/folders/Folders.h"
#include "support/text/Text.h"

#include <cstdio>
#include <ctime>

namespace {

// Same text that RVDEBUG_GetProcInfoPtr prints when the process slot has no references.
constexpr const char* kNotInitialised =
    "RVDEBUG_GetProcInfoPtr() - ERROR function called before TraceInitInternal()";

void ThreadNotFound(const char* name, std::uint32_t threadId, std::uint32_t processId,
                    bool warning) {
  // RVDEBUG_CountThreads gives -1 when the process has no slot, so that case is reported as the
  // ordinary "not found" line with a count of -1.
  const int count = RVDEBUG_CountThreads(processId);
  if (count >= RVDEBUG_MAX_THREADS)
    RVDEBUG_InternalPrint("%s Thread %04X not found: Max. number of threads (%d) reached!!!",
                          name, threadId, RVDEBUG_MAX_THREADS);
  else
    RVDEBUG_InternalPrint(warning ? "WARNING: %s Thread %04X not found: Currently %d threads are active!!!"
                                  : "%s Thread %04X not found: Currently %d threads are active!!!",
                          name, threadId, count);
}

// Applies a setter to every used slot of the calling process.
template <class Apply> void ForEachThreadOfProcess(Apply apply) {
  // mustBeInitialised = 1: before the process has a positive reference count, the setters change
  // nothing and only the error line is printed.
  RVDEBUG_PROCESS_INFO* proc = RVDEBUG_GetProcInfoPtr(RVDEBUG_CurrentProcessId(), 1, 0);
  if (proc == nullptr)
    return;
  for (auto& thread : proc->threads)
    if (RVDEBUG_Load(thread.dwThreadId) != 0)
      apply(thread);
  // Threads compare this generation with their cached one and reload level and context from the
  // slot, so the change reaches threads that already cached a filter.
  RVDEBUG_GM_BumpGeneration(); // threads re-read their filter
}

} // namespace

// buffer must hold RVDEBUG_DEFAULT_LOG_CHARS characters; the path is cut at a character boundary
// when longer.
void RVDEBUG_GetDefaultLogFile(char16_t* buffer) {
  std::string folder = platform::folders::CommonDataFolder() + "/Brisk";
  platform::folders::CreateFolderTree(folder, 0755);
  std::string exe = platform::folders::ExecutablePath();
  const std::size_t slash = exe.rfind('/');
  if (slash != std::string::npos)
    exe.erase(0, slash + 1);
  textutil::CopyBounded(buffer, RVDEBUG_DEFAULT_LOG_CHARS, folder + "/" + exe + ".log");
}

void RVDEBUG_RotateLogFile(const std::string& path) {
  // The extension starts at the last dot of the file name.
  const std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot that belongs to a folder, as in /a.b/log, is no extension: dot moves to the end and ext
  // stays empty.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    dot = path.size();
  const std::string base = path.substr(0, dot);
  const std::string ext = textutil::TruncateToCapacity(path.substr(dot), RVDEBUG_EXTENSION_CHARS);
  auto generation = [&](int n) {
    return n == 0 ? textutil::Format("%s%s", base.c_str(), ext.c_str())
                  : textutil::Format("%s%02d%s", base.c_str(), n, ext.c_str());
  };
  std::remove(generation(10).c_str());
  for (int n = 9; n >= 0; --n)
    std::rename(generation(n).c_str(), generation(n + 1).c_str()); // failures do not matter
}

// Runs entirely under the cache lock. It claims the process and thread slots (creating them if
// needed) and writes the parameters only on the first initialisation or when useNewParameters is
// 1. It then adds one reference to both the thread and the process and bumps the generation. It
// returns 1 on success, or 0 when the lock, a slot or the thread table fails.
int TraceInitInternal(std::uint32_t outputTargets, std::uint32_t threadId,
                      std::uint32_t processId, const char* logFile, std::uint32_t rotate,
                      std::uint32_t useNewParameters, int* wasInitialised, std::uint32_t quiet,
                      std::int32_t debugLevel, std::uint32_t contextMask) {
  // The lock nests per thread, so the locks taken inside RVDEBUG_GetProcInfoPtr and
  // RVDEBUG_GM_GetProcessCachePtr do not deadlock here.
  RVDEBUG_CacheLock lock;
  if (!lock.Locked())
    return 0;
  // A view kept from before the last process left maps a block nobody else sees.
  if (!RVDEBUG_GM_HasClaimedSlot() && !RVDEBUG_GM_ViewIsCurrent())
    RVDEBUG_GM_FreeProcessCache();

  // create = 1 first frees slots of dead processes, then takes a free slot if our pid has none.
  RVDEBUG_PROCESS_INFO* proc = RVDEBUG_GetProcInfoPtr(processId, 0, 1);
  if (proc == nullptr)
    return 0;
  RVDEBUG_THREAD_INFO* thread = RVDEBUG_GetThreadInfoPtr(processId, threadId, 0, 1);
  if (thread == nullptr) {
    if (!quiet) {
      char name[64];
      std::snprintf(name, sizeof name, "%04X-%04X %s()", processId, threadId, "TraceInitInternal");
      RVDEBUG_InternalPrint("%s", name);
      ThreadNotFound(name, threadId, processId, false);
    }
    return 0;
  }

  // Read before the increment below, so wasInitialised tells whether the process already had
  // references.
  const bool was = proc->cRefCount > 0;
  // A thread joining an already initialised process keeps the settings it copied from the
  // process's first thread, unless new parameters are requested.
  if ((proc->cRefCount <= 0 && thread->cRefCount <= 0) || useNewParameters == 1) {
    // Set here under the lock, not only afterwards: a second thread of the
    // process starting meanwhile copies this slot's level and context.
    RVDEBUG_Store(thread->iDebugLevel, debugLevel);
    RVDEBUG_Store(thread->dwContextMask, contextMask);
    RVDEBUG_Store(thread->dwOutputTargets, outputTargets);
    // Without the file target, szLogFile is left as it was.
    if (outputTargets & RVDEBUG_OUT_FILE) {
      if (logFile != nullptr)
        RVDEBUG_Utf8ToUtf16(thread->szLogFile, RVDEBUG_LOGFILE_CHARS, logFile);
      else {
        char16_t path[RVDEBUG_DEFAULT_LOG_CHARS];
        RVDEBUG_GetDefaultLogFile(path);
        textutil::CopyBounded(thread->szLogFile, RVDEBUG_LOGFILE_CHARS, std::u16string_view(path));
      }
      // Rotation happens only when parameters are written, so a repeated init does not rotate a
      // log that is in use.
      if (rotate == 1)
        RVDEBUG_RotateLogFile(textutil::BufferToUtf8(thread->szLogFile, RVDEBUG_LOGFILE_CHARS));
    }
  }
  // Each successful call adds one to both counts; TraceTerminateThread takes one from both.
  RVDEBUG_Store(thread->cRefCount, static_cast<std::int8_t>(thread->cRefCount + 1));
  RVDEBUG_Store(proc->cRefCount, static_cast<std::int8_t>(proc->cRefCount + 1));
  if (wasInitialised != nullptr)
    *wasInitialised = was ? 1 : 0;
  RVDEBUG_GM_BumpGeneration();
  return 1;
}

// The slots are read again without create after TraceInitInternal has released its lock, only to
// print counts and the header.
int TraceInitEx(std::uint32_t /*reserved*/, std::uint32_t outputTargets, const char* logFile,
                std::uint32_t rotate, std::int32_t debugLevel, std::uint32_t contextMask,
                std::uint32_t useNewParameters, std::uint32_t quiet) {
  const std::uint32_t processId = RVDEBUG_CurrentProcessId();
  const std::uint32_t threadId = RVDEBUG_CurrentThreadId();
  int was = 0;
  const int rc = TraceInitInternal(outputTargets, threadId, processId, logFile, rotate,
                                   useNewParameters, &was, quiet, debugLevel, contextMask);
  if (rc != 1)
    return rc;

  char name[64];
  std::snprintf(name, sizeof name, "%04X-%04X %s()", processId, threadId, "TraceInitEx");
  // The version line appears only for the process's first initialisation.
  if (!was)
    RVDEBUG_InternalPrint("%s RVDEBUG Version %d: #Processes=%d #Threads=%d Memory=%d KB", name,
                          RVDEBUG_PROCESS_CACHE_VERSION, RVDEBUG_MAX_PROCESSES,
                          RVDEBUG_MAX_THREADS,
                          static_cast<int>(sizeof(RVDEBUG_PROCESS_INFO) / 1024) *
                              RVDEBUG_MAX_PROCESSES);

  RVDEBUG_PROCESS_INFO* proc = RVDEBUG_GetProcInfoPtr(processId, 0, 0);
  if (proc == nullptr)
    return 0;
  if (RVDEBUG_Load(proc->cRefCount) <= 0) {
    RVDEBUG_InternalPrint("%s", kNotInitialised);
    return 0;
  }
  RVDEBUG_THREAD_INFO* thread = RVDEBUG_GetThreadInfoPtr(processId, threadId, 0, 0);
  if (thread == nullptr)
    return 0;
  // The counts already include this call, so the "from" values are count - 1.
  const int processCount = RVDEBUG_Load(proc->cRefCount);
  const int threadCount = RVDEBUG_Load(thread->cRefCount);
  if (!quiet)
    RVDEBUG_InternalPrint("%s Reference count - Process %d -> %d / Thread  %d -> %d", name,
                          processCount - 1, processCount, threadCount - 1, threadCount);

  // The setters write level and context into every used thread slot of the process, not only this
  // thread's.
  if (useNewParameters == 1) {
    TraceSetVerboseLevel(debugLevel);
    TraceSetContext(contextMask);
  }
  // A repeated initialisation ends here, without the header block.
  if (was) {
    if (!quiet)
      TracePrint(7, RVDEBUG_CTX_ALL, "--- RVDEBUG: already initialized %s\n",
                 useNewParameters == 1 ? " -> Use new debug parameters\n"
                                       : " -> Keep old debug parameters");
    return 1;
  }

  // On first initialisation, every thread slot of the process gets the level and context too.
  TraceSetVerboseLevel(debugLevel);
  TraceSetContext(contextMask);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char date[48];
  char time[48];
  // Date as month/day/two-digit year, e.g. 03/07/24.
  std::snprintf(date, sizeof date, "%02d/%02d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  // Sized for 3 UTF-8 bytes per UTF-16 code unit plus the zero.
  char logPath[RVDEBUG_LOGFILE_CHARS * 3 + 1];
  RVDEBUG_Utf16ToUtf8(logPath, sizeof logPath, thread->szLogFile, RVDEBUG_LOGFILE_CHARS);

  // The header goes through the filter that was set just above, at level 1 with every context bit.
  TracePrint(1, RVDEBUG_CTX_ALL, "--- RVDEBUG -----------------------------------------------\n");
  TracePrint(1, RVDEBUG_CTX_ALL, "Build time    = %s, %s (last rebuild of RVDEBUG)\n", __DATE__,
             __TIME__);
  TracePrint(1, RVDEBUG_CTX_ALL, "Run time      = %s, %s\n", date, time);
  TracePrint(1, RVDEBUG_CTX_ALL, "Logfile       = %s    \n", logPath);
  TracePrint(1, RVDEBUG_CTX_ALL, "Debug level   = %d    \n", debugLevel);
  TracePrint(1, RVDEBUG_CTX_ALL, "Context flags = 0x%08X\n", contextMask);
  TracePrint(1, RVDEBUG_CTX_ALL, "-----------------------------------------------------------\n");
  return 1;
}

// Each setter prints its call, then stores the value in every used slot of the process and bumps
// the generation.
void TraceSetVerboseLevel(std::int32_t level) {
  RVDEBUG_InternalPrint("%s(%d)", "TraceSetVerboseLevel", level);
  ForEachThreadOfProcess([level](RVDEBUG_THREAD_INFO& t) { RVDEBUG_Store(t.iDebugLevel, level); });
}

void TraceSetContext(std::uint32_t mask) {
  RVDEBUG_InternalPrint("%s(0x%08X)", "TraceSetContext", mask);
  ForEachThreadOfProcess([mask](RVDEBUG_THREAD_INFO& t) { RVDEBUG_Store(t.dwContextMask, mask); });
}

void TraceSetHeaderMode(std::uint32_t mode) {
  RVDEBUG_InternalPrint("%s(%u)", "TraceSetHeaderMode", mode);
  ForEachThreadOfProcess([mode](RVDEBUG_THREAD_INFO& t) { RVDEBUG_Store(t.dwHeaderMode, mode); });
}

// Undoes one TraceInitEx for threadId. When the process's count reaches zero, all its thread slots
// are cleared and its slot is freed. The shared block is then released if no process holds
// references.
void TraceTerminateThread(std::uint32_t threadId, std::uint32_t resetThreadSlot) {
  const std::uint32_t processId = RVDEBUG_CurrentProcessId();
  char name[64];
  std::snprintf(name, sizeof name, "%04X-%04X %s()", processId, threadId, "TraceTerminateThread");

  RVDEBUG_CacheLock lock;
  if (!lock.Locked())
    return;
  // mustBeInitialised = 1: with no references left, only the error line is printed.
  RVDEBUG_PROCESS_INFO* proc = RVDEBUG_GetProcInfoPtr(processId, 1, 0);
  if (proc == nullptr)
    return;
  RVDEBUG_THREAD_INFO* thread = RVDEBUG_GetThreadInfoPtr(processId, threadId, 0, 0);
  if (thread == nullptr) {
    ThreadNotFound(name, threadId, processId, true);
    return;
  }

  // Both counts drop together, mirroring the increments in TraceInitInternal.
  RVDEBUG_Store(proc->cRefCount, static_cast<std::int8_t>(proc->cRefCount - 1));
  RVDEBUG_Store(thread->cRefCount, static_cast<std::int8_t>(thread->cRefCount - 1));
  // Without resetThreadSlot == 1, the slot keeps its id and settings with a count of 0. A later
  // init of that thread then finds it and rewrites the parameters, because the process count is 0
  // only when all references are gone.
  if (thread->cRefCount == 0 && resetThreadSlot == 1)
    RVDEBUG_ResetThreadSlot(thread);
  RVDEBUG_GM_BumpGeneration();
  if (proc->cRefCount != 0)
    return;

  for (auto& t : proc->threads)
    RVDEBUG_ResetThreadSlot(&t);
  // A zero pid marks the slot free for any process's claim.
  RVDEBUG_Store(proc->dwProcessId, 0u);
  // Clears the claim so later lookups of this process return null instead of the freed slot, and
  // bumps the generation so cached filters drop.
  RVDEBUG_GM_ForgetClaim();
  RVDEBUG_InternalPrint("%s Last reference for this process was removed!", name);
  // Frees dead processes' slots first. The object is unlinked and unmapped only if every slot's
  // reference count is zero.
  RVDEBUG_GM_ReleaseIfUnused(name);
}
