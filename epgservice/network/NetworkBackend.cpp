/*
 * Talks to the service over HTTP with libcurl. NetworkConfigFromEnvironment reads the URL and
 * timeouts from the environment, and CreateNetworkBackend checks them and builds one
 * NetworkBackend, which then owns a single curl handle and header list. Each service operation
 * becomes a POST with a JSON content type to its operation's path: Post does the transfer and maps
 * transport and proxy failures to service codes, Interpret decodes the answer, and Call folds both
 * into the operation's result type. Every call reuses the one easy handle, so calls on one backend
 * must not overlap; the client's library lock keeps them apart.
 */
#include "epgservice/network/NetworkBackend.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceTrace.h"
#include "epgservice/network/ProxyChoice.h"
#include "epgservice/wire/WireProtocol.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

namespace epgservice {
namespace {

using wire::Operation;

// Ending a session is a courtesy: it must not hold up closing the library.
constexpr long kLogoutTimeoutSeconds = 5;

// Global initialisation runs once per process and its outcome is remembered. A failed start is not
// tried again, so every later CreateNetworkBackend fails with RVEPG_ERR_INTERNAL.
bool CurlReady() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// An unset or empty variable gives the fallback without a trace. Otherwise the whole text must be
// a decimal number from 1 to max. For example, "30s" stops parsing at 's', and "0" is below 1;
// both are traced and give the fallback.
long SecondsFromEnvironment(const char* name, long fallback, long max) {
  const char* value = std::getenv(name);
  if (!value || !*value) return fallback;
  const std::string_view text(value);
  long seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || seconds < 1 || seconds > max) {
    TracePrint(3, kServiceTraceContext, "NetworkConfigFromEnvironment() - %s=%s ignored (1 to %ld seconds)\n", name,
               value, max);
    return fallback;
  }
  return seconds;
}

// http or https, a host, no query or fragment. The URL itself stays out of the
// trace: it may carry credentials.
bool CheckServiceUrl(const std::string& url, std::string& normalised) {
  CURLU* handle = curl_url();
  if (!handle) return false;
  bool ok = curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
  char* scheme = nullptr;
  char* part = nullptr;
  if (ok) ok = curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme &&
               (std::string_view(scheme) == "http" || std::string_view(scheme) == "https");
  // curl_url_get succeeds only when the part is present, so any query or fragment rejects the URL.
  // part is freed and reset on each pass, and freeing a null pointer does nothing.
  for (CURLUPart forbidden : {CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    if (ok && curl_url_get(handle, forbidden, &part, 0) == CURLUE_OK) ok = false;
    curl_free(part);
    part = nullptr;
  }
  curl_free(scheme);
  curl_url_cleanup(handle);
  if (!ok) return false;
  normalised = url;
  while (!normalised.empty() && normalised.back() == '/') normalised.pop_back();
  return true;
}

// Name resolution failures map to RVEPG_ERR_CANNOT_RESOLVE. Failures to connect, or a transfer
// broken on the way, map to RVEPG_ERR_NO_CONNECTION. Every other curl result counts as a server
// error.
std::uint32_t CodeOfTransfer(CURLcode result) {
  switch (result) {
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return RVEPG_ERR_CANNOT_RESOLVE;
  case CURLE_COULDNT_CONNECT:
  case CURLE_OPERATION_TIMEDOUT:
  case CURLE_GOT_NOTHING:
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_PARTIAL_FILE:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PROXY:
    return RVEPG_ERR_NO_CONNECTION;
  default:
    return RVEPG_ERR_SERVER;
  }
}

// The body gathered by CollectAnswer for one transfer. tooLarge records that the callback stopped
// the transfer on purpose.
struct Answer {
  std::string body;
  bool tooLarge = false;
};

std::size_t CollectAnswer(char* data, std::size_t size, std::size_t count, void* user) {
  Answer& answer = *static_cast<Answer*>(user);
  const std::size_t bytes = size * count;
  // The limit is checked before appending, so the body never exceeds wire::kMaxResponseBytes.
  // Returning 0 makes curl abort with a write error, which Post reports as RVEPG_ERR_SERVER
  // because tooLarge is set.
  if (answer.body.size() + bytes > wire::kMaxResponseBytes) {
    answer.tooLarge = true;
    return 0;
  }
  answer.body.append(data, bytes);
  return bytes;
}

class NetworkBackend final : public ServiceBackend {
public:
  NetworkBackend(NetworkConfig config, CURL* curl, curl_slist* headers)
      : m_config(std::move(config)), m_curl(curl), m_headers(headers) {
    m_error[0] = '\0';
    // With NOSIGNAL, timeouts do not use signals, which matters when the host process runs several
    // threads.
    curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
    curl_easy_setopt(m_curl, CURLOPT_USERAGENT, "libRedIviRe/1.0");
    // Only http and https are allowed, and redirects are not followed. A redirect status reaches
    // Interpret as it is.
    curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, m_config.connectTimeoutSeconds);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, CollectAnswer);
    curl_easy_setopt(m_curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    // Only the proxy of the settings block counts: not the environment's proxy
    // variables, and no host is exempt from it.
    curl_easy_setopt(m_curl, CURLOPT_PROXY, "");
    curl_easy_setopt(m_curl, CURLOPT_NOPROXY, "");
  }

  // The handle is cleaned up before the header list it points to is freed.
  ~NetworkBackend() override {
    curl_easy_cleanup(m_curl);
    curl_slist_free_all(m_headers);
  }

  NetworkBackend(const NetworkBackend&) = delete;
  NetworkBackend& operator=(const NetworkBackend&) = delete;

  // Entry points pass the settings on every call. Unchanged settings return early, so the curl
  // proxy options are not reset each time. The first call always applies, because m_connection
  // starts empty.
  void SetConnection(const ConnectionSettings& connection) override {
    if (m_connection && m_connection->proxyEnabled == connection.proxyEnabled &&
        m_connection->proxy == connection.proxy) {
      return;
    }
    m_connection = connection;
    const ProxyDecision decision = ChooseProxy(connection);
    m_proxyInUse = decision.kind == ProxyDecision::Kind::Proxy;
    // An unusable proxy setting leaves no proxy configured and makes Post refuse every request
    // until different settings arrive.
    m_proxyUnusable = decision.kind == ProxyDecision::Kind::Unusable;
    const ProxyChoice& proxy = decision.proxy;
    curl_easy_setopt(m_curl, CURLOPT_PROXY, m_proxyInUse ? ("http://" + proxy.hostPort).c_str() : "");
    const bool credentials = m_proxyInUse && !proxy.user.empty();
    // Passing null clears credentials from an earlier setting when the new one has none.
    curl_easy_setopt(m_curl, CURLOPT_PROXYUSERNAME, credentials ? proxy.user.c_str() : nullptr);
    curl_easy_setopt(m_curl, CURLOPT_PROXYPASSWORD, credentials ? proxy.password.c_str() : nullptr);
  }

  TargetsResult GetTargets() override { return Call<TargetsResult>(Operation::Targets, wire::EmptyRequest{}); }
  SessionResult Login(const LoginRequest& request) override { return Call<SessionResult>(Operation::Login, request); }
  SessionResult CreateAccount(const CreateAccountRequest& request) override {
    return Call<SessionResult>(Operation::CreateAccount, request);
  }
  PeriodResult GetServicePeriod(const std::string& token) override {
    return Call<PeriodResult>(Operation::ServicePeriod, wire::SessionRequest{token});
  }
  void Logout(const std::string& token) override {
    // The reply to a logout is ignored, and the transfer is capped at kLogoutTimeoutSeconds.
    Call<wire::CodeResult>(Operation::Logout, wire::SessionRequest{token}, kLogoutTimeoutSeconds);
  }
  StationIdResult FindStationByVbi(const VbiQuery& query) override {
    return Call<StationIdResult>(Operation::StationByVbi, query);
  }
  StationIdResult FindStationByDvb(const DvbQuery& query) override {
    return Call<StationIdResult>(Operation::StationByDvb, query);
  }
  StationResult GetStation(std::uint16_t stationId) override {
    return Call<StationResult>(Operation::Station, wire::StationRequest{stationId});
  }
  ChannelGuideResult GetChannelGuide(const std::string& token) override {
    return Call<ChannelGuideResult>(Operation::ChannelGuide, wire::SessionRequest{token});
  }

private:
  template <class Result>
  Result Call(Operation operation, const wire::Request& request, long timeoutSeconds = 0) {
    const char* path = wire::PathOf(operation);
    long status = 0;
    Answer answer;
    Result result;
    std::uint32_t code = Post(path, wire::EncodeRequest(request), timeoutSeconds, status, answer);
    if (code == RVEPG_OK) code = Interpret(path, status, answer.body, result);
    if (code != RVEPG_OK) {
      result = Result{};
      result.code = code;
    }
    return result;
  }

  // The transfer alone: RVEPG_OK once an HTTP answer came from the service, else
  // the code of what went wrong on the way.
  std::uint32_t Post(const char* path, const std::string& body, long timeoutSeconds, long& status, Answer& answer) {
    // An unusable proxy means nothing is sent at all.
    if (m_proxyUnusable) {
      TracePrint(2, kServiceTraceContext, "NetworkBackend::Post() - %s: not sent, the proxy setting is unusable\n", path);
      return RVEPG_ERR_PROXY_INVALID;
    }
    const std::string url = m_config.serviceUrl + path;
    // Clearing the buffer keeps an older transfer's message out of this trace.
    m_error[0] = '\0';
    curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
    // curl keeps only the pointer, not a copy. body must stay alive through curl_easy_perform; the
    // encoded string from Call lives until Post returns.
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &answer);
    // A per-call timeout can only shorten the configured one. With a configured 30 s, logout gets
    // 5 s; with 3 s it gets 3 s; and 0 means the configured value.
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT,
                     timeoutSeconds > 0 ? std::min(timeoutSeconds, m_config.timeoutSeconds) : m_config.timeoutSeconds);
    const CURLcode result = curl_easy_perform(m_curl);
    long connectStatus = 0;
    // The connect code is the proxy's answer to a CONNECT tunnel. The response code is the final
    // HTTP status.
    curl_easy_getinfo(m_curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    // Proxies refuse with 407, some with 401 when credentials came but were
    // wrong, and may reset the connection right after saying so.
    const bool refused = connectStatus == 407 || connectStatus == 401 || status == 407 ||
                         (m_proxyInUse && status == 401);
    if (refused) {
      TracePrint(2, kServiceTraceContext, "NetworkBackend::Post() - %s: the proxy refused the credentials\n", path);
      return RVEPG_ERR_PROXY_AUTH;
    }
    if (result != CURLE_OK) {
      const std::uint32_t code = answer.tooLarge ? RVEPG_ERR_SERVER : CodeOfTransfer(result);
      TracePrint(2, kServiceTraceContext, "NetworkBackend::Post() - %s FAILED with 0x%08X: %s\n", path, code,
                 answer.tooLarge ? "answer too large" : (m_error[0] ? m_error : curl_easy_strerror(result)));
      return code;
    }
    return RVEPG_OK;
  }

  // The service's answer carries its code, also on error statuses. A server or
  // gateway error without one is a proxy that cannot reach the service.
  template <class Result>
  std::uint32_t Interpret(const char* path, long status, const std::string& body, Result& result) {
    Result decoded;
    // A decoded answer is taken when the status is 200, or when the answer itself carries an error
    // code. A decoded RVEPG_OK under any other status is not trusted. For example, a 500 with an
    // OK body falls through to the error path.
    if (wire::DecodeResponse(body, decoded) == RVEPG_OK && (status == 200 || decoded.code != RVEPG_OK)) {
      result = std::move(decoded);
      return RVEPG_OK;
    }
    // 502, 503 and 504 always count as unreachable; 500 counts only when a proxy is in use.
    const bool unreachable = status == 502 || status == 503 || status == 504 || (m_proxyInUse && status == 500);
    const std::uint32_t code = unreachable ? RVEPG_ERR_NO_CONNECTION : RVEPG_ERR_SERVER;
    TracePrint(2, kServiceTraceContext,
               "NetworkBackend::Interpret() - %s answered HTTP %ld without a service answer: 0x%08X\n", path, status,
               code);
    return code;
  }

  NetworkConfig m_config;
  CURL* m_curl;
  curl_slist* m_headers;
  // Stays empty until the first SetConnection, so the first settings are always applied.
  std::optional<ConnectionSettings> m_connection;
  bool m_proxyInUse = false;
  bool m_proxyUnusable = false;
  // curl writes its message here during curl_easy_perform. The array must be at least
  // CURL_ERROR_SIZE and must live as long as the handle.
  char m_error[CURL_ERROR_SIZE];
};

} // namespace

// The URL is required. The two timeouts are optional and capped at 600 and 3600 seconds, otherwise
// keeping NetworkConfig's defaults. out is written only on success.
std::uint32_t NetworkConfigFromEnvironment(NetworkConfig& out) {
  const char* url = std::getenv("LUMO_SERVICE_URL");
  NetworkConfig config;
  if (!url || !CheckServiceUrl(url, config.serviceUrl)) {
    TracePrint(2, kServiceTraceContext, "NetworkConfigFromEnvironment() - LUMO_SERVICE_URL is not an http or https URL\n");
    return RVEPG_ERR_NO_CONNECTION;
  }
  config.connectTimeoutSeconds = SecondsFromEnvironment("LUMO_SERVICE_CONNECT_TIMEOUT", config.connectTimeoutSeconds, 600);
  config.timeoutSeconds = SecondsFromEnvironment("LUMO_SERVICE_TIMEOUT", config.timeoutSeconds, 3600);
  out = std::move(config);
  return RVEPG_OK;
}

std::uint32_t CreateNetworkBackend(const NetworkConfig& config, std::unique_ptr<ServiceBackend>& out) {
  if (!CurlReady()) {
    TracePrint(2, kServiceTraceContext, "CreateNetworkBackend() - the HTTP client did not start\n");
    return RVEPG_ERR_INTERNAL;
  }
  NetworkConfig checked = config;
  // The URL is checked again because config may come from any caller. The backend gets the
  // normalised form.
  if (!CheckServiceUrl(config.serviceUrl, checked.serviceUrl)) {
    TracePrint(2, kServiceTraceContext, "CreateNetworkBackend() - the service URL is not an http or https URL\n");
    return RVEPG_ERR_NO_CONNECTION;
  }
  CURL* curl = curl_easy_init();
  // An empty "Expect:" header stops curl from sending Expect: 100-continue on larger POST bodies.
  // If that second append fails, the list is still usable with the content type alone.
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  if (headers) {
    curl_slist* more = curl_slist_append(headers, "Expect:");
    if (more) headers = more;
  }
  if (!curl || !headers) {
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    TracePrint(2, kServiceTraceContext, "CreateNetworkBackend() - out of memory\n");
    return RVEPG_ERR_INTERNAL;
  }
  // The backend takes ownership of the handle and the header list and frees both in its
  // destructor.
  out = std::make_unique<NetworkBackend>(std::move(checked), curl, headers);
  return RVEPG_OK;
}

} // namespace epgservice
