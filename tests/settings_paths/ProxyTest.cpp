#include "settings/ProxyAndFolders.h"
#include "settings/ProxyServerValue.h"

#include "TraceCapture.h"
#include "support/text/Text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>

namespace {

// Packs four octets with the first one in the highest byte, so Ip(10, 0, 0, 1) is 0x0A000001.
constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(Proxy, StringToProxyCases) {
  struct Row {
    const char16_t* text;
    std::size_t userCapacity;
    bool ok;
    std::uint32_t address;
    std::int32_t port;
    std::u16string user, password;
    const char* trace;  // the line the call must leave
  };
  // Each octet is reduced to one byte: 300 becomes 300 - 256 = 44, -1 becomes 255, the non-number
  // "x" counts as 0 and 257 becomes 1. A port past the int range is clamped to INT_MAX. In failing
  // rows, the port and credentials are often already written, as with 80, 3128 and 3.
  const Row rows[] = {
      {u"10.0.0.1:8080", 256, true, Ip(10, 0, 0, 1), 8080, u"", u"", nullptr},
      {u"user:password@192.168.1.2", 256, true, Ip(192, 168, 1, 2), 0, u"user", u"password", nullptr},
      {u"u:pa:ss@1.2.3.4:80", 256, true, Ip(1, 2, 3, 4), 80, u"u", u"pa:ss", nullptr},  // first colon ends the user
      {u":@1.2.3.4", 256, true, Ip(1, 2, 3, 4), 0, u"", u"", nullptr},
      {u"300.1.1.1", 256, true, Ip(44, 1, 1, 1), 0, u"", u"", nullptr},
      {u"-1.x.2.257:99999999999", 256, true, Ip(255, 0, 2, 1), INT_MAX, u"", u"", nullptr},
      {u"abc:pw@1.2.3.4", 4, true, Ip(1, 2, 3, 4), 0, u"abc", u"pw", nullptr},
      {u"abcd:pw@1.2.3.4", 4, false, 0, 0, u"", u"", "RV_StringToProxy() user buffer too small\n"},
      {u"user@1.2.3.4", 256, false, 0, 0, u"", u"", "RV_StringToProxy() no separator between user and password\n"},
      {u"user@1.2.3.4:80", 256, false, 0, 0, u"", u"",
       "RV_StringToProxy() no separator between user and password\n"},
      {u"u:secret@1.2.3:80", 256, false, 0, 80, u"u", u"secret", "RV_StringToProxy() invalid IP adress (u:***@1.2.3:80)\n"},
      {u"proxy.lan:3128", 256, false, 0, 3128, u"", u"", "RV_StringToProxy() invalid IP adress (proxy.lan:3128)\n"},
      {u"1.2:3.4", 256, false, 0, 3, u"", u"", "RV_StringToProxy() invalid IP adress (1.2:3.4)\n"},
      {u"", 256, false, 0, 0, u"", u"", "RV_StringToProxy() empty proxy string\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(textutil::Utf16ToUtf8(row.text));
    TraceCapture trace;
    ASSERT_TRUE(trace.Ok());
    std::uint32_t address = 0;
    std::int32_t port = 0;
    char16_t user[256] = u"";
    char16_t password[256] = u"";
    EXPECT_EQ(RV_StringToProxy(row.text, &address, &port, user, row.userCapacity, password, 256), row.ok);
    EXPECT_EQ(address, row.address);
    EXPECT_EQ(port, row.port);
    EXPECT_EQ(std::u16string(user), row.user);
    EXPECT_EQ(std::u16string(password), row.password);
    // Successful rows must leave no RV_StringToProxy() line at all.
    if (row.trace != nullptr) EXPECT_TRUE(trace.Contains(row.trace)) << trace.Text();
    else EXPECT_FALSE(trace.Contains("RV_StringToProxy()")) << trace.Text();
  }
}

TEST(Proxy, StringToProxyRefusesMissingPointersAndSmallPassword) {
  TraceCapture trace;
  std::uint32_t address = 0;
  std::int32_t port = 0;
  char16_t user[8] = u"", password[4] = u"";
  EXPECT_FALSE(RV_StringToProxy(nullptr, &address, &port, user, 8, password, 4));
  EXPECT_FALSE(RV_StringToProxy(u"1.2.3.4", &address, &port, nullptr, 8, password, 4));
  EXPECT_FALSE(RV_StringToProxy(u"1.2.3.4", &address, &port, user, 8, nullptr, 4));
  EXPECT_TRUE(trace.Contains("RV_StringToProxy() invalid pointer to string\n"));

  // Four units cannot hold "long" and its terminator.
  EXPECT_FALSE(RV_StringToProxy(u"user:long@1.2.3.4", &address, &port, user, 8, password, 4));
  EXPECT_TRUE(trace.Contains("RV_StringToProxy() password buffer too small\n"));
  EXPECT_EQ(std::u16string(user), u"user");  // filled before the failure
}

// A string with no dot at all is traced even under a context that only the catch-all mask reaches.
// A string that fails later, with a dot present, is not traced there.
TEST(Proxy, MissingFirstDotIsTracedUnderEveryContext) {
  std::uint32_t address = 0;
  std::int32_t port = 0;
  char16_t user[8], password[8];
  TraceCapture trace(0x00000001);  // a context only the catch-all mask reaches
  EXPECT_FALSE(RV_StringToProxy(u"localhost:80", &address, &port, user, 8, password, 8));
  EXPECT_FALSE(RV_StringToProxy(u"10.0:80", &address, &port, user, 8, password, 8));
  EXPECT_TRUE(trace.Contains("invalid IP adress (localhost:80)"));
  EXPECT_FALSE(trace.Contains("invalid IP adress (10.0:80)"));
}

TEST(Proxy, Utf8FormAgreesWithBufferForm) {
  std::uint32_t address = 0;
  std::int32_t port = 0;
  std::string user = "old", password = "old";
  EXPECT_TRUE(RV_StringToProxy("J\xC3\xBCrgen:p\xC3\xA4ss@10.1.2.3:3128", &address, &port, &user, 256, &password, 256));
  EXPECT_EQ(address, Ip(10, 1, 2, 3));
  EXPECT_EQ(port, 3128);
  EXPECT_EQ(user, "J\xC3\xBCrgen");
  EXPECT_EQ(password, "p\xC3\xA4ss");
  // Capacities count UTF-16 units: "J\u00FCrgen" is six.
  EXPECT_FALSE(RV_StringToProxy("J\xC3\xBCrgen:x@10.1.2.3", &address, &port, &user, 6, &password, 256));
  // Without credentials, both output strings are cleared, so earlier contents such as "old" do not
  // stay.
  EXPECT_TRUE(RV_StringToProxy("10.0.0.1", &address, &port, &user, 256, &password, 256));
  EXPECT_EQ(user, "");
  EXPECT_EQ(password, "");
}

// Credentials appear only when both the user and the password are non-empty, and a port of 0 is
// left out. Every written string must parse back to the same address and port.
TEST(Proxy, ProxyToString) {
  struct Row { std::uint32_t address; std::int32_t port; const char* user; const char* password; const char* text; };
  const Row rows[] = {
      {Ip(10, 0, 0, 1), 0, "", "", "10.0.0.1"},
      {Ip(10, 0, 0, 1), 0, "user", "", "10.0.0.1"},   // credentials need both parts
      {Ip(10, 0, 0, 1), 0, "", "pw", "10.0.0.1"},
      {Ip(192, 168, 1, 2), 8080, "user", "password", "user:password@192.168.1.2:8080"},
      {Ip(255, 255, 255, 255), -1, "", "", "255.255.255.255:-1"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(RV_ProxyToString(row.address, row.port, row.user, row.password), row.text);
    // What is written parses back to the same values.
    std::uint32_t address = 0;
    std::int32_t port = 0;
    std::string user, password;
    ASSERT_TRUE(RV_StringToProxy(row.text, &address, &port, &user, 256, &password, 256));
    EXPECT_EQ(address, row.address);
    EXPECT_EQ(port, row.port);
  }
  char16_t buffer[8];
  EXPECT_TRUE(RV_ProxyToString(Ip(10, 0, 0, 1), 8080, u"u", u"p", buffer, 8));
  // A capacity of 8 keeps seven characters and the terminator, and the call still reports success.
  EXPECT_EQ(std::u16string(buffer), u"u:p@10.");  // cut to the capacity
  // A one-unit buffer and a null buffer are both refused.
  EXPECT_FALSE(RV_ProxyToString(Ip(10, 0, 0, 1), 0, nullptr, nullptr, buffer, 1));
  EXPECT_FALSE(RV_ProxyToString(Ip(10, 0, 0, 1), 0, nullptr, nullptr, nullptr, 8));
}

TEST(Proxy, ProxyServerValueForms) {
  struct Row { const char* value; int found; const char* host; int port; };
  // The http entry wins whatever its place in the list. A bare value is used as it is, and lists
  // without an http entry are not found. Host names and bracketed IPv6 hosts are kept. A space in
  // the host, a port above 65535, an empty port or an empty host are all rejected. A result that
  // is not found carries host "not found" and port 0.
  const Row rows[] = {
      {"http=10.1.1.1:3128;https=10.1.1.2:3129", 1, "10.1.1.1", 3128},
      {"https=10.1.1.2:3129;http=10.1.1.1:3128", 1, "10.1.1.1", 3128},
      {"10.1.1.1:80", 1, "10.1.1.1", 80},
      {"10.1.1.1", 1, "10.1.1.1", 0},
      {"ftp=10.1.1.3:21", 0, "not found", 0},
      {"https=10.1.1.2:3129", 0, "not found", 0},
      {"http=proxy.lan:3128;ftp=10.1.1.3:21", 1, "proxy.lan", 3128},
      {"http=[fd00::1]:8080", 1, "[fd00::1]", 8080},
      {"proxy.lan", 1, "proxy.lan", 0},
      {"http=proxy lan:3128", 0, "not found", 0},
      {"http=proxy.lan:99999", 0, "not found", 0},
      {"http=proxy.lan:", 0, "not found", 0},
      {"http=:3128", 0, "not found", 0},
      {"", 0, "not found", 0},
  };
  for (const Row& row : rows) {
    RV_SYSTEM_PROXY proxy;
    ParseProxyServerValue(row.value, &proxy);
    EXPECT_EQ(proxy.bFound, row.found) << row.value;
    EXPECT_EQ(textutil::BufferToUtf8(proxy.szHost, RV_PROXY_HOST_CAPACITY), row.host) << row.value;
    EXPECT_EQ(proxy.iPort, row.port) << row.value;
  }
}

TEST(Proxy, SystemProxyFromTheDesktopEnvironment) {
  char tmpl[] = "/tmp/proxy_test_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  // An empty registry folder, with every proxy variable cleared, leaves nothing for GetSystemProxy
  // to find.
  setenv("RV_REGISTRY_DIR", tmpl, 1);
  for (const char* v : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy", "FTP_PROXY"})
    unsetenv(v);
  RV_SYSTEM_PROXY proxy;
  EXPECT_EQ(GetSystemProxy(&proxy), 1);
  EXPECT_EQ(proxy.bFound, 0);
  EXPECT_EQ(std::u16string(proxy.szHost), u"not found");

  setenv("ftp_proxy", "10.1.1.3:21", 1);  // only an ftp proxy: not found
  GetSystemProxy(&proxy);
  EXPECT_EQ(proxy.bFound, 0);

  // The scheme, the credentials and the trailing slash are stripped, leaving only the host and the
  // port.
  setenv("http_proxy", "http://user:pw@10.1.1.1:3128/", 1);
  GetSystemProxy(&proxy);
  EXPECT_EQ(proxy.bFound, 1);
  EXPECT_EQ(std::u16string(proxy.szHost), u"10.1.1.1");
  EXPECT_EQ(proxy.iPort, 3128);

  setenv("http_proxy", "http://proxy.lan:8080", 1);
  GetSystemProxy(&proxy);
  EXPECT_EQ(proxy.bFound, 1);
  EXPECT_EQ(std::u16string(proxy.szHost), u"proxy.lan");
  EXPECT_EQ(proxy.iPort, 8080);
  // A null destination returns 0.
  EXPECT_EQ(GetSystemProxy(nullptr), 0);

  unsetenv("http_proxy");
  unsetenv("ftp_proxy");
  unsetenv("RV_REGISTRY_DIR");
  std::filesystem::remove_all(tmpl);
}

} // namespace
