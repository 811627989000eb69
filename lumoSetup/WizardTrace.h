// The wizard's trace log settings, so that threads other than the main one
// write into the same log.
#pragma once

#include <string>

// The log file the main thread was initialised with ("" = tracing is off).
void SetWizardLogFile(const std::string& path);
std::string WizardLogFile();

// Initialises tracing for the calling thread like the main thread for its
// lifetime (does nothing while tracing is off).
class CWorkerTrace {
public:
  CWorkerTrace();
  ~CWorkerTrace();
  CWorkerTrace(const CWorkerTrace&) = delete;
  CWorkerTrace& operator=(const CWorkerTrace&) = delete;

private:
  bool m_bInitialised = false;
};
