// The network way through a real HTTP proxy on loopback: the proxy of the
// settings block with and without credentials, and nothing else.
#include "tests/network/NetworkTestSupport.h"

using namespace networktest;
using namespace servicetest;

namespace {

class ProxyPath : public NetworkTest {
protected:
  void SetUp() override {
    if (TinyproxyExecutable().empty()) GTEST_SKIP() << "tinyproxy is not installed (scripts/install-deps.sh installs it)";
    NetworkTest::SetUp();
  }
  void StartProxy(const std::string& user = "", const std::string& password = "") {
    std::string error;
    ASSERT_TRUE(m_proxy.Start(m_home.Root(), user, password, error)) << error;
  }
  std::string Proxy() const { return "127.0.0.1:" + std::to_string(m_proxy.Port()); }

  TinyProxy m_proxy;
};

TEST_F(ProxyPath, OpenProxyCarriesTheCallsOnlyWhenSwitchedOn) {
  StartProxy();
  const LUMO_SETTINGS plain = MakeSettings("", "");
  struct Case {
    const char* what;
    LUMO_SETTINGS settings;
    bool viaProxy;
  };
  const Case cases[] = {
      {"address and port", WithProxy(plain, Proxy()), true},
      {"host name and port", WithProxy(plain, "localhost:" + std::to_string(m_proxy.Port())), true},
      {"switched off", WithProxy(plain, Proxy(), false), false},
      {"no usable proxy text", WithProxy(plain, "proxy please"), false},
  };
  for (const Case& c : cases) {
    RVEPG_CloseLumo();
    const int before = m_proxy.Requests();
    EXPECT_EQ(RVEPG_OK, Targets(c.settings)) << c.what;
    EXPECT_EQ(c.viaProxy ? before + 1 : before, m_proxy.Requests()) << c.what;
  }
}

// The environment's proxy variables neither replace nor bypass the settings' proxy.
TEST_F(ProxyPath, EnvironmentProxyVariablesDoNotCount) {
  StartProxy();
  const std::string nowhere = "http://127.0.0.1:" + std::to_string(FreePort());
  setenv("http_proxy", nowhere.c_str(), 1);
  setenv("HTTP_PROXY", nowhere.c_str(), 1);
  setenv("no_proxy", "127.0.0.1,localhost", 1);
  EXPECT_EQ(RVEPG_OK, Targets(WithProxy(MakeSettings("", ""), Proxy(), false)));
  RVEPG_CloseLumo();
  const int before = m_proxy.Requests();
  EXPECT_EQ(RVEPG_OK, Targets(WithProxy(MakeSettings("", ""), Proxy())));
  EXPECT_EQ(before + 1, m_proxy.Requests());
  for (const char* name : {"http_proxy", "HTTP_PROXY", "no_proxy"}) unsetenv(name);
}

TEST_F(ProxyPath, CredentialsAreSentAndWrongOnesGiveTheProxyCode) {
  StartProxy("alice", "s3cret");
  const LUMO_SETTINGS account = MakeSettings("hanna", "secret-1", "hanna@mail.example");
  struct Case {
    const char* what;
    std::string proxy;
    std::uint32_t code;
  };
  const Case cases[] = {
      {"no credentials", Proxy(), RVEPG_ERR_PROXY_AUTH},
      {"wrong password", "alice:wrong@" + Proxy(), RVEPG_ERR_PROXY_AUTH},
      {"wrong user", "bob:s3cret@" + Proxy(), RVEPG_ERR_PROXY_AUTH},
      {"right credentials", "alice:s3cret@" + Proxy(), RVEPG_OK},
      {"right credentials, host name", "alice:s3cret@localhost:" + std::to_string(m_proxy.Port()), RVEPG_OK},
  };
  for (const Case& c : cases) {
    RVEPG_CloseLumo();
    EXPECT_EQ(c.code, Targets(WithProxy(account, c.proxy))) << c.what;
  }

  // The wizard's road through the proxy; the period call uses the last connection given.
  RVEPG_CloseLumo();
  const int before = m_proxy.Requests();
  const LUMO_SETTINGS proxied = WithProxy(account, "alice:s3cret@" + Proxy());
  ASSERT_EQ(RVEPG_OK, Create(proxied));
  std::int64_t validUntil = 0;
  EXPECT_EQ(RVEPG_OK, RVEPG_GetServicePeriod(&validUntil));
  EXPECT_GT(validUntil, 0);
  EXPECT_EQ(RVEPG_ERR_ALREADY_LOGGED_IN, Login(proxied));
  EXPECT_EQ(before + 3, m_proxy.Requests());
  EXPECT_EQ(RVEPG_ERR_PROXY_AUTH, Login(WithProxy(account, "alice:nope@" + Proxy())));
}

TEST_F(ProxyPath, ProxyOrServiceOutOfReachGiveNoConnection) {
  StartProxy();
  const LUMO_SETTINGS plain = MakeSettings("", "");
  EXPECT_EQ(RVEPG_ERR_NO_CONNECTION, Targets(WithProxy(plain, "127.0.0.1:" + std::to_string(FreePort()))));

  // The proxy answers for a service it cannot reach.
  RVEPG_CloseLumo();
  m_server.Stop();
  EXPECT_EQ(RVEPG_ERR_NO_CONNECTION, Targets(WithProxy(plain, Proxy())));
}

} // namespace
