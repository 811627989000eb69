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
  };
  for (const Case& c : cases) {
    RVEPG_CloseLumo();
    const int before = m_proxy.Requests();
    EXPECT_EQ(RVEPG_OK, Targets(c.settings)) << c.what;
    EXPECT_EQ(c.viaProxy ? before + 1 : before, m_proxy.Requests()) << c.what;
  }
}

// A proxy that is switched on but cannot be read is never bypassed: the call
// fails with a code of its own (the service would have answered a direct call).
TEST_F(ProxyPath, UnusableProxyFailsTheCallInsteadOfGoingDirect) {
  const LUMO_SETTINGS plain = MakeSettings("", "");
  for (const char* text : {"proxy please", "1.2.3", "alice@10.0.0.1:3128", "http://proxy.example:80"}) {
    RVEPG_CloseLumo();
    EXPECT_EQ(RVEPG_ERR_PROXY_INVALID, Targets(WithProxy(plain, text))) << text;
    EXPECT_EQ(RVEPG_ERR_PROXY_INVALID, Create(WithProxy(plain, text))) << text;
  }
  // Switched off, or switched on without a proxy named, the calls go direct.
  for (const auto& [text, enabled] : {std::pair{"proxy please", false}, {"", true}, {"0.0.0.0", true}}) {
    RVEPG_CloseLumo();
    EXPECT_EQ(RVEPG_OK, Targets(WithProxy(plain, text, enabled))) << text;
  }

  // Its text in every shipped language says what to do.
  const std::pair<std::uint16_t, const char16_t*> languages[] = {
      {0x0409, u"proxy"}, {0x0407, u"Proxy"}, {0x040C, u"proxy"}, {0x0C0A, u"proxy"}};
  for (const auto& [language, word] : languages) {
    char16_t text[RVEPG_ERROR_TEXT_CHARS] = {};
    ASSERT_EQ(RVEPG_OK, RVEPG_GetErrorString(RVEPG_ERR_PROXY_INVALID, language, text, RVEPG_ERROR_TEXT_CHARS));
    EXPECT_NE(std::u16string::npos, std::u16string(text).find(word)) << std::hex << language;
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
