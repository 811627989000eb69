/*
 * Maps each operation to its URL path and turns request and answer records into JSON and back. One
 * Fields template per record lists its members once: given a JsonWriter it encodes, and given a
 * JsonReader it decodes, so both ends of the wire keep the same keys. Answers pass through
 * EncodeAnswer and DecodeAnswer, which handle "code" and add the other fields only when it is 0.
 * The list and nested answers supply their own step for those fields. A bad request gives
 * RVEPG_ERR_INVALID_ARGUMENT with a reason, while any malformed answer gives RVEPG_ERR_SERVER.
 */
#include "epgservice/wire/WireProtocol.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/wire/JsonCodec.h"

#include <json-c/json.h>

#include <type_traits>

namespace epgservice::wire {
namespace {

struct OperationPath {
  Operation operation;
  const char* path;
};

// PathOf and OperationOf search this table linearly and return the first match, so each operation
// and each path must appear once.
constexpr OperationPath kPaths[] = {
    {Operation::Targets, "/v1/targets"},
    {Operation::Login, "/v1/login"},
    {Operation::CreateAccount, "/v1/accounts"},
    {Operation::ServicePeriod, "/v1/period"},
    {Operation::Logout, "/v1/logout"},
    {Operation::StationByVbi, "/v1/stations/by-vbi"},
    {Operation::StationByDvb, "/v1/stations/by-dvb"},
    {Operation::Station, "/v1/stations/get"},
    {Operation::ChannelGuide, "/v1/channelguide"},
};

// Stripping const lets one Fields overload serve both const records (writing) and mutable ones
// (reading).
template <class R, class T>
concept Is = std::is_same_v<std::remove_const_t<R>, T>;

// The field list of each record, once for reading and writing. Visitors are
// JsonReader (records to fill) and JsonWriter (records to send).
template <class R, class V> requires Is<R, LoginRequest>
void Fields(R& r, V& v) {
  // These key names are the wire format itself: renaming one changes the encoding and the decoding
  // together, and a peer built with the old names will no longer match.
  v.Text("login", r.login);
  v.Text("password", r.password);
  v.Text("product", r.product);
  v.Text("target", r.target);
  // The session is sent only when it is non-empty, and is read back as "" when absent.
  v.OptionalText("session", r.currentSession);
}

template <class R, class V> requires Is<R, CreateAccountRequest>
void Fields(R& r, V& v) {
  v.Text("login", r.login);
  v.Text("password", r.password);
  v.Text("product", r.product);
  v.Text("target", r.target);
  v.Text("email", r.email);
  v.Text("accountKey", r.accountKey);
}

template <class R, class V> requires Is<R, SessionRequest>
void Fields(R& r, V& v) { v.Text("session", r.session); }

template <class R, class V> requires Is<R, VbiQuery>
void Fields(R& r, V& v) {
  // On reading, the range each number is checked against follows the type of the record's field,
  // through the Number overload that type selects.
  v.Number("vpsCni", r.vpsCni);
  v.Number("wst830Fmt1", r.wst830Fmt1);
  v.Number("wst830Fmt2", r.wst830Fmt2);
  v.Number("wstX26", r.wstX26);
}

template <class R, class V> requires Is<R, DvbQuery>
void Fields(R& r, V& v) {
  v.Number("onid", r.onid);
  v.Number("sid", r.sid);
  v.Number("tsid", r.tsid);
}

template <class R, class V> requires Is<R, StationRequest>
void Fields(R& r, V& v) { v.Number("stationId", r.stationId); }

template <class R, class V> requires Is<R, EmptyRequest>
void Fields(R&, V&) {}

template <class R, class V> requires Is<R, StationRow>
void Fields(R& r, V& v) {
  v.Number("id", r.id);
  v.Number("lumoId", r.lumoId);
  v.Text("name", r.name);
  v.Text("nameShort", r.nameShort);
  v.Text("country", r.country);
  v.Number("vpsCni", r.vpsCni);
  v.Number("wst830Fmt1", r.wst830Fmt1);
  v.Number("wst830Fmt2", r.wst830Fmt2);
  v.Number("wstX26", r.wstX26);
  v.Text("satName", r.satName);
  v.Text("satProvider", r.satProvider);
  v.Number("onid", r.onid);
  v.Number("tsid", r.tsid);
  v.Number("sid", r.sid);
}

template <class R, class V> requires Is<R, Target>
void Fields(R& r, V& v) {
  v.Text("homeWebsite", r.homeWebsite);
  v.Text("country", r.country);
}

// The fields of an answer beyond its code, present only when the code is 0.
template <class R, class V> requires Is<R, PeriodResult>
void Fields(R& r, V& v) { v.Number("validUntil", r.validUntil); }

template <class R, class V> requires Is<R, StationIdResult>
void Fields(R& r, V& v) { v.Number("stationId", r.stationId); }

template <class R, class V> requires Is<R, ChannelGuideResult>
void Fields(R& r, V& v) {
  v.Text("country", r.country);
  v.Text("document", r.document);
}

template <class R, class V> requires Is<R, CodeResult>
void Fields(R&, V&) {}

template <class Record>
void Write(json_object* object, const Record& record) {
  JsonWriter writer(object);
  Fields(record, writer);
}

template <class Record>
void Read(json_object* object, Record& record, JsonReader& reader) {
  // A fresh reader reads the nested object, and only its first error is copied into the outer
  // reader. A bad row therefore fails the whole answer.
  JsonReader inner(object);
  Fields(record, inner);
  if (!inner.Ok()) reader.Fail(inner.Error());
}

template <class Record>
std::uint32_t DecodeRecord(std::string_view body, Record& out, std::string& error) {
  const JsonPtr root = ParseObject(body, error);
  if (!root) return RVEPG_ERR_INVALID_ARGUMENT;
  // Filling a local record and moving it only on success leaves out untouched when any field
  // fails.
  Record record;
  JsonReader reader(root.get());
  Fields(record, reader);
  if (!reader.Ok()) {
    error = reader.Error();
    return RVEPG_ERR_INVALID_ARGUMENT;
  }
  out = std::move(record);
  return RVEPG_OK;
}

// An answer: the code, then what ReadRest reads from the object when the code is 0.
template <class Result, class ReadRest>
std::uint32_t DecodeAnswer(std::string_view body, Result& out, ReadRest readRest) {
  std::string error;
  const JsonPtr root = ParseObject(body, error);
  // The parse reason is dropped: any malformed answer counts as a service fault, unlike a
  // malformed request.
  if (!root) return RVEPG_ERR_SERVER;
  Result result;
  JsonReader reader(root.get());
  reader.Number("code", result.code);
  // A non-zero code skips the other fields, so {"code":5} decodes to a result whose other fields
  // are defaults.
  if (reader.Ok() && result.code == RVEPG_OK) readRest(result, reader);
  if (!reader.Ok()) return RVEPG_ERR_SERVER;
  out = std::move(result);
  return RVEPG_OK;
}

template <class Result>
std::uint32_t DecodeFlatAnswer(std::string_view body, Result& out) {
  return DecodeAnswer(body, out, [](Result& result, JsonReader& reader) { Fields(result, reader); });
}

template <class Result, class WriteRest>
std::string EncodeAnswer(const Result& result, WriteRest writeRest) {
  const JsonPtr root = NewObject();
  JsonWriter writer(root.get());
  writer.Number("code", result.code);
  // The code is always written, even when the other fields are not.
  if (result.code == RVEPG_OK) writeRest(writer);
  return Serialise(root.get());
}

template <class Result>
std::string EncodeFlatAnswer(const Result& result) {
  return EncodeAnswer(result, [&](JsonWriter& writer) { Fields(result, writer); });
}

} // namespace

const char* PathOf(Operation operation) {
  for (const OperationPath& entry : kPaths) {
    if (entry.operation == operation) return entry.path;
  }
  // An unknown operation gets an empty path, never null.
  return "";
}

std::optional<Operation> OperationOf(std::string_view path) {
  for (const OperationPath& entry : kPaths) {
    if (path == entry.path) return entry.operation;
  }
  return std::nullopt;
}

std::string EncodeRequest(const Request& request) {
  const JsonPtr root = NewObject();
  // The variant's alternative selects the Fields overload. The operation is not in the body; the
  // path carries it.
  std::visit([&](const auto& record) { Write(root.get(), record); }, request);
  return Serialise(root.get());
}

std::uint32_t DecodeRequest(Operation operation, std::string_view body, Request& out, std::string& error) {
  // The record is taken by value, so each case starts from a default record, and out changes only
  // when decoding succeeds.
  auto decode = [&](auto record) {
    const std::uint32_t code = DecodeRecord(body, record, error);
    if (code == RVEPG_OK) out = std::move(record);
    return code;
  };
  switch (operation) {
  case Operation::Targets:
    return decode(EmptyRequest{});
  case Operation::Login:
    return decode(LoginRequest{});
  case Operation::CreateAccount:
    return decode(CreateAccountRequest{});
  case Operation::ServicePeriod:
  // These three operations all take only a session, so their bodies decode alike.
  case Operation::Logout:
  case Operation::ChannelGuide:
    return decode(SessionRequest{});
  case Operation::StationByVbi:
    return decode(VbiQuery{});
  case Operation::StationByDvb:
    return decode(DvbQuery{});
  case Operation::Station:
    return decode(StationRequest{});
  }
  // Reached only when operation holds a value outside the listed enumerators.
  error = "unknown operation";
  return RVEPG_ERR_INVALID_ARGUMENT;
}

std::string EncodeResponse(const CodeResult& result) { return EncodeFlatAnswer(result); }
std::string EncodeResponse(const PeriodResult& result) { return EncodeFlatAnswer(result); }
std::string EncodeResponse(const StationIdResult& result) { return EncodeFlatAnswer(result); }
std::string EncodeResponse(const ChannelGuideResult& result) { return EncodeFlatAnswer(result); }

std::string EncodeResponse(const TargetsResult& result) {
  return EncodeAnswer(result, [&](JsonWriter& writer) {
    json_object* list = writer.Array("targets");
    // Each target becomes one object in the "targets" array, in the order of the vector.
    for (const Target& target : result.targets) Write(AppendObject(list), target);
  });
}

// A session may come with a non-zero code too (an existing account created again
// with the right password), so it is written whenever there is one.
std::string EncodeResponse(const SessionResult& result) {
  const JsonPtr root = NewObject();
  JsonWriter writer(root.get());
  writer.Number("code", result.code);
  writer.OptionalText("session", result.sessionToken);
  return Serialise(root.get());
}

std::string EncodeResponse(const StationResult& result) {
  return EncodeAnswer(result, [&](JsonWriter& writer) { Write(writer.Object("station"), result.station); });
}

std::string EncodeError(std::uint32_t code, std::string_view reason) {
  const JsonPtr root = NewObject();
  JsonWriter writer(root.get());
  writer.Number("code", code);
  writer.Text("error", std::string(reason));
  return Serialise(root.get());
}

std::uint32_t DecodeResponse(std::string_view body, CodeResult& out) { return DecodeFlatAnswer(body, out); }
std::uint32_t DecodeResponse(std::string_view body, PeriodResult& out) { return DecodeFlatAnswer(body, out); }
std::uint32_t DecodeResponse(std::string_view body, StationIdResult& out) { return DecodeFlatAnswer(body, out); }
std::uint32_t DecodeResponse(std::string_view body, ChannelGuideResult& out) { return DecodeFlatAnswer(body, out); }

std::uint32_t DecodeResponse(std::string_view body, TargetsResult& out) {
  return DecodeAnswer(body, out, [](TargetsResult& result, JsonReader& reader) {
    json_object* list = reader.Array("targets");
    if (!list) return;
    const std::size_t count = json_object_array_length(list);
    // The loop stops at the first row that fails. DecodeAnswer then discards the whole result, so
    // the caller sees no partial list.
    for (std::size_t i = 0; i < count && reader.Ok(); ++i) {
      json_object* row = json_object_array_get_idx(list, i);
      // Returning Fail's void result ends the lambda after the error is recorded.
      if (!json_object_is_type(row, json_type_object)) return reader.Fail("a target is not an object");
      Target target;
      Read(row, target, reader);
      result.targets.push_back(std::move(target));
    }
  });
}

std::uint32_t DecodeResponse(std::string_view body, SessionResult& out) {
  std::string error;
  const JsonPtr root = ParseObject(body, error);
  if (!root) return RVEPG_ERR_SERVER;
  SessionResult result;
  JsonReader reader(root.get());
  reader.Number("code", result.code);
  // The session is optional here because a non-zero code may come with or without one.
  reader.OptionalText("session", result.sessionToken);
  // Success without a session would leave the caller logged in to nothing.
  if (!reader.Ok() || (result.code == RVEPG_OK && result.sessionToken.empty())) return RVEPG_ERR_SERVER;
  out = std::move(result);
  return RVEPG_OK;
}

std::uint32_t DecodeResponse(std::string_view body, StationResult& out) {
  return DecodeAnswer(body, out, [](StationResult& result, JsonReader& reader) {
    // Object records an error and returns null when "station" is absent or not an object. Read is
    // then skipped, and DecodeAnswer reports RVEPG_ERR_SERVER.
    if (json_object* station = reader.Object("station")) Read(station, result.station, reader);
  });
}

} // namespace epgservice::wire
