// What a service engine runs on, and where the settings come from.
#pragma once

#include "epgservice/PasswordHash.h"

#include <cstdint>
#include <functional>
#include <string>

namespace epgservice {

struct EngineConfig {
  std::string storePath;
  std::string dataFolder;
  std::string accountKey;  // the product's account-creation key
  std::uint32_t passwordIterations = kDefaultPasswordIterations;
  std::int64_t freePeriodSeconds = 365LL * 24 * 60 * 60;
  std::int64_t sessionIdleSeconds = 24LL * 60 * 60;
  std::size_t maxSessions = 100000;
  std::function<std::int64_t()> clock;  // seconds since 1970 UTC; null = system clock
};

// Settings from the environment:
//   LUMO_SERVICE_STORE        store file (default: <data home>/lumo/service.sqlite)
//   LUMO_SERVICE_DATA         data folder (default: defaultDataFolder)
//   LUMO_ACCOUNT_KEY          account-creation key (default: the built-in key)
//   LUMO_PASSWORD_ITERATIONS  PBKDF2 iterations for new hashes (1,000 to 10,000,000)
EngineConfig ConfigFromEnvironment(const std::string& defaultDataFolder);
std::string DefaultStorePath();

} // namespace epgservice
