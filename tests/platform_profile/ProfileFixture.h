/*
 * Gives each profile test a fresh folder from mkdtemp with the INI path inside it, and removes the
 * folder after the test. Bytes are written and read in binary mode, so line endings and encodings
 * are compared exactly.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class ProfileFixture : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/profile_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    m_dir = tmpl;
    m_path = m_dir + "/NorvelDVR.ini";
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  void WriteBytes(const std::string& bytes) { WriteBytes(m_path, bytes); }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    // Truncating on each write means a shorter text never leaves old bytes behind it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string ReadBytes() const { return ReadBytes(m_path); }
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // Every file in the folder besides the INI file (temporary files left over).
  int OtherFiles() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir))
      if (e.path() != m_path) ++n;
    return n;
  }

  std::string m_dir;
  std::string m_path;
};
