/*
 * Keeps the main thread's log path under a mutex so that worker threads can start tracing into the
 * same file through CWorkerTrace.
 */
#include "lumoSetup/WizardTrace.h"

#include <mutex>

#include "support/trace/RVTrace.h"

namespace {

std::mutex g_mutex;
std::string g_strLogFile;

} // namespace

void SetWizardLogFile(const std::string& path) {
  std::lock_guard lock(g_mutex);
  g_strLogFile = path;
}

std::string WizardLogFile() {
  std::lock_guard lock(g_mutex);
  return g_strLogFile;
}

CWorkerTrace::CWorkerTrace() {
  const std::string path = WizardLogFile();
  if (!path.empty()) {
    // Only a return of 1 counts as set up. Otherwise the destructor leaves the thread's tracing
    // alone.
    m_bInitialised = TraceInitEx(1, RVDEBUG_OUT_DEBUGGER | RVDEBUG_OUT_FILE, path.c_str(), 1, 2,
                                 RVDEBUG_CTX_ALL, 0, 1) == 1;
  }
}

CWorkerTrace::~CWorkerTrace() {
  if (m_bInitialised) {
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  }
}
