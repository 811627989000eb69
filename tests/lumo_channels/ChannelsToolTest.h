// The built lumo-channels in a private home: its own XDG folders, no database
// named by the environment.
#pragma once

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Each test gets its own folder under /tmp. HOME and the three XDG variables point into it, and
// LUMO_CHANNEL_DB is unset, so the tool finds no database or settings of the real user. TearDown
// deletes the folder.
class ChannelsToolTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array, not
    // a string literal.
    char tmpl[] = "/tmp/lumo_channels_tool_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_root = tmpl;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
      std::filesystem::create_directories(m_root + "/" + var);
      setenv(var, (m_root + "/" + var).c_str(), 1);
    }
    unsetenv("LUMO_CHANNEL_DB");
  }
  void TearDown() override { std::filesystem::remove_all(m_root); }
  std::string Path(const char* name) const { return m_root + "/" + name; }
  // All runs share one stderr file in the folder, each run overwriting it.
  testsupport::ToolRun Run(const std::vector<std::string>& args) const {
    return testsupport::RunProgram(testsupport::BuiltProgram("lumo-channels"), args, m_root + "/stderr");
  }
  std::string m_root;
};
