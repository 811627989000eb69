// The JSON of the network way: what one side writes the other reads back, and
// what a request or answer must be to be taken at all.
#include "epgservice/RedIviRe.h"
#include "epgservice/wire/WireProtocol.h"

#include <gtest/gtest.h>

using namespace epgservice;
using namespace epgservice::wire;

namespace {

// Each case is encoded, decoded under its own operation and encoded again. The two encodings must
// be equal and the variant index must match, which shows that decoding keeps every field and
// builds the right kind of Request.
TEST(WireProtocol, RequestsSurviveTheRoundTrip) {
  // Texts with quotes, a zero, non-ASCII and control characters travel unchanged.
  const std::string odd = std::string("\"M\xC3\xBCller\"\\/\n\t", 13) + std::string("\0x", 2);
  // The operation travels beside the body because DecodeRequest is told which request shape to
  // expect and cannot work it out from the JSON alone.
  struct Case {
    Operation operation;
    Request request;
  };
  // The edge values are here on purpose. Empty texts, 0 and 0xFFFF in a VBI query, and 65535,
  // which is the largest stationId that decoding accepts (65536 is refused below), must all come
  // back exactly.
  const Case cases[] = {
      {Operation::Targets, EmptyRequest{}},
      {Operation::Login, LoginRequest{odd, "secret-1", "55", "de.lumo.example", "token"}},
      {Operation::Login, LoginRequest{"anna", "secret-1", "55", "de.lumo.example", ""}},
      {Operation::CreateAccount, CreateAccountRequest{"anna", odd, "55", "at.lumo.example", "a@b.example", "KEY"}},
      {Operation::ServicePeriod, SessionRequest{"0123abcd"}},
      {Operation::Logout, SessionRequest{""}},
      {Operation::StationByVbi, VbiQuery{0x0DC1, 0xFFFF, 0, 1}},
      {Operation::StationByDvb, DvbQuery{1, 28106, 1101}},
      {Operation::Station, StationRequest{65535}},
  };
  for (const Case& c : cases) {
    const std::string body = EncodeRequest(c.request);
    Request decoded;
    std::string error;
    // ASSERT ends the test at the first body that fails to decode, since the checks after it would
    // read a Request that was never filled. The body and the error text name the failing case.
    ASSERT_EQ(RVEPG_OK, DecodeRequest(c.operation, body, decoded, error)) << body << ": " << error;
    // Comparing the re-encoded text checks all fields of the decoded request at once, through
    // their encoding.
    EXPECT_EQ(body, EncodeRequest(decoded));
    EXPECT_EQ(c.request.index(), decoded.index()) << body;
  }
  Request decoded;
  std::string error;
  // The loop only shows that encode, decode and encode again is stable. Here the decoded login is
  // compared with the source text, zero byte included, so a change applied the same way in both
  // directions would also be caught.
  ASSERT_EQ(RVEPG_OK, DecodeRequest(Operation::Login, EncodeRequest(cases[1].request), decoded, error));
  EXPECT_EQ(odd, std::get<LoginRequest>(decoded).login);
}

// Each refused body must return RVEPG_ERR_INVALID_ARGUMENT, give an error text that contains the
// listed reason, and leave the output Request untouched.
TEST(WireProtocol, RequestsThatAreRefusedAndWhy) {
  struct Case {
    Operation operation;
    std::string body;
    const char* reason;
  };
  // The reasons are substrings of the error. The 20-deep array inside the object is well-formed
  // JSON but is refused as "not JSON", so nesting is bounded below 21 levels. Bytes that are not
  // UTF-8, a trailing comma, or a value of 1e2 (a whole value, but not written as an integer) are
  // refused in the same way.
  const Case cases[] = {
      {Operation::Targets, "", "incomplete"},
      {Operation::Targets, "[]", "not a JSON object"},
      {Operation::Targets, "\"text\"", "not a JSON object"},
      {Operation::Targets, "{} x", "text after"},
      {Operation::Targets, R"({"a":tru})", "not JSON"},
      {Operation::Targets, "{\"a\":1,}", "not JSON"},
      {Operation::Targets, "{\"a\":" + std::string(20, '[') + std::string(20, ']') + "}", "not JSON"},
      {Operation::Login, R"({"login":"a","password":"b","product":"c"})", "\"target\" missing"},
      {Operation::Login, R"({"login":null,"password":"b","product":"c","target":"d"})", "\"login\" is null"},
      {Operation::Login, R"({"login":"a","password":"b","product":"c","target":"d","session":null})", "is null"},
      {Operation::Login, R"({"login":"a","password":"b","product":"c","target":"d","session":5})",
       "\"session\" is not a text"},
      {Operation::Login, "{\"login\":\"\xFF\",\"password\":\"b\",\"product\":\"c\",\"target\":\"d\"}", "not JSON"},
      {Operation::ServicePeriod, "{}", "\"session\" missing"},
      {Operation::Station, R"({"stationId":-1})", "out of range"},
      {Operation::Station, R"({"stationId":65536})", "out of range"},
      {Operation::Station, R"({"stationId":18446744073709551615})", "out of range"},
      {Operation::Station, R"({"stationId":"1"})", "not a whole number"},
      {Operation::Station, R"({"stationId":1e2})", "not a whole number"},
      {Operation::StationByVbi, R"({"vpsCni":1,"wst830Fmt1":2,"wst830Fmt2":3})", "\"wstX26\" missing"},
  };
  for (const Case& c : cases) {
    // The output is seeded with a known SessionRequest so the last check can see any write that a
    // failed decode made.
    Request decoded = SessionRequest{"untouched"};
    std::string error;
    EXPECT_EQ(RVEPG_ERR_INVALID_ARGUMENT, DecodeRequest(c.operation, c.body, decoded, error)) << c.body;
    EXPECT_NE(std::string::npos, error.find(c.reason)) << c.body << " -> " << error;
    EXPECT_EQ("untouched", std::get<SessionRequest>(decoded).session) << c.body;
  }
  // Unknown fields and white space around the object are fine.
  Request decoded;
  std::string error;
  // Leading white space, a trailing CR LF and an unknown field are accepted, even when that field
  // holds an array.
  EXPECT_EQ(RVEPG_OK, DecodeRequest(Operation::Station, " {\"stationId\":7,\"extra\":[1]}\r\n", decoded, error));
  EXPECT_EQ(7, std::get<StationRequest>(decoded).stationId);
}

// Each kind of answer must survive EncodeResponse followed by DecodeResponse; for the station, a
// second encoding is also compared with the first.
TEST(WireProtocol, AnswersSurviveTheRoundTrip) {
  StationResult station;
  station.station = StationRow{1, 1, "Das Erste", "ARD", "DE", 0x0DC1, 0x4901, 0x1DC1, 0, "Das Erste", "ARD", 1, 1101, 28106};
  StationResult decodedStation;
  ASSERT_EQ(RVEPG_OK, DecodeResponse(EncodeResponse(station), decodedStation));
  EXPECT_EQ(EncodeResponse(station), EncodeResponse(decodedStation));
  EXPECT_EQ(28106, decodedStation.station.sid);

  TargetsResult targets{0, {{"de.lumo.example", "de"}, {"uk.lumo.example", "uk"}}};
  TargetsResult decodedTargets;
  ASSERT_EQ(RVEPG_OK, DecodeResponse(EncodeResponse(targets), decodedTargets));
  ASSERT_EQ(2u, decodedTargets.targets.size());
  EXPECT_EQ("uk", decodedTargets.targets[1].country);

  // validUntil is signed: -5 comes back as -5.
  PeriodResult period{0, -5};
  PeriodResult decodedPeriod;
  ASSERT_EQ(RVEPG_OK, DecodeResponse(EncodeResponse(period), decodedPeriod));
  EXPECT_EQ(-5, decodedPeriod.validUntil);

  // An existing account created again with the right password: a code and a session.
  SessionResult exists{RVEPG_ERR_ACCOUNT_EXISTS, "abc"};
  SessionResult decodedSession;
  ASSERT_EQ(RVEPG_OK, DecodeResponse(EncodeResponse(exists), decodedSession));
  EXPECT_EQ(RVEPG_ERR_ACCOUNT_EXISTS, decodedSession.code);
  EXPECT_EQ("abc", decodedSession.sessionToken);

  // The XML document holds quotes and must come back byte for byte from inside a JSON string.
  ChannelGuideResult guide{0, "at", "<channelguide country=\"at\"/>"};
  ChannelGuideResult decodedGuide;
  ASSERT_EQ(RVEPG_OK, DecodeResponse(EncodeResponse(guide), decodedGuide));
  EXPECT_EQ(guide.document, decodedGuide.document);
}

// The client takes only what it can use: a failure's code alone is enough, a
// success must bring its fields.
TEST(WireProtocol, AnswersTheClientRefuses) {
  // code is what DecodeResponse must return for body; bodies the client will not use return
  // RVEPG_ERR_SERVER.
  struct Case {
    std::string body;
    std::uint32_t code;  // RVEPG_ERR_SERVER = refused
  };
  // For PeriodResult, a non-zero code alone decodes with RVEPG_OK, and so does EncodeError's
  // output. A code of 0 needs an integer validUntil. A code of -1 or 4294967296 (past 32 bits), a
  // missing code, HTML and an empty body are all refused.
  const Case periodCases[] = {
      {R"({"code":805306374})", RVEPG_OK},
      {EncodeError(RVEPG_ERR_INVALID_ARGUMENT, "bad"), RVEPG_OK},
      {R"({"code":0})", RVEPG_ERR_SERVER},
      {R"({"code":0,"validUntil":"soon"})", RVEPG_ERR_SERVER},
      {R"({"code":-1})", RVEPG_ERR_SERVER},
      {R"({"code":4294967296})", RVEPG_ERR_SERVER},
      {R"({"validUntil":5})", RVEPG_ERR_SERVER},
      {"<html>502 Bad Gateway</html>", RVEPG_ERR_SERVER},
      {"", RVEPG_ERR_SERVER},
  };
  for (const Case& c : periodCases) {
    PeriodResult result;
    EXPECT_EQ(c.code, DecodeResponse(c.body, result)) << c.body;
  }
  // On success the session token must be present and non-empty; a failure code needs no token.
  const Case sessionCases[] = {
      {R"({"code":0,"session":"t"})", RVEPG_OK},
      {R"({"code":0})", RVEPG_ERR_SERVER},
      {R"({"code":0,"session":""})", RVEPG_ERR_SERVER},
      {R"({"code":805306373})", RVEPG_OK},
  };
  for (const Case& c : sessionCases) {
    SessionResult result;
    EXPECT_EQ(c.code, DecodeResponse(c.body, result)) << c.body;
  }
  TargetsResult targets;
  // Targets must be an array of objects carrying more than homeWebsite, and a station needs more
  // than its id.
  EXPECT_EQ(RVEPG_ERR_SERVER, DecodeResponse(R"({"code":0,"targets":[{"homeWebsite":"x"}]})", targets));
  EXPECT_EQ(RVEPG_ERR_SERVER, DecodeResponse(R"({"code":0,"targets":[1]})", targets));
  EXPECT_EQ(RVEPG_ERR_SERVER, DecodeResponse(R"({"code":0,"targets":{}})", targets));
  StationResult station;
  EXPECT_EQ(RVEPG_ERR_SERVER, DecodeResponse(R"({"code":0,"station":{"id":1}})", station));
}

// PathOf and OperationOf must be inverses over kOperations. The path with a trailing slash and
// kPingPath map to no operation.
TEST(WireProtocol, EveryOperationHasItsOwnPath) {
  for (const Operation operation : kOperations) {
    const std::optional<Operation> back = OperationOf(PathOf(operation));
    ASSERT_TRUE(back.has_value()) << PathOf(operation);
    EXPECT_EQ(operation, *back);
  }
  EXPECT_FALSE(OperationOf("/v1/login/").has_value());
  EXPECT_FALSE(OperationOf(kPingPath).has_value());
}

} // namespace
