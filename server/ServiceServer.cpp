/*
 * Serves the service API over HTTP with libmicrohttpd. Bind opens the socket, builds the
 * RequestPolicy, creates two JobPools, and starts the daemon and a reaper thread. The daemon calls
 * OnRequest several times for each request. The first call checks headers and route, later calls
 * collect the body, and the last call goes to Submit. Submit decodes, throttles logins, suspends
 * the connection and posts a job. The job sets the answer and resumes the connection, and the next
 * OnRequest call sends that answer. OnConnection and OnCompleted keep the per-connection state the
 * reaper scans, and Stop shuts everything down in order.
 */
#include "server/ServiceServer.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/TextRules.h"
#include "server/JobPool.h"
#include "server/LogText.h"
#include "server/RequestRules.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <strings.h>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace serviced {

using epgservice::wire::Operation;
namespace wire = epgservice::wire;
using std::chrono::steady_clock;

namespace {

// The content type of every answer, refusals included.
constexpr const char* kJson = "application/json";
// Workers for the operations that hash no password (look-ups, sessions, guides).
constexpr std::size_t kLightWorkers = 4;

// Each operation reads its own alternative of the decoded request variant and passes it to one
// ServiceApi call. Logout answers with an empty CodeResult whatever the service does.
HttpAnswer Answer(epgservice::ServiceApi& api, Operation operation, const wire::Request& request) {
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
  // Reached only by an Operation value the switch does not list.
  return HttpAnswer{404, wire::EncodeError(RVEPG_ERR_INVALID_ARGUMENT, "no such operation")};
}

// text starts empty, so a null address, another family, or a conversion that wrote nothing all
// give "?".
std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (!address) return "?";
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text[0] ? text : "?";
}

// Failed logins count per client network: one IPv6 host commands a whole /64.
std::string ThrottleAddress(const sockaddr* address) {
  if (address && address->sa_family == AF_INET6) {
    sockaddr_in6 network = *reinterpret_cast<const sockaddr_in6*>(address);
    if (!IN6_IS_ADDR_V4MAPPED(&network.sin6_addr)) {
      std::memset(network.sin6_addr.s6_addr + 8, 0, 8);
      return AddressText(reinterpret_cast<const sockaddr*>(&network)) + "/64";
    }
  }
  return AddressText(address);
}

// nullopt when the header is absent; the view refers to the library's string for this request.
std::optional<std::string_view> Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? std::optional<std::string_view>(value) : std::nullopt;
}

bool IsLoopback(const std::string& host) {
  return host == "127.0.0.1" || host == "::1" || host == "localhost" || host.rfind("127.", 0) == 0;
}

// The login a throttled operation is about, folded; "" when it has none the
// service would take.
std::string ThrottledLogin(Operation operation, const wire::Request& request) {
  if (operation == Operation::Login) return epgservice::LoginKey(std::get<epgservice::LoginRequest>(request).login);
  if (operation == Operation::CreateAccount) {
    return epgservice::LoginKey(std::get<epgservice::CreateAccountRequest>(request).login);
  }
  return {};
}

} // namespace

// A 400 carries the decoder's own message; otherwise the answer comes from Answer.
HttpAnswer Dispatch(epgservice::ServiceApi& api, Operation operation, std::string_view body) {
  wire::Request request;
  std::string error;
  if (wire::DecodeRequest(operation, body, request, error) != RVEPG_OK) {
    return HttpAnswer{400, wire::EncodeError(RVEPG_ERR_INVALID_ARGUMENT, error)};
  }
  return Answer(api, operation, request);
}

struct ServiceServer::Impl {
  // One per connection, from accept to close.
  struct Connection {
    // Set to -1 once the reaper has shut the socket down, so it is shut down only once.
    int fd = -1;
    steady_clock::time_point since;  // connected, or the last answer was sent
    bool working = false;            // a whole request arrived; the deadline no longer applies
    std::string localAddress;        // the address the client reached
  };
  // One per request.
  struct Request {
    // Taken from the socket context OnConnection set; null when the library gives none.
    Connection* connection = nullptr;
    // Left at its default for a ping, which names no operation.
    Operation operation = Operation::Targets;
    std::string body;
    // Once set, the rest of the body is discarded and the request is answered 413.
    bool tooLarge = false;
    bool ping = false;
    bool queued = false;      // an answer went out
    bool submitted = false;   // handed to the workers
    HttpAnswer answer;        // set by the worker before it resumes the connection
  };

  // Referenced, not owned: the service must outlive the server.
  epgservice::ServiceApi& api;
  // Declared before throttle, so the constructor can read limits.throttle when it initialises
  // throttle.
  ServerLimits limits;
  ServiceServer::Log log;
  LoginThrottle throttle;
  RequestPolicy policy;  // made once by Bind
  // The port actually bound, read back from the socket; -1 before Bind.
  int port = -1;
  // Null before Bind and after Stop.
  MHD_Daemon* daemon = nullptr;
  // Password work apart from the rest: a burst of logins never queues the
  // requests that hash nothing.
  std::unique_ptr<JobPool> passwordPool;
  std::unique_ptr<JobPool> pool;

  // Guards the set and the fields of each Connection, which the loop thread, the reaper and
  // SetWorking all touch.
  std::mutex connectionsMutex;
  std::unordered_set<Connection*> connections;
  std::thread reaper;

  // Guards stopRequested, stopped and the final reset of daemon. Run waits on stateChanged for
  // stopped, and the reaper waits on it for stopRequested.
  std::mutex stateMutex;
  std::condition_variable stateChanged;
  bool stopRequested = false;
  bool stopped = false;

  Impl(epgservice::ServiceApi& service, ServerLimits serverLimits, ServiceServer::Log logLine)
      : api(service), limits(std::move(serverLimits)), log(std::move(logLine)), throttle(limits.throttle) {}

  void Write(const std::string& line) {
    if (log) log(line);
  }

  // --- connections and their deadline

  static void OnConnection(void* self, MHD_Connection* connection, void** context, MHD_ConnectionNotificationCode code) {
    // Runs on the loop thread for each connection that opens or closes. On open, it records the
    // descriptor, the start time and the local address, then registers the state; the library
    // hands it back later as the socket context.
    auto& impl = *static_cast<Impl*>(self);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      auto* state = new Connection;
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      state->fd = info ? info->connect_fd : -1;
      state->since = steady_clock::now();
      sockaddr_storage local{};
      socklen_t size = sizeof local;
      if (state->fd >= 0 && getsockname(state->fd, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
        // Used by IsOwnHost, so a Host that names the interface the client reached is accepted
        // when the server listens on every interface.
        state->localAddress = AddressText(reinterpret_cast<const sockaddr*>(&local));
      }
      std::lock_guard lock(impl.connectionsMutex);
      impl.connections.insert(state);
      *context = state;
    } else if (auto* state = static_cast<Connection*>(*context)) {
      // Before the socket is closed: the reaper never shuts down a descriptor
      // that may already belong to someone else.
      std::lock_guard lock(impl.connectionsMutex);
      impl.connections.erase(state);
      delete state;
      *context = nullptr;
    }
  }

  // A client that takes longer than the limit for a request loses its
  // connection, however steadily it trickles bytes in.
  void Reap() {
    // The deadline runs from since, which is reset after each answer, so a keep-alive connection
    // gets the full limit for each request.
    const auto limit = std::chrono::seconds(limits.requestSeconds);
    // The scan runs at least every 100 ms, or more often for very short limits: with
    // requestSeconds 10 the tick is min(100 ms, 2.5 s), which is 100 ms.
    const auto tick = std::min<steady_clock::duration>(std::chrono::milliseconds(100), steady_clock::duration(limit) / 4);
    std::unique_lock state(stateMutex);
    while (!stopRequested) {
      // wait_for releases stateMutex while it sleeps, and Stop's notify wakes it at once;
      // stopRequested is checked again on every pass.
      stateChanged.wait_for(state, tick);
      const steady_clock::time_point now = steady_clock::now();
      std::lock_guard lock(connectionsMutex);
      for (Connection* connection : connections) {
        if (!connection->working && connection->fd >= 0 && now - connection->since > limit) {
          // shutdown, not close: the library still owns the descriptor and closes it when its loop
          // sees the dead socket.
          shutdown(connection->fd, SHUT_RDWR);
          connection->fd = -1;  // once is enough; the loop closes it
        }
      }
    }
  }

  // Submit sets the flag so that a slow job cannot make the reaper cut the connection. OnCompleted
  // clears it and restarts the clock for the next request.
  void SetWorking(Connection* connection, bool working) {
    if (!connection) return;
    std::lock_guard lock(connectionsMutex);
    connection->working = working;
    if (!working) connection->since = steady_clock::now();
  }

  // Runs once for each request that ends, whether answered or aborted, and frees the Request that
  // OnRequest allocated.
  static void OnCompleted(void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode) {
    auto& impl = *static_cast<Impl*>(self);
    auto* request = static_cast<Request*>(*context);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    impl.SetWorking(info ? static_cast<Connection*>(info->socket_context) : nullptr, false);
    delete request;
    *context = nullptr;
  }

  // --- answers

  static MHD_Result Send(MHD_Connection* connection, Request& request, const HttpAnswer& answer) {
    // Set before the response is built, so later upload calls are dropped even if building fails.
    request.queued = true;
    MHD_Response* response =
        MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    // MHD_NO tells the library to close the connection.
    if (!response) return MHD_NO;
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, kJson);
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    // Queueing holds the library's own reference, so the response is released here.
    MHD_destroy_response(response);
    return queued;
  }

  // Logs the client address with the method cut to 16 bytes and the URL cut to LogText's default,
  // all escaped. The same reason then goes back to the client as a JSON error.
  MHD_Result Refuse(MHD_Connection* connection, Request& request, int status, std::string_view reason,
                    std::string_view method, std::string_view url) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    Write("refused " + std::to_string(status) + " (" + std::string(reason) + "): " +
        AddressText(info ? info->client_addr : nullptr) + " " + LogText(method, 16) + " " + LogText(url));
    return Send(connection, request, HttpAnswer{status, wire::EncodeError(RVEPG_ERR_INVALID_ARGUMENT, reason)});
  }

  std::optional<Refusal> CheckHeaders(MHD_Connection* connection, const Connection* state, std::string_view method,
                                      std::string_view version) {
    RequestHeaders headers;
    headers.method = method;
    headers.version = version;
    headers.host = Header(connection, MHD_HTTP_HEADER_HOST);
    headers.origin = Header(connection, "Origin");
    headers.contentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    headers.contentLength = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    headers.transferEncoding = Header(connection, MHD_HTTP_HEADER_TRANSFER_ENCODING);
    // A lookup by name returns only one value, so repeats are found by counting every header line.
    struct Counts {
      unsigned host = 0, length = 0, encoding = 0;
    } counts;
    // The lambda captures nothing and so converts to the library's iterator type; counts reaches
    // it through cls. The return value is the number of header lines visited, and a negative
    // result counts as 0.
    const int count = MHD_get_connection_values(
        connection, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char*) {
          auto& c = *static_cast<Counts*>(cls);
          // strcasecmp matches header names whatever their case, as HTTP requires.
          c.host += strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0;
          c.length += strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0;
          c.encoding += strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0;
          return MHD_YES;
        },
        &counts);
    headers.headerCount = count > 0 ? static_cast<unsigned>(count) : 0;
    headers.repeated = counts.host > 1 || counts.length > 1 || counts.encoding > 1;
    if (state != nullptr) headers.localAddress = state->localAddress;
    return CheckRequest(headers, policy);
  }

  static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* upload, size_t* uploadSize, void** context) {
    auto& impl = *static_cast<Impl*>(self);
    auto* request = static_cast<Request*>(*context);
    // First call for a request: headers have arrived but no body has been read. A refusal here is
    // queued before any upload is taken in.
    if (!request) {
      request = new Request;
      *context = request;
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
      request->connection = info ? static_cast<Connection*>(info->socket_context) : nullptr;
      if (const std::optional<Refusal> refusal = impl.CheckHeaders(connection, request->connection, method, version)) {
        return impl.Refuse(connection, *request, refusal->status, refusal->reason, method, url);
      }
      const std::string_view path(url);
      // Only a GET at the ping path and a POST to a known operation go on; every other method and
      // path gets 404.
      request->ping = std::string_view(method) == "GET" && path == wire::kPingPath;
      const std::optional<Operation> operation = wire::OperationOf(path);
      if (!request->ping && (!operation || std::string_view(method) != "POST")) {
        return impl.Refuse(connection, *request, 404, "no such operation", method, url);
      }
      if (operation) request->operation = *operation;
      return MHD_YES;
    }
    // After an answer is queued, further body bytes are consumed and ignored.
    if (request->queued) {
      *uploadSize = 0;
      return MHD_YES;
    }
    if (*uploadSize > 0) {
      // Counted as it arrives, whatever the framing: a chunked body is held to
      // the same limit as one with a length.
      if (request->body.size() + *uploadSize > impl.limits.maxBodyBytes) {
        request->tooLarge = true;
        // swap frees the memory already held, not just the contents.
        std::string().swap(request->body);
      }
      if (!request->tooLarge) request->body.append(upload, *uploadSize);
      *uploadSize = 0;
      if (request->tooLarge) return impl.Refuse(connection, *request, 413, "request too large", method, url);
      return MHD_YES;
    }
    // This call follows the worker's MHD_resume_connection, and request->answer is already set.
    if (request->submitted) return Send(connection, *request, request->answer);
    // Answered once the request is complete, so the connection may stay open.
    if (request->ping) return Send(connection, *request, HttpAnswer{200, wire::EncodeResponse(wire::CodeResult{})});
    // uploadSize is 0 and nothing is queued, so the whole body is here.
    return impl.Submit(connection, *request, method, url);
  }

  // The whole body is here: decode it, throttle logins, and hand the work to the pool.
  MHD_Result Submit(MHD_Connection* connection, Request& request, std::string_view method, std::string_view url) {
    wire::Request decoded;
    std::string error;
    // Decode errors are answered on the loop thread and never reach the throttle.
    if (wire::DecodeRequest(request.operation, request.body, decoded, error) != RVEPG_OK) {
      Write("refused 400 (" + LogText(error) + "): " + LogText(method, 16) + " " + LogText(url));
      return Send(connection, request, HttpAnswer{400, wire::EncodeError(RVEPG_ERR_INVALID_ARGUMENT, error)});
    }
    // The raw body is not read after decoding; the swap releases its memory before the job waits
    // in the queue.
    std::string().swap(request.body);
    const std::string login = ThrottledLogin(request.operation, decoded);
    std::string address;
    // The default time point is earlier than any real time, so a job that is not throttled is due
    // at once.
    steady_clock::time_point due{};
    if (!login.empty()) {
      const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      address = ThrottleAddress(info ? info->client_addr : nullptr);
      const LoginThrottle::Decision decision = throttle.Attempt(login, address);
      if (decision.refused) {
        Write("refused 429 (too many failed logins): " + LogText(address));
        return Send(connection, request,
                    HttpAnswer{429, wire::EncodeError(RVEPG_ERR_TOO_MANY_ATTEMPTS, "too many failed logins")});
      }
      // The delay becomes a due time in the pool queue rather than a sleeping thread; with no
      // failures the delay is 0 and the job is due now.
      due = steady_clock::now() + decision.delay;
    }
    // Set before suspending, so the call made after the resume goes straight to Send.
    request.submitted = true;
    // Marks the connection as working so that a long queue or throttle delay does not trip the
    // request deadline.
    SetWorking(request.connection, true);
    // While suspended, the loop makes no more OnRequest calls for this connection until the job
    // resumes it.
    MHD_suspend_connection(connection);
    // Operations with a login to throttle go to the pool sized by limits.threads; all others go to
    // the kLightWorkers pool.
    JobPool& workers = login.empty() ? *pool : *passwordPool;
    workers.Post(
        [this, connection, &request, decoded = std::move(decoded), login, address](bool cancelled) {
          // When cancelled, the pending attempt is handed back so the throttle's counts stay
          // balanced.
          if (cancelled && !login.empty()) throttle.TakeBack(login, address);
          request.answer = cancelled ? HttpAnswer{503, wire::EncodeError(RVEPG_ERR_SERVER, "the server is stopping")}
                                     : Work(request.operation, decoded, login, address);
          MHD_resume_connection(connection);
        },
        due);
    return MHD_YES;
  }

  // Sorts login and account-creation results into three cases. A session token counts as success.
  // LOGIN_FAILED, or ACCOUNT_EXISTS without a token, counts as a failure. Any other result only
  // takes the attempt back. Exceptions from any operation are logged and answered with 500, and a
  // throttled login is handed back as well.
  HttpAnswer Work(Operation operation, const wire::Request& decoded, const std::string& login,
                  const std::string& address) {
    try {
      if (login.empty()) return Answer(api, operation, decoded);
      const epgservice::SessionResult result =
          operation == Operation::Login ? api.Login(std::get<epgservice::LoginRequest>(decoded))
                                        : api.CreateAccount(std::get<epgservice::CreateAccountRequest>(decoded));
      const bool passwordRight = !result.sessionToken.empty();
      const bool passwordWrong = result.code == RVEPG_ERR_LOGIN_FAILED ||
                                 (result.code == RVEPG_ERR_ACCOUNT_EXISTS && result.sessionToken.empty());
      if (passwordRight) {
        throttle.Succeeded(login, address);
      } else if (passwordWrong) {
        throttle.Failed(login, address);
      } else {
        throttle.TakeBack(login, address);
      }
      return HttpAnswer{200, wire::EncodeResponse(result)};
    } catch (const std::exception& e) {
      Write(std::string(wire::PathOf(operation)) + " FAILED: " + LogText(e.what()));
    } catch (...) {
      Write(std::string(wire::PathOf(operation)) + " FAILED: unknown exception");
    }
    if (!login.empty()) throttle.TakeBack(login, address);
    return HttpAnswer{500, wire::EncodeError(RVEPG_ERR_INTERNAL, "internal error")};
  }

  // --- listening

  int Listen(const std::string& host, int wantedPort) {
    // Tries each address getaddrinfo returns until one binds and listens. The result is that
    // descriptor, or -1 when none does or the lookup fails. With port 0 the kernel picks a free
    // port.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(wantedPort).c_str(), &hints, &found) != 0) return -1;
    int listening = -1;
    for (addrinfo* a = found; a && listening < 0; a = a->ai_next) {
      // SOCK_CLOEXEC keeps the listening socket out of any program this process execs.
      const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      // SO_REUSEADDR so a restarted server gets its port back at once; never
      // SO_REUSEPORT, which would let a second server share the port.
      int yes = 1;
      setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      if (bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
        listening = fd;
      } else {
        close(fd);
      }
    }
    freeaddrinfo(found);
    return listening;
  }
};

// The server does nothing until Bind.
ServiceServer::ServiceServer(epgservice::ServiceApi& api, ServerLimits limits, Log log)
    : m_impl(std::make_unique<Impl>(api, std::move(limits), std::move(log))) {}

// Stops the daemon, the pools and the reaper, if Stop has not already done so.
ServiceServer::~ServiceServer() { Stop(); }

// Works only once, while no daemon exists. It returns the bound port, or -1 when listening or
// starting the daemon fails.
int ServiceServer::Bind(const std::string& host, int port) {
  Impl& impl = *m_impl;
  if (impl.daemon) return -1;
  const int fd = impl.Listen(host, port);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  // The port is read back from the socket, so a request for port 0 yields the port the kernel
  // chose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  impl.port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  RequestPolicy& policy = impl.policy;
  policy.ownHosts = {host};
  // Also accepts the loopback names when the server listens on a loopback address; the machine's
  // host name is always added.
  if (IsLoopback(host)) policy.ownHosts.insert(policy.ownHosts.end(), {"localhost", "127.0.0.1", "::1"});
  char name[256] = "";
  // The buffer starts zeroed and only size - 1 bytes are offered, so the name always ends in a
  // NUL.
  if (gethostname(name, sizeof name - 1) == 0 && name[0]) policy.ownHosts.emplace_back(name);
  policy.port = impl.port;
  policy.allowedHosts = impl.limits.allowedHosts;
  policy.allowedOrigins = impl.limits.allowedOrigins;
  policy.maxHeaders = impl.limits.maxHeaders;
  policy.maxBodyBytes = impl.limits.maxBodyBytes;

  // Both pools exist before the daemon starts, because Submit may run as soon as the first request
  // arrives.
  impl.passwordPool = std::make_unique<JobPool>(impl.limits.threads);
  impl.pool = std::make_unique<JobPool>(kLightWorkers);
  // Suspend and resume must be enabled here for Submit's MHD_suspend_connection. The library runs
  // its own polling thread, so Bind returns while requests are served.
  const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  impl.daemon = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &Impl::OnRequest, &impl,                          //
      MHD_OPTION_LISTEN_SOCKET, fd,                                                  //
      MHD_OPTION_CONNECTION_LIMIT, impl.limits.maxConnections,                       //
      MHD_OPTION_PER_IP_CONNECTION_LIMIT, impl.limits.maxPerAddress,                 //
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(impl.limits.maxHeaderBytes),  //
      MHD_OPTION_CONNECTION_TIMEOUT, impl.limits.idleSeconds,                        //
      MHD_OPTION_STRICT_FOR_CLIENT, 1,                                               //
      MHD_OPTION_SIGPIPE_HANDLED_BY_APP, 1,                                          //
      MHD_OPTION_NOTIFY_CONNECTION, &Impl::OnConnection, &impl,                      //
      MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, &impl,                        //
      MHD_OPTION_END);
  if (!impl.daemon) {
    // On failure the socket is closed here and both pools are dropped before their threads get any
    // work.
    close(fd);
    impl.pool.reset();
    impl.passwordPool.reset();
    return -1;
  }
  // Started last, once the daemon is running; it runs until Stop sets stopRequested.
  impl.reaper = std::thread([&impl] { impl.Reap(); });
  return impl.port;
}

// Blocks the caller until Stop has finished on another thread; false when Bind has not started a
// daemon.
bool ServiceServer::Run() {
  Impl& impl = *m_impl;
  if (!impl.daemon) return false;
  std::unique_lock lock(impl.stateMutex);
  impl.stateChanged.wait(lock, [&impl] { return impl.stopped; });
  return true;
}

void ServiceServer::Stop() {
  Impl& impl = *m_impl;
  {
    std::lock_guard lock(impl.stateMutex);
    // Only the first call does the work; later calls return at once.
    if (impl.stopRequested) return;
    impl.stopRequested = true;
  }
  impl.stateChanged.notify_all();
  // The reaper is joined first, so it no longer reads Connection state while the pools and the
  // daemon shut down.
  if (impl.reaper.joinable()) impl.reaper.join();
  // Every suspended connection is resumed before the loop may stop.
  if (impl.passwordPool) impl.passwordPool->Stop();
  if (impl.pool) impl.pool->Stop();
  // Called only after both pools have stopped, so no job still holds a suspended connection.
  if (impl.daemon) MHD_stop_daemon(impl.daemon);
  {
    std::lock_guard lock(impl.stateMutex);
    impl.daemon = nullptr;
    // Setting stopped wakes Run after the daemon has stopped, not before.
    impl.stopped = true;
  }
  impl.stateChanged.notify_all();
}

bool ServiceServer::IsRunning() const {
  std::lock_guard lock(m_impl->stateMutex);
  // false as soon as Stop has begun, even while it is still running.
  return m_impl->daemon != nullptr && !m_impl->stopRequested;
}

} // namespace serviced
