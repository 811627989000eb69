// lumo-serviced against bad input: every refusal is a JSON answer with a code,
// and the server keeps serving.
#include "tests/network/NetworkTestSupport.h"

#include "epgservice/wire/WireProtocol.h"

#include <httplib.h>

using namespace networktest;
using namespace servicetest;

namespace {

namespace wire = epgservice::wire;

// m_server comes from NetworkTest.
class ServerInput : public NetworkTest {
protected:
  // A 10-second read timeout ends a request the server never answers with no result, failing the
  // assertion instead of hanging.
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", m_server.Port());
    client.set_read_timeout(10, 0);
    return client;
  }
  // The server still answers a proper request.
  void ExpectServing() {
    // A fresh client is used each time, after any earlier connection has seen bad input.
    httplib::Client client = Client();
    const httplib::Result result = client.Post("/v1/targets", "{}", "application/json");
    ASSERT_TRUE(result) << "no answer";
    EXPECT_EQ(200, result->status);
    epgservice::TargetsResult targets;
    // The proper answer must decode and list 8 targets.
    ASSERT_EQ(RVEPG_OK, wire::DecodeResponse(result->body, targets));
    EXPECT_EQ(8u, targets.targets.size());
  }
};

// Each case expects its status and a body that decodes to RVEPG_ERR_INVALID_ARGUMENT, the 404 and
// 413 cases included.
TEST_F(ServerInput, RefusalsAreJsonWithACode) {
  const std::string login = R"({"login":"a","password":"secret-1","product":"55","target":"de.lumo.example"})";
  struct Case {
    const char* what;
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  // The oversized body exceeds wire::kMaxRequestBytes by the 12 bytes of its JSON wrapper.
  const Case cases[] = {
      {"malformed JSON", "POST", "/v1/login", R"({"login":"a",)", 400},
      {"not an object", "POST", "/v1/login", R"(["login"])", 400},
      {"wrong type", "POST", "/v1/login", R"({"login":7,"password":"x","product":"55","target":"t"})", 400},
      {"missing field", "POST", "/v1/accounts", login, 400},
      {"number out of range", "POST", "/v1/stations/get", R"({"stationId":70000})", 400},
      {"fraction for a number", "POST", "/v1/stations/by-dvb", R"({"onid":1.5,"sid":1,"tsid":1})", 400},
      {"not UTF-8", "POST", "/v1/login", "{\"login\":\"\xC3\x28\",\"password\":\"x\",\"product\":\"5\",\"target\":\"t\"}",
       400},
      {"two objects", "POST", "/v1/targets", "{}{}", 400},
      {"deep nesting", "POST", "/v1/targets", std::string(100, '[') + std::string(100, ']'), 400},
      {"empty body", "POST", "/v1/period", "", 400},
      {"oversized body", "POST", "/v1/login", "{\"login\":\"" + std::string(wire::kMaxRequestBytes, 'x') + "\"}", 413},
      {"unknown operation", "POST", "/v1/nothing", "{}", 404},
      {"wrong method", "GET", "/v1/login", "", 404},
  };
  // One client is reused across all cases, and the server must keep answering on it after each
  // refusal.
  httplib::Client client = Client();
  for (const Case& c : cases) {
    const httplib::Result result = std::string(c.method) == "GET"
                                       ? client.Get(c.path.c_str())
                                       : client.Post(c.path.c_str(), c.body, "application/json");
    ASSERT_TRUE(result) << c.what << ": no answer";
    EXPECT_EQ(c.status, result->status) << c.what;
    wire::CodeResult answer;
    ASSERT_EQ(RVEPG_OK, wire::DecodeResponse(result->body, answer)) << c.what << ": " << result->body;
    EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, answer.code) << c.what;
  }
  ExpectServing();
}

// Texts the JSON carries but the service does not take get the service's own codes.
TEST_F(ServerInput, FieldRulesAreTheServicesCodes) {
  // These requests are valid JSON and get HTTP 200. The service then refuses the login with its
  // own code and sends no session.
  struct Case {
    const char* what;
    std::string login;
    std::uint32_t code;
  };
  // std::string with an explicit length keeps the NUL inside the login.
  const Case cases[] = {
      {"zero inside", std::string("an\0na", 5), RVEPG_ERR_TEXT_INVALID},
      {"longer than a field", std::string(256, 'x'), RVEPG_ERR_TEXT_TOO_LONG},
      {"control character", "an\tna", RVEPG_ERR_LOGIN_INVALID},
  };
  httplib::Client client = Client();
  for (const Case& c : cases) {
    epgservice::CreateAccountRequest request{c.login, "secret-1", "55", "de.lumo.example", "a@mail.example",
                                             "LUMO-7F3K-Q9WD-2M8X-HT4C"};
    const httplib::Result result =
        client.Post("/v1/accounts", wire::EncodeRequest(wire::Request(request)), "application/json");
    ASSERT_TRUE(result) << c.what;
    EXPECT_EQ(200, result->status) << c.what;
    epgservice::SessionResult answer;
    ASSERT_EQ(RVEPG_OK, wire::DecodeResponse(result->body, answer)) << c.what;
    EXPECT_EQ(c.code, answer.code) << c.what;
    EXPECT_TRUE(answer.sessionToken.empty()) << c.what;
  }
}

// Raw sockets send each byte string exactly as written. The strings are a binary record, a request
// line without target or version, a negative length, and a 20000-byte header.
TEST_F(ServerInput, BytesThatAreNotHttpDoNotStopTheServer) {
  const std::string garbage[] = {std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11),
                                 "GET\r\n\r\n", "POST /v1/login HTTP/1.1\r\nContent-Length: -5\r\n\r\n",
                                 "POST /v1/login HTTP/1.1\r\nX: " + std::string(20000, 'h') + "\r\n\r\n"};
  for (const std::string& bytes : garbage) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(m_server.Port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), send(sock, bytes.data(), bytes.size(), MSG_NOSIGNAL));
    // Shutting the write side marks the end of input. The loop then reads and discards whatever
    // the server sends until it closes or fails.
    shutdown(sock, SHUT_WR);
    char reply[512];
    while (recv(sock, reply, sizeof reply, 0) > 0) {
    }
    close(sock);
  }
  // After every kind of garbage a proper request is still answered.
  ExpectServing();
}

// Stop must return 0 after a call through Targets and RVEPG_CloseLumo.
TEST_F(ServerInput, StopsCleanlyOnSigterm) {
  ASSERT_EQ(RVEPG_OK, Targets(MakeSettings("", "")));
  RVEPG_CloseLumo();
  EXPECT_EQ(0, m_server.Stop());
}

} // namespace
