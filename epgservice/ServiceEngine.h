// The lumo service itself: target systems, accounts, sessions, service periods,
// station database and channel guides. Thread-safe; used in-process by the
// client library and behind the HTTP server.
#pragma once

#include "epgservice/AccountStore.h"
#include "epgservice/EngineConfig.h"
#include "epgservice/ServiceApi.h"
#include "epgservice/ServiceData.h"
#include "epgservice/SessionTable.h"

#include <cstdint>
#include <memory>

namespace epgservice {

class ServiceEngine final : public ServiceApi {
public:
  // RVEPG_OK, RVEPG_ERR_DATA or RVEPG_ERR_STORE (each with a trace line).
  static std::uint32_t Create(EngineConfig config, std::unique_ptr<ServiceEngine>& out);

  TargetsResult GetTargets() override;
  SessionResult Login(const LoginRequest& request) override;
  SessionResult CreateAccount(const CreateAccountRequest& request) override;
  PeriodResult GetServicePeriod(const std::string& sessionToken) override;
  void Logout(const std::string& sessionToken) override;
  StationIdResult FindStationByVbi(const VbiQuery& query) override;
  StationIdResult FindStationByDvb(const DvbQuery& query) override;
  StationResult GetStation(std::uint16_t stationId) override;
  ChannelGuideResult GetChannelGuide(const std::string& sessionToken) override;

  std::int64_t AccountCount() { return m_store->Count(); }

private:
  ServiceEngine(EngineConfig config, std::unique_ptr<AccountStore> store);
  SessionResult OpenSession(std::int64_t accountId, std::uint32_t code);
  // Verifies at the cost of the current iteration count whatever the stored
  // hash's count, so the time does not tell old accounts from unknown logins;
  // a right password is hashed again with the current count.
  bool CheckPassword(const std::string& password, AccountRecord& account);
  // The account of an open session; NotFound when there is none.
  AccountStore::Outcome SessionAccount(const std::string& token, AccountRecord& account);

  EngineConfig m_config;
  ServiceData m_data;
  std::unique_ptr<AccountStore> m_store;
  SessionTable m_sessions;
};

} // namespace epgservice
