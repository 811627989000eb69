// The trace log: a diagnostic log shared by every process of the TV application.
// Parameters live per thread in one shared block; a line is written only when the
// calling thread was initialised and its level and context mask admit the line.
//
// Environment:
//   RV_DEBUG_OUTPUT=stderr    send the debugger target and the log's own diagnostics
//                             to stderr (otherwise only while a debugger is attached)
//   RV_TRACE_SHM_SUFFIX=<s>   use a shared block of its own, named with "_<s>" appended
//                             (tests, so parallel test programs do not share one)
//   RV_TRACE_SHM_FAIL=1       behave as if no shared memory were available (tests)
#pragma once

#include <cstdint>

// Output targets.
constexpr std::uint32_t RVDEBUG_OUT_DEBUGGER = 0x1;
constexpr std::uint32_t RVDEBUG_OUT_CONSOLE = 0x2;
constexpr std::uint32_t RVDEBUG_OUT_FILE = 0x4;

// Context masks by area.
constexpr std::uint32_t RVDEBUG_CTX_ALL = 0xFFFFFFFF;
constexpr std::uint32_t RVDEBUG_CTX_WIZARD = 0x10000000;
constexpr std::uint32_t RVDEBUG_CTX_MAPPING = 0x00002000;
constexpr std::uint32_t RVDEBUG_CTX_CHANNELDB = 0x00004000;
constexpr std::uint32_t RVDEBUG_CTX_SETTINGS = 0x20000000;
constexpr std::uint32_t RVDEBUG_CTX_SKINS = 0x02000000;
constexpr std::uint32_t RVDEBUG_CTX_OEM = 0x80000000;

// Returns 1 on success, 0 on failure. logFile may be null (default log file).
int TraceInitEx(std::uint32_t reserved, std::uint32_t outputTargets, const char* logFile,
                std::uint32_t rotate, std::int32_t debugLevel, std::uint32_t contextMask,
                std::uint32_t useNewParameters, std::uint32_t quiet);
void TraceTerminateThread(std::uint32_t threadId, std::uint32_t resetThreadSlot);
void TraceSetVerboseLevel(std::int32_t level);
void TraceSetContext(std::uint32_t mask);
// Header mode of every thread of the process: 0 writes nothing, 1 no header,
// 2 time only, any other value (3 by default) the full header.
void TraceSetHeaderMode(std::uint32_t mode);

// printf-style, UTF-8.
void TracePrint(std::int32_t level, std::uint32_t contextMask, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void TracePrintEnter(std::int32_t level, std::uint32_t contextMask, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void TracePrintLeave(std::int32_t level, std::uint32_t contextMask, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void TracePrintRaw(std::int32_t level, std::uint32_t contextMask, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The id the trace log knows the calling thread by (the kernel thread id).
std::uint32_t RVDEBUG_CurrentThreadId();

// Owner sets m_bInitialised after its TraceInitEx; the destructor terminates the
// current thread with m_iTerminateMode.
class CRVTraceInit {
public:
  CRVTraceInit(std::int32_t terminateMode = 1, std::int32_t reserved = 0);
  virtual ~CRVTraceInit();
  CRVTraceInit(const CRVTraceInit&) = delete;
  CRVTraceInit& operator=(const CRVTraceInit&) = delete;

  std::int32_t m_iTerminateMode;
  std::int32_t m_iReserved;
  bool m_bInitialised = false;
};

// Traces entry and exit of a function as one level of the thread's line tree.
class CRVTraceFunction {
public:
  CRVTraceFunction(std::int32_t level, std::uint32_t contextMask, const char* functionName,
                   const char* arguments = nullptr);
  ~CRVTraceFunction();
  CRVTraceFunction(const CRVTraceFunction&) = delete;
  CRVTraceFunction& operator=(const CRVTraceFunction&) = delete;

private:
  std::int32_t m_bEnabled;
  std::int32_t m_iLevel;
  std::uint32_t m_dwContextMask;
  char16_t m_szFunctionName[512];
  std::uint32_t m_dwStartTime;
};
