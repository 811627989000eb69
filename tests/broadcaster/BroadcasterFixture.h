// A resources folder of its own for each test, with the files it writes; the
// shared tables read from it and go back to an empty folder afterwards.
#pragma once

#include "support/broadcaster/CMoxBroadcasterAndSortingTables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class BroadcasterFolder : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/broadcaster_test_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    m_folder = tmpl;
    Tables().SetResourcesFolder(m_folder);
  }
  void TearDown() override {
    Tables().SetResourcesFolder(m_folder + "/gone");
    std::filesystem::remove_all(m_folder);
  }
  static CMoxBroadcasterAndSortingTables& Tables() { return CMoxBroadcasterAndSortingTables::Instance(); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(m_folder + "/" + name, std::ios::binary) << text;
  }
  // The broadcaster file with these elements, and the tables reading it.
  void LoadBroadcasters(const std::string& elements) {
    Write("channelsort_broadcaster.xml", "<broadcasters>\n" + elements + "</broadcasters>\n");
    Tables().SetResourcesFolder(m_folder);
    ASSERT_TRUE(Tables().InitBroadcasterTable());
  }

  std::string m_folder;
};
