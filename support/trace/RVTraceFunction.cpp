/*
 * Two scope objects for the trace log. CRVTraceInit ends the calling thread's tracing in its
 * destructor, but only once its owner has set m_bInitialised after a successful TraceInitEx.
 * CRVTraceFunction checks the thread's filter once, at construction. If the filter admits it, it
 * writes an enter line, keeps the function name as UTF-16 along with a start tick, and writes a
 * matching leave line with the elapsed seconds when it goes out of scope. An object that is not
 * admitted writes nothing at either end.
 */
#include "support/trace/RVTrace.h"
#include "support/trace/RVTraceInternal.h"
#include "support/trace/RVTraceLine.h"

#include <ctime>

namespace {

// The millisecond timer: 32 bits, wraps after 49 days like the one it stands for.
std::uint32_t TickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // For example, tv_sec 5 and tv_nsec 250000000 give 5250 ms; the cast keeps only the low 32 bits.
  return static_cast<std::uint32_t>(static_cast<unsigned long long>(ts.tv_sec) * 1000u +
                                    static_cast<unsigned long long>(ts.tv_nsec) / 1000000u);
}

} // namespace

CRVTraceInit::CRVTraceInit(std::int32_t terminateMode, std::int32_t reserved)
    : m_iTerminateMode(terminateMode), m_iReserved(reserved) {}

CRVTraceInit::~CRVTraceInit() {
  if (m_bInitialised)
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), static_cast<std::uint32_t>(m_iTerminateMode));
}

CRVTraceFunction::CRVTraceFunction(std::int32_t level, std::uint32_t contextMask,
                                   const char* functionName, const char* arguments)
    : m_bEnabled(0), m_iLevel(level), m_dwContextMask(contextMask), m_dwStartTime(0) {
  m_szFunctionName[0] = 0;
  // Admission is decided only here, so a later change of level or context does not add or drop
  // this object's leave line.
  if (!RVDEBUG_CurrentThreadAdmits(level, contextMask))
    return;
  m_bEnabled = 1;
  if (functionName == nullptr)
    functionName = "";
  RVDEBUG_Utf8ToUtf16(m_szFunctionName, sizeof m_szFunctionName / sizeof m_szFunctionName[0],
                      functionName);
  m_dwStartTime = TickCountMs();
  TracePrintEnter(level, contextMask, "%s(%s)\n", functionName, arguments ? arguments : "");
}

CRVTraceFunction::~CRVTraceFunction() {
  if (!m_bEnabled)
    return;
  const std::uint32_t elapsed = TickCountMs() - m_dwStartTime; // right across a wrap
  // Each UTF-16 code unit becomes at most 3 UTF-8 bytes (a surrogate pair gives 4 bytes for 2
  // units), plus one byte for the zero.
  char name[sizeof m_szFunctionName / sizeof m_szFunctionName[0] * 3 + 1];
  RVDEBUG_Utf16ToUtf8(name, sizeof name, m_szFunctionName,
                      sizeof m_szFunctionName / sizeof m_szFunctionName[0]);
  TracePrintLeave(m_iLevel, m_dwContextMask, "%s() (%.3f sec)\n", name, elapsed / 1000.0);
}
