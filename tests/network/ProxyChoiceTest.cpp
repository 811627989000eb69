// Which proxy the network way uses for the connection part of LUMO_SETTINGS.
#include "epgservice/network/ProxyChoice.h"

#include <gtest/gtest.h>

using namespace epgservice;

namespace {

TEST(ProxyChoice, FromTheSettingsText) {
  constexpr auto Proxy = ProxyDecision::Kind::Proxy;
  constexpr auto Direct = ProxyDecision::Kind::Direct;
  constexpr auto Unusable = ProxyDecision::Kind::Unusable;
  struct Case {
    bool enabled;
    std::string text;
    ProxyDecision::Kind kind;
    std::string hostPort, user, password;
  };
  const Case cases[] = {
      {true, "10.0.0.1:8080", Proxy, "10.0.0.1:8080", "", ""},
      {true, "alice:s3cret@192.168.1.2:3128", Proxy, "192.168.1.2:3128", "alice", "s3cret"},
      {true, "alice:p@ss@10.0.0.1:3128", Unusable, "", "", ""},       // the first "@" ends the password
      {true, "192.168.1.2", Proxy, "192.168.1.2:80", "", ""},      // no port: the HTTP port
      {true, "300.1.1.1:8080", Proxy, "44.1.1.1:8080", "", ""},    // fields modulo 256, as the settings read them
      {true, "proxy.example:3128", Proxy, "proxy.example:3128", "", ""},
      {true, "bob:pw@proxy.example", Proxy, "proxy.example:80", "bob", "pw"},
      {true, "[::1]:3128", Proxy, "[::1]:3128", "", ""},
      {true, "10.0.0.1:3128", Proxy, "10.0.0.1:3128", "", ""},
      {false, "10.0.0.1:8080", Direct, "", "", ""},                 // switched off
      {false, "not a proxy", Direct, "", "", ""},                  // switched off: its text does not matter
      {true, "", Direct, "", "", ""},                             // no proxy named
      {true, "0.0.0.0", Direct, "", "", ""},                      // the empty address control
      {true, "0.0.0.0:8080", Direct, "", "", ""},
      {true, "alice:pw@0.0.0.0:8080", Unusable, "", "", ""},
      {true, "1.2.3", Unusable, "", "", ""},                          // neither an address nor a name
      {true, "alice@10.0.0.1:3128", Unusable, "", "", ""},            // no separator in the credentials
      {true, "10.0.0.1:99999", Unusable, "", "", ""},
      {true, "proxy.example:0", Unusable, "", "", ""},
      {true, "proxy example:80", Unusable, "", "", ""},
      {true, "http://proxy.example:80", Unusable, "", "", ""},
      {true, std::string(300, 'u') + ":pw@10.0.0.1:80", Unusable, "", "", ""},
  };
  for (const Case& c : cases) {
    const ProxyDecision decision = ChooseProxy(ConnectionSettings{c.enabled, c.text});
    ASSERT_EQ(c.kind, decision.kind) << c.text;
    EXPECT_EQ(c.hostPort, decision.proxy.hostPort) << c.text;
    EXPECT_EQ(c.user, decision.proxy.user) << c.text;
    EXPECT_EQ(c.password, decision.proxy.password) << c.text;
  }
}

} // namespace
