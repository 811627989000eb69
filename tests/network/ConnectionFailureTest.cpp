// The network way when the service is out of reach: not there, unknown name,
// killed or frozen during a call, restarted between calls.
#include "tests/network/NetworkTestSupport.h"

#include <future>

using namespace networktest;
using namespace servicetest;

namespace {

using Clock = std::chrono::steady_clock;

std::string GermanText(std::uint32_t code) {
  char16_t buffer[RVEPG_ERROR_TEXT_CHARS] = {};
  EXPECT_EQ(RVEPG_OK, RVEPG_GetErrorString(code, 0x0407, buffer, RVEPG_ERROR_TEXT_CHARS));
  return textutil::BufferToUtf8(buffer, RVEPG_ERROR_TEXT_CHARS);
}

class ServiceOutOfReach : public LibraryTest {
protected:
  void TearDown() override {
    LibraryTest::TearDown();
    unsetenv("LUMO_SERVICE_URL");
  }
};

TEST_F(ServiceOutOfReach, NothingListeningOrNameUnknownGiveTheTwoConnectionCodes) {
  // A label longer than DNS allows fails in the resolver itself: nothing leaves the machine.
  const std::string unknownHost = "http://" + std::string(70, 'x') + ".invalid:8470";
  struct Case {
    std::string url;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(FreePort()), RVEPG_ERR_NO_CONNECTION},
      {unknownHost, RVEPG_ERR_CANNOT_RESOLVE},
      {"ftp://127.0.0.1:21", RVEPG_ERR_NO_CONNECTION},  // not a service URL at all
  };
  const LUMO_SETTINGS account = MakeSettings("ida", "secret-1", "ida@mail.example");
  for (const Case& c : cases) {
    RVEPG_CloseLumo();
    setenv("LUMO_SERVICE_URL", c.url.c_str(), 1);
    EXPECT_EQ(c.code, Targets(account)) << c.url;
    EXPECT_EQ(c.code, Create(account)) << c.url;
    EXPECT_EQ(c.code, Login(account)) << c.url;
    std::int64_t validUntil = 0;
    EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, RVEPG_GetServicePeriod(&validUntil)) << c.url;
    std::uint16_t station = 0;
    EXPECT_EQ(c.code, RVEPG_GetLumoID_by_DVB_Params(1, 28106, 1101, &station)) << c.url;
  }
  // The wizard still has the words for it.
  EXPECT_NE(std::string::npos, GermanText(RVEPG_ERR_NO_CONNECTION).find("Keine Verbindung"));
}

class ServerFailure : public NetworkTest {};

// A login of an unknown user costs the server a full password hash: with many
// iterations the call is still running when the server dies.
TEST_F(ServerFailure, KilledDuringACallGivesACodeWithoutWaitingForTheTimeout) {
  m_server.Stop();
  setenv("LUMO_PASSWORD_ITERATIONS", "10000000", 1);
  StartServer();
  setenv("LUMO_PASSWORD_ITERATIONS", "1000", 1);
  setenv("LUMO_SERVICE_TIMEOUT", "120", 1);

  const auto start = Clock::now();
  auto call = std::async(std::launch::async, [this] { return Login(MakeSettings("nobody", "secret-1")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(std::future_status::timeout, call.wait_for(std::chrono::seconds(0))) << "the call ended before the kill";
  const int port = m_server.Port();
  m_server.Kill();
  ASSERT_EQ(std::future_status::ready, call.wait_for(std::chrono::seconds(60))) << "the call hangs";
  EXPECT_EQ(RVEPG_ERR_NO_CONNECTION, call.get());
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(60));

  // A new server in its place serves the next call; the dead connection is not reused.
  StartServer(port);
  EXPECT_EQ(RVEPG_OK, Targets(MakeSettings("", "")));
}

TEST_F(ServerFailure, FrozenServerTimesOutAndThawedServesAgain) {
  setenv("LUMO_SERVICE_TIMEOUT", "1", 1);
  ASSERT_EQ(RVEPG_OK, Targets(MakeSettings("", "")));
  m_server.Pause();
  const auto start = Clock::now();
  EXPECT_EQ(RVEPG_ERR_NO_CONNECTION, Targets(MakeSettings("", "")));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
  m_server.Resume();
  // The thawed server first works off what queued while it was stopped; on a busy
  // machine that can outlast the one-second limit of a single call.
  std::uint32_t result = RVEPG_ERR_NO_CONNECTION;
  for (int attempt = 0; attempt < 10 && result != RVEPG_OK; ++attempt) result = Targets(MakeSettings("", ""));
  EXPECT_EQ(RVEPG_OK, result);
}

// Sessions live in the server: after a restart the period asks for a new login,
// which works over the library's kept connection without closing the library.
TEST_F(ServerFailure, RestartBetweenCallsEndsTheSessionButNotTheLibrary) {
  const LUMO_SETTINGS account = MakeSettings("jonas", "secret-1", "jonas@mail.example");
  ASSERT_EQ(RVEPG_OK, Create(account));
  const int port = m_server.Port();
  ASSERT_EQ(0, m_server.Stop());
  StartServer(port);

  std::int64_t validUntil = 0;
  EXPECT_EQ(RVEPG_ERR_NOT_LOGGED_IN, RVEPG_GetServicePeriod(&validUntil));
  EXPECT_EQ(RVEPG_OK, Login(account));
  EXPECT_EQ(RVEPG_OK, RVEPG_GetServicePeriod(&validUntil));
  EXPECT_GT(validUntil, 0);
}

} // namespace
