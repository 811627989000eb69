// Sends the calling thread's trace lines to a temporary file for a test to read.
#pragma once

#include "support/trace/RVTrace.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class TraceCapture {
public:
  // mkstemp replaces the X characters and creates the file. Only the name is needed, so the
  // descriptor is closed at once.
  explicit TraceCapture(std::uint32_t contextMask = RVDEBUG_CTX_ALL) {
    char tmpl[] = "/tmp/trace_capture_XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    m_path = tmpl;
    // m_ok is true only when TraceInitEx returned 1. The seventh argument 1 makes a repeated
    // initialisation switch to this file, as the lifecycle tests show.
    m_ok = TraceInitEx(1, RVDEBUG_OUT_FILE, m_path.c_str(), 0, 6, contextMask, 1, 1) == 1;
  }
  ~TraceCapture() {
    // Drops one reference with reset, so the capture must be destroyed on the thread that created
    // it.
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    std::remove(m_path.c_str());
  }
  bool Ok() const { return m_ok; }
  // The file is reread on each call, so Contains sees every line written up to that moment.
  std::string Text() const {
    std::ifstream in(m_path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  bool Contains(const std::string& line) const { return Text().find(line) != std::string::npos; }

private:
  std::string m_path;
  bool m_ok = false;
};
