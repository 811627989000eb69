/*
 * Runs the service engine inside the client process. EmbeddedBackend forwards each ServiceBackend
 * call unchanged to a ServiceEngine it owns. CreateEmbeddedBackend builds that engine from the
 * environment, using a service folder next to the loaded library.
 */
#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceEngine.h"
#include "epgservice/ServiceTrace.h"
#include "epgservice/client/ServiceBackend.h"

#include <dlfcn.h>

namespace epgservice {
namespace {

class EmbeddedBackend final : public ServiceBackend {
public:
  explicit EmbeddedBackend(std::unique_ptr<ServiceEngine> engine) : m_engine(std::move(engine)) {}

  TargetsResult GetTargets() override { return m_engine->GetTargets(); }
  SessionResult Login(const LoginRequest& request) override { return m_engine->Login(request); }
  SessionResult CreateAccount(const CreateAccountRequest& request) override {
    return m_engine->CreateAccount(request);
  }
  PeriodResult GetServicePeriod(const std::string& token) override { return m_engine->GetServicePeriod(token); }
  void Logout(const std::string& token) override { m_engine->Logout(token); }
  StationIdResult FindStationByVbi(const VbiQuery& query) override { return m_engine->FindStationByVbi(query); }
  StationIdResult FindStationByDvb(const DvbQuery& query) override { return m_engine->FindStationByDvb(query); }
  StationResult GetStation(std::uint16_t stationId) override { return m_engine->GetStation(stationId); }
  ChannelGuideResult GetChannelGuide(const std::string& token) override { return m_engine->GetChannelGuide(token); }

private:
  std::unique_ptr<ServiceEngine> m_engine;
};

} // namespace

std::string LibraryFolder() {
  // A hidden function of this library: an exported one may resolve to another
  // copy of the library that the process loaded first.
  Dl_info info{};
  // dladdr maps the function's address to the shared object that holds it; the result is "." when
  // that fails.
  if (dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) == 0 || !info.dli_fname) return ".";
  const std::string path = info.dli_fname;
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // The folder of the library file: "/usr/lib/libx.so" gives "/usr/lib", and a file directly under
  // the root gives "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::uint32_t CreateEmbeddedBackend(std::unique_ptr<ServiceBackend>& out) {
  std::unique_ptr<ServiceEngine> engine;
  const std::uint32_t code = ServiceEngine::Create(ConfigFromEnvironment(LibraryFolder() + "/service"), engine);
  // On failure out stays untouched and the engine's code is passed on.
  if (code != RVEPG_OK) return code;
  out = std::make_unique<EmbeddedBackend>(std::move(engine));
  return RVEPG_OK;
}

} // namespace epgservice
