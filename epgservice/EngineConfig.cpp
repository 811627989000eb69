/*
 * Builds an EngineConfig from environment variables, using a default wherever a variable is unset
 * or empty. Fields not read here keep the initialisers of EngineConfig.
 */
#include "epgservice/EngineConfig.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceTrace.h"
#include "platform/folders/Folders.h"
#include "support/text/Text.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace epgservice {
namespace {

// An unset variable and one set to the empty string both yield empty, and the callers treat empty
// as unset.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

} // namespace

std::string DefaultStorePath() {
  const std::string configured = Environment("LUMO_SERVICE_STORE");
  if (!configured.empty()) return configured;
  return platform::folders::DataHome() + "/lumo/service.sqlite";
}

EngineConfig ConfigFromEnvironment(const std::string& defaultDataFolder) {
  EngineConfig config;
  config.storePath = DefaultStorePath();
  config.dataFolder = Environment("LUMO_SERVICE_DATA");
  if (config.dataFolder.empty()) config.dataFolder = defaultDataFolder;
  config.accountKey = Environment("LUMO_ACCOUNT_KEY");
  // The built-in key is UTF-16 and is converted so it compares with keys taken from the
  // environment.
  if (config.accountKey.empty()) config.accountKey = textutil::Utf16ToUtf8(RVEPG_DEFAULT_ACCOUNT_KEY);
  const std::string iterations = Environment("LUMO_PASSWORD_ITERATIONS");
  if (!iterations.empty()) {
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(iterations.data(), iterations.data() + iterations.size(), value);
    // The whole value must parse as unsigned decimal within the limits. "5000x" fails the end
    // check and "-5" fails from_chars. A rejected value keeps kDefaultPasswordIterations and
    // leaves a trace line.
    if (ec == std::errc() && ptr == iterations.data() + iterations.size() &&
        value >= kMinPasswordIterations && value <= kMaxPasswordIterations) {
      config.passwordIterations = value;
    } else {
      TracePrint(3, kServiceTraceContext,
                 "ConfigFromEnvironment() - LUMO_PASSWORD_ITERATIONS=%s ignored (%u to %u)\n",
                 iterations.c_str(), kMinPasswordIterations, kMaxPasswordIterations);
    }
  }
  return config;
}

} // namespace epgservice
