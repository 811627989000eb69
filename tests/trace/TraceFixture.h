// Every test gets a shared block of its own (RV_TRACE_SHM_SUFFIX) and a temporary
// folder, so test programs running side by side never share trace state.
#pragma once

#include "support/trace/RVTrace.h"
#include "support/trace/RVTraceInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class TraceTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Initialises the calling thread to write to m_log only, with the given header mode.
  void InitFile(std::int32_t level, std::uint32_t mask = RVDEBUG_CTX_ALL,
                std::uint32_t headerMode = 1);
  std::string ReadFile(const std::string& path) const;
  std::vector<std::string> ReadLines(const std::string& path) const; // without the "\n"
  void WriteFile(const std::string& path, const std::string& text) const;
  bool Exists(const std::string& path) const;

  std::string m_dir;
  std::string m_log;
};

// Removes one reference of the calling thread until its process has none left.
void TerminateAll();
