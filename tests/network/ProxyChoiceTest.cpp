// Which proxy the network way uses for the connection part of LUMO_SETTINGS.
#include "epgservice/network/ProxyChoice.h"

#include <gtest/gtest.h>

using namespace epgservice;

namespace {

TEST(ProxyChoice, FromTheSettingsText) {
  struct Case {
    bool enabled;
    std::string text;
    bool used;
    std::string hostPort, user, password;
  };
  const Case cases[] = {
      {true, "10.0.0.1:8080", true, "10.0.0.1:8080", "", ""},
      {true, "alice:s3cret@192.168.1.2:3128", true, "192.168.1.2:3128", "alice", "s3cret"},
      {true, "alice:p@ss@10.0.0.1:3128", false, "", "", ""},       // the first "@" ends the password
      {true, "192.168.1.2", true, "192.168.1.2:80", "", ""},      // no port: the HTTP port
      {true, "300.1.1.1:8080", true, "44.1.1.1:8080", "", ""},    // fields modulo 256, as the settings read them
      {true, "proxy.example:3128", true, "proxy.example:3128", "", ""},
      {true, "bob:pw@proxy.example", true, "proxy.example:80", "bob", "pw"},
      {true, "[::1]:3128", true, "[::1]:3128", "", ""},
      {true, "10.0.0.1:3128", true, "10.0.0.1:3128", "", ""},
      {false, "10.0.0.1:8080", false, "", "", ""},                 // switched off
      {true, "", false, "", "", ""},
      {true, "0.0.0.0", false, "", "", ""},                        // the empty address control
      {true, "1.2.3", false, "", "", ""},                          // neither an address nor a name
      {true, "alice@10.0.0.1:3128", false, "", "", ""},            // no separator in the credentials
      {true, "10.0.0.1:99999", false, "", "", ""},
      {true, "proxy.example:0", false, "", "", ""},
      {true, "proxy example:80", false, "", "", ""},
      {true, "http://proxy.example:80", false, "", "", ""},
      {true, std::string(300, 'u') + ":pw@10.0.0.1:80", false, "", "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<ProxyChoice> choice = ChooseProxy(ConnectionSettings{c.enabled, c.text});
    ASSERT_EQ(c.used, choice.has_value()) << c.text;
    if (!choice) continue;
    EXPECT_EQ(c.hostPort, choice->hostPort) << c.text;
    EXPECT_EQ(c.user, choice->user) << c.text;
    EXPECT_EQ(c.password, choice->password) << c.text;
  }
}

} // namespace
