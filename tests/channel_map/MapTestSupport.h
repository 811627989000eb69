// Temporary folders, records and trace capture for the channel map tests.
#pragma once

#include "mapping/CChannelMap.h"
#include "support/trace/RVTrace.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace maptest {

// A unique temporary folder, created in the constructor and deleted with its contents in the
// destructor. Copying is disabled, so only one object deletes it.
class TempFolder {
public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-map-test-XXXXXX").string();
    // mkdtemp replaces XXXXXX in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    // Errors are ignored because a destructor must not throw.
    std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
  std::string m_path;
};

// Builds a record with one key, stored as decimal text. All other fields keep their defaults.
inline ChannelMapRecord Record(std::uint64_t id, const std::string& name, const std::string& keyName,
                               std::uint64_t key, std::uint16_t vps = 0, std::uint64_t triple = 0) {
  ChannelMapRecord r;
  r.Id = id;
  r.Name = name;
  r.VpsCni = vps;
  r.OnidSidTsid = triple;
  r.MediaKeyName = keyName;
  r.MediaKeyValue = std::to_string(key);
  return r;
}

// The calling thread's trace lines, in a file of their own.
class TraceLines {
public:
  TraceLines() {
    // Sets RV_TRACE_SHM_SUFFIX from the process id, so test processes running at the same time use
    // different values.
    setenv("RV_TRACE_SHM_SUFFIX", ("chmap" + std::to_string(getpid())).c_str(), 1);
    char tmpl[] = "/tmp/chmap_trace_XXXXXX";
    // mkstemp creates a unique empty file, and only its name is kept.
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    m_path = tmpl;
    m_ok = TraceInitEx(1, RVDEBUG_OUT_FILE, m_path.c_str(), 0, 6, RVDEBUG_CTX_ALL, 1, 1) == 1;
    TraceSetHeaderMode(1);
  }
  ~TraceLines() {
    // Ends tracing for the calling thread, then deletes the file.
    TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
    std::remove(m_path.c_str());
  }
  TraceLines(const TraceLines&) = delete;
  TraceLines& operator=(const TraceLines&) = delete;
  bool Ok() const { return m_ok; }
  std::string Text() const { return testsupport::ReadFile(m_path); }
  // Reads the whole file again on each call.
  bool Has(const std::string& part) const { return testsupport::Has(Text(), part); }

private:
  std::string m_path;
  bool m_ok = false;
};

} // namespace maptest
