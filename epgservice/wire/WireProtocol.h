// The service's HTTP/JSON protocol, shared by the network way of the client
// library and lumo-serviced. Every operation is a POST of one JSON object to
// /v1/<operation>; the answer is one JSON object with the result code ("code")
// and, when it is 0, the operation's fields. Error answers add "error", a
// short English reason for people reading logs.
#pragma once

#include "epgservice/ServiceTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace epgservice::wire {

// Requests are small; a guide document is the largest answer (tens of kB).
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
constexpr std::size_t kMaxResponseBytes = 16 * 1024 * 1024;
// Answers {"code":0} and touches nothing: for health checks and round-trip timing.
constexpr const char* kPingPath = "/v1/ping";

enum class Operation {
  Targets,
  Login,
  CreateAccount,
  ServicePeriod,
  Logout,
  StationByVbi,
  StationByDvb,
  Station,
  ChannelGuide,
};
constexpr Operation kOperations[] = {Operation::Targets,      Operation::Login,        Operation::CreateAccount,
                                     Operation::ServicePeriod, Operation::Logout,      Operation::StationByVbi,
                                     Operation::StationByDvb,  Operation::Station,     Operation::ChannelGuide};

struct EmptyRequest {};
struct SessionRequest {
  std::string session;
};
struct StationRequest {
  std::uint16_t stationId = 0;
};
// The request record of each operation: Targets takes EmptyRequest; ServicePeriod,
// Logout and ChannelGuide take SessionRequest.
using Request = std::variant<EmptyRequest, LoginRequest, CreateAccountRequest, SessionRequest, VbiQuery, DvbQuery,
                             StationRequest>;

// An answer with nothing but the code (Logout, error answers).
struct CodeResult {
  std::uint32_t code = 0;
};

const char* PathOf(Operation operation);
std::optional<Operation> OperationOf(std::string_view path);

std::string EncodeRequest(const Request& request);
// RVEPG_OK, or RVEPG_ERR_INVALID_ARGUMENT with the reason in error: not one JSON
// object, a field missing or of the wrong type, a number out of range.
// Unknown fields are ignored.
std::uint32_t DecodeRequest(Operation operation, std::string_view body, Request& out, std::string& error);

std::string EncodeResponse(const CodeResult& result);
std::string EncodeResponse(const TargetsResult& result);
std::string EncodeResponse(const SessionResult& result);
std::string EncodeResponse(const PeriodResult& result);
std::string EncodeResponse(const StationIdResult& result);
std::string EncodeResponse(const StationResult& result);
std::string EncodeResponse(const ChannelGuideResult& result);
std::string EncodeError(std::uint32_t code, std::string_view reason);

// RVEPG_OK when body is an answer of that kind (out.code holds the service's
// code; the other fields are read only when it is 0), else RVEPG_ERR_SERVER.
std::uint32_t DecodeResponse(std::string_view body, CodeResult& out);
std::uint32_t DecodeResponse(std::string_view body, TargetsResult& out);
std::uint32_t DecodeResponse(std::string_view body, SessionResult& out);
std::uint32_t DecodeResponse(std::string_view body, PeriodResult& out);
std::uint32_t DecodeResponse(std::string_view body, StationIdResult& out);
std::uint32_t DecodeResponse(std::string_view body, StationResult& out);
std::uint32_t DecodeResponse(std::string_view body, ChannelGuideResult& out);

} // namespace epgservice::wire
