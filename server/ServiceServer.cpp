#include "server/ServiceServer.h"

#include "epgservice/RedIviRe.h"

#include <httplib.h>

#include <sys/socket.h>

namespace serviced {

using epgservice::wire::Operation;
namespace wire = epgservice::wire;

namespace {

constexpr const char* kJson = "application/json";

const char* ReasonOf(int status) {
  switch (status) {
  case 400:
    return "bad request";
  case 404:
    return "no such operation";
  case 413:
    return "request too large";
  case 414:
    return "request line too long";
  default:
    return "request refused";
  }
}

// SO_REUSEADDR so a restarted server gets its port back at once; never
// SO_REUSEPORT, which would let a second server share the port.
void SocketOptions(int socket) {
  int yes = 1;
  setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

} // namespace

HttpAnswer Dispatch(epgservice::ServiceApi& api, Operation operation, std::string_view body) {
  wire::Request request;
  std::string error;
  if (wire::DecodeRequest(operation, body, request, error) != RVEPG_OK) {
    return HttpAnswer{400, wire::EncodeError(RVEPG_ERR_INVALID_ARGUMENT, error)};
  }
  switch (operation) {
  case Operation::Targets:
    return HttpAnswer{200, wire::EncodeResponse(api.GetTargets())};
  case Operation::Login:
    return HttpAnswer{200, wire::EncodeResponse(api.Login(std::get<epgservice::LoginRequest>(request)))};
  case Operation::CreateAccount:
    return HttpAnswer{200,
                      wire::EncodeResponse(api.CreateAccount(std::get<epgservice::CreateAccountRequest>(request)))};
  case Operation::ServicePeriod:
    return HttpAnswer{200, wire::EncodeResponse(api.GetServicePeriod(std::get<wire::SessionRequest>(request).session))};
  case Operation::Logout:
    api.Logout(std::get<wire::SessionRequest>(request).session);
    return HttpAnswer{200, wire::EncodeResponse(wire::CodeResult{})};
  case Operation::StationByVbi:
    return HttpAnswer{200, wire::EncodeResponse(api.FindStationByVbi(std::get<epgservice::VbiQuery>(request)))};
  case Operation::StationByDvb:
    return HttpAnswer{200, wire::EncodeResponse(api.FindStationByDvb(std::get<epgservice::DvbQuery>(request)))};
  case Operation::Station:
    return HttpAnswer{200, wire::EncodeResponse(api.GetStation(std::get<wire::StationRequest>(request).stationId))};
  case Operation::ChannelGuide:
    return HttpAnswer{200, wire::EncodeResponse(api.GetChannelGuide(std::get<wire::SessionRequest>(request).session))};
  }
  return HttpAnswer{404, wire::EncodeError(RVEPG_ERR_INVALID_ARGUMENT, ReasonOf(404))};
}

struct ServiceServer::Impl {
  epgservice::ServiceApi& api;
  Log log;
  httplib::Server http;
  int listenSocket = -1;

  Impl(epgservice::ServiceApi& service, Log logLine) : api(service), log(std::move(logLine)) {}
};

ServiceServer::ServiceServer(epgservice::ServiceApi& api, ServerLimits limits, Log log)
    : m_impl(std::make_unique<Impl>(api, std::move(log))) {
  httplib::Server& http = m_impl->http;
  const std::size_t threads = limits.threads > 0 ? limits.threads : 1;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http.set_socket_options([impl = m_impl.get()](int socket) {
    SocketOptions(socket);
    impl->listenSocket = socket;
  });
  http.set_tcp_nodelay(true);
  http.set_payload_max_length(limits.maxBodyBytes);
  http.set_read_timeout(limits.ioTimeoutSeconds, 0);
  http.set_write_timeout(limits.ioTimeoutSeconds, 0);
  http.set_keep_alive_timeout(limits.keepAliveSeconds);
  http.set_keep_alive_max_count(1000);

  for (const Operation operation : wire::kOperations) {
    http.Post(wire::PathOf(operation), [impl = m_impl.get(), operation](const httplib::Request& request,
                                                                         httplib::Response& response) {
      const HttpAnswer answer = Dispatch(impl->api, operation, request.body);
      response.status = answer.status;
      response.set_content(answer.body, kJson);
    });
  }
  http.Get(wire::kPingPath, [](const httplib::Request&, httplib::Response& response) {
    response.set_content(wire::EncodeResponse(wire::CodeResult{}), kJson);
  });

  // Every refusal is JSON with a code, also the ones the HTTP layer makes itself.
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty()) {
      response.set_content(wire::EncodeError(RVEPG_ERR_INVALID_ARGUMENT, ReasonOf(response.status)), kJson);
    }
  });
  http.set_exception_handler([impl = m_impl.get()](const httplib::Request& request, httplib::Response& response,
                                                   std::exception_ptr failure) {
    std::string what = "unknown exception";
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    if (impl->log) impl->log(request.method + " " + request.path + " FAILED: " + what);
    response.status = 500;
    response.set_content(wire::EncodeError(RVEPG_ERR_INTERNAL, "internal error"), kJson);
  });
  // Refused requests are logged with their reason; bodies never (they hold passwords).
  http.set_logger([impl = m_impl.get()](const httplib::Request& request, const httplib::Response& response) {
    if (response.status >= 400 && impl->log) {
      impl->log(request.method + " " + request.path + " " + std::to_string(response.status) + " " + response.body);
    }
  });
}

ServiceServer::~ServiceServer() = default;

int ServiceServer::Bind(const std::string& host, int port) {
  const int bound = port == 0 ? m_impl->http.bind_to_any_port(host) : (m_impl->http.bind_to_port(host, port) ? port : -1);
  // The HTTP library listens with a backlog of 5: clients that connect at once
  // beyond that wait a second for their SYN to be sent again. Listening again
  // only widens the queue.
  if (bound > 0 && m_impl->listenSocket >= 0) listen(m_impl->listenSocket, SOMAXCONN);
  return bound;
}

bool ServiceServer::Run() { return m_impl->http.listen_after_bind(); }

void ServiceServer::Stop() { m_impl->http.stop(); }

bool ServiceServer::IsRunning() const { return m_impl->http.is_running(); }

} // namespace serviced
