// The operations of the lumo service, as the engine offers them and as the
// client library's backends reach them.
#pragma once

#include "epgservice/ServiceTypes.h"

namespace epgservice {

class ServiceApi {
public:
  virtual ~ServiceApi() = default;

  virtual TargetsResult GetTargets() = 0;
  virtual SessionResult Login(const LoginRequest& request) = 0;
  virtual SessionResult CreateAccount(const CreateAccountRequest& request) = 0;
  virtual PeriodResult GetServicePeriod(const std::string& sessionToken) = 0;
  virtual void Logout(const std::string& sessionToken) = 0;
  virtual StationIdResult FindStationByVbi(const VbiQuery& query) = 0;
  virtual StationIdResult FindStationByDvb(const DvbQuery& query) = 0;
  virtual StationResult GetStation(std::uint16_t stationId) = 0;
  // The channel guide of the session's account country.
  virtual ChannelGuideResult GetChannelGuide(const std::string& sessionToken) = 0;
};

} // namespace epgservice
