// A private home for one test: temporary XDG folders, a fresh store, cheap
// password hashes, no network way and no key override. BothWaysTest runs a
// test on the embedded way and on the network way.
#pragma once

#include "epgservice/RedIviRe.h"
#include "tests/epgservice/LumoSettingsMaker.h"
#include "platform/folders/Folders.h"
#include "server/ServerProcess.h"
#include "support/text/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace servicetest {

class TempHome {
public:
  TempHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumo-service-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    m_root = pattern;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
      const std::string folder = m_root + "/" + name;
      std::filesystem::create_directories(folder);
      setenv(name, folder.c_str(), 1);
    }
    setenv("LUMO_SERVICE_STORE", StorePath().c_str(), 1);
    setenv("LUMO_PASSWORD_ITERATIONS", "1000", 1);
    unsetenv("LUMO_SERVICE_URL");
    unsetenv("LUMO_SERVICE_DATA");
    unsetenv("LUMO_ACCOUNT_KEY");
  }
  ~TempHome() {
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& Root() const { return m_root; }
  std::string StorePath() const { return m_root + "/store/service.sqlite"; }

private:
  std::string m_root;
};

// Every test starts and ends with a closed library on its own temporary home.
class LibraryTest : public ::testing::Test {
protected:
  void SetUp() override { RVEPG_CloseLumo(); }
  void TearDown() override { RVEPG_CloseLumo(); }

  std::u16string LoginFolder() const { return textutil::Utf8ToUtf16(m_home.Root() + "/settings/lumo/"); }
  std::uint32_t Create(const LUMO_SETTINGS& settings) {
    return RVEPG_CreateLumoAccount(settings, RVEPG_DEFAULT_ACCOUNT_KEY);
  }
  std::uint32_t Login(const LUMO_SETTINGS& settings) { return RVEPG_LoginLumo(LoginFolder().c_str(), settings); }

  TempHome m_home;
};

enum class Way { Embedded, Network };

inline std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  return info.param == Way::Embedded ? "Embedded" : "Network";
}

// lumo-serviced is built beside the test programs.
inline std::string ServerExecutable() { return platform::folders::ExecutableFolder() + "/lumo-serviced"; }

// The network way talks to a lumo-serviced of its own on a free loopback port,
// over the same store the embedded way would open.
class BothWaysTest : public LibraryTest, public ::testing::WithParamInterface<Way> {
protected:
  void SetUp() override {
    LibraryTest::SetUp();
    if (GetParam() != Way::Network) return;
    std::string error;
    ASSERT_TRUE(m_server.Start(ServerExecutable(), {"--store", m_home.StorePath()}, error)) << error;
    setenv("LUMO_SERVICE_URL", m_server.Url().c_str(), 1);
  }
  void TearDown() override {
    LibraryTest::TearDown();
    unsetenv("LUMO_SERVICE_URL");
    if (m_server.Running()) {
      EXPECT_EQ(0, m_server.Stop()) << "lumo-serviced did not stop cleanly";
    }
  }

  serviced::ServerProcess m_server;
};

} // namespace servicetest
