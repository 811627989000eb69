// Temporary folders, file helpers and a trace capture for the XML tests.
#pragma once

#include "support/trace/RVTrace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace xmltest {

// Creates a uniquely named folder under the system temp directory and removes it, with its
// contents, on destruction; operator/ joins a name onto it as a plain string.
class TempDir {
public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rvxml-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX inside the buffer, hence pattern.data(); on failure the
    // test is marked failed but continues, with m_path left as the pattern.
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    m_path = pattern;
  }
  ~TempDir() {
    // The error_code overload of remove_all does not throw, so a failed cleanup is ignored instead
    // of leaving the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }
  const std::string& Path() const { return m_path; }

private:
  std::string m_path;
};

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Keeps permission bits plus setuid, setgid and sticky, dropping the file type bits.
  return st.st_mode & 07777;
}

// Sends this thread's trace lines (every level and context) to a file.
class TraceCapture {
public:
  explicit TraceCapture(const TempDir& dir) : m_path(dir / "trace.log") {
    // Capture counts as set up only when TraceInitEx returns 1; the destructor ends this thread's
    // tracing only then.
    m_bInitialised = TraceInitEx(1, RVDEBUG_OUT_FILE, m_path.c_str(), 0, 7, RVDEBUG_CTX_ALL, 1, 1) == 1;
    EXPECT_TRUE(m_bInitialised);
  }
  ~TraceCapture() {
    if (m_bInitialised) TraceTerminateThread(RVDEBUG_CurrentThreadId(), 1);
  }
  std::string Text() const { return ReadBytes(m_path); }

private:
  std::string m_path;
  bool m_bInitialised = false;
};

} // namespace xmltest
