/*
 * Carries out the service operations over the loaded ServiceData, an AccountStore and a session
 * table. Create loads the data and opens the store; only a fully built engine is handed out. Login
 * and CreateAccount check the request texts, find the account by its login key, verify the
 * password through CheckPassword and open a session whose token later calls pass back.
 * GetServicePeriod and GetChannelGuide turn that token into an account through SessionAccount,
 * while the station look-ups read only the station table.
 */
#include "epgservice/ServiceEngine.h"

#include "epgservice/RedIviRe.h"
#include "epgservice/ServiceTrace.h"
#include "epgservice/TextRules.h"

#include <ctime>

namespace epgservice {
namespace {

std::uint32_t Fail(const char* function, std::uint32_t code) {
  // Writes a level-2 trace line with the function name and the code in hex, then returns the code
  // unchanged so that returns can wrap the call.
  TracePrint(2, kServiceTraceContext, "%s() - FAILED with 0x%08X\n", function, code);
  return code;
}

// The first text that does not fit its field or is not valid text.
std::uint32_t CheckFields(std::initializer_list<const std::string*> texts) {
  // The order of the list decides which code is reported when several texts are bad.
  for (const std::string* text : texts) {
    const std::uint32_t code = CheckFieldText(*text);
    if (code != RVEPG_OK) return code;
  }
  return RVEPG_OK;
}

std::uint32_t CheckNewAccount(const CreateAccountRequest& request) {
  // The checks run in this order and the first failure names the code: an empty login with an
  // empty e-mail gives RVEPG_ERR_LOGIN_INVALID.
  if (request.login.empty() || HasControlCharacters(request.login)) return RVEPG_ERR_LOGIN_INVALID;
  if (CharacterCount(request.password) < kMinPasswordCharacters || HasControlCharacters(request.password)) {
    return RVEPG_ERR_PASSWORD_INVALID;
  }
  if (request.email.empty()) return RVEPG_ERR_EMAIL_MISSING;
  if (!IsPlausibleEmail(request.email)) return RVEPG_ERR_EMAIL_INVALID;
  if (request.product.empty() || HasControlCharacters(request.product)) return RVEPG_ERR_PRODUCT_INVALID;
  return RVEPG_OK;
}

} // namespace

std::uint32_t ServiceEngine::Create(EngineConfig config, std::unique_ptr<ServiceEngine>& out) {
  out.reset();
  // Without a configured clock, the wall time in seconds is used. Sessions and account dates read
  // this clock.
  if (!config.clock) config.clock = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
  // An empty configured key is refused, so an empty creation key can never be accepted.
  if (config.accountKey.empty()) return Fail("ServiceEngine::Create", RVEPG_ERR_INVALID_ARGUMENT);
  ServiceData data;
  // The data loads before the store opens, and any failure leaves out empty.
  if (const std::uint32_t code = data.Load(config.dataFolder); code != RVEPG_OK) {
    return Fail("ServiceEngine::Create", code);
  }
  std::unique_ptr<AccountStore> store = AccountStore::Open(config.storePath);
  if (!store) return Fail("ServiceEngine::Create", RVEPG_ERR_STORE);
  out.reset(new ServiceEngine(std::move(config), std::move(store)));
  // The constructor does not take the data, so it is moved in after construction.
  out->m_data = std::move(data);
  return RVEPG_OK;
}

ServiceEngine::ServiceEngine(EngineConfig config, std::unique_ptr<AccountStore> store)
    : m_config(std::move(config)),
      m_store(std::move(store)),
      m_sessions(m_config.clock, m_config.sessionIdleSeconds, m_config.maxSessions) {}

TargetsResult ServiceEngine::GetTargets() {
  return TargetsResult{RVEPG_OK, m_data.Targets()};
}

SessionResult ServiceEngine::OpenSession(std::int64_t accountId, std::uint32_t code) {
  std::string token = m_sessions.Open(accountId);
  // An empty token from the session table counts as an internal failure. The code is passed
  // through so that CreateAccount can open a session that answers RVEPG_ERR_ACCOUNT_EXISTS.
  if (token.empty()) return SessionResult{Fail("ServiceEngine::OpenSession", RVEPG_ERR_INTERNAL), {}};
  return SessionResult{code, std::move(token)};
}

bool ServiceEngine::CheckPassword(const std::string& password, AccountRecord& account) {
  // Verification uses the stored iteration count. When that count is below the current one, the
  // difference is burnt, so the check costs about the current count: with 50,000 stored and
  // 100,000 current, 50,000 more are spent.
  const bool right = VerifyPassword(password, account.password);
  const std::uint32_t current = m_config.passwordIterations;
  if (account.password.iterations < current) BurnPasswordHash(password, current - account.password.iterations);
  // A right password stored with any other count, higher or lower, is hashed again with the
  // current count. If the new hash or the store update fails, the old hash stays and the password
  // still counts as right.
  if (right && account.password.iterations != current) {
    PasswordHash renewed;
    if (MakePasswordHash(password, current, renewed) &&
        m_store->UpdatePassword(account.id, renewed) == AccountStore::Outcome::Done) {
      TracePrint(5, kServiceTraceContext, "ServiceEngine::CheckPassword() - account %lld hashed again (%u to %u)\n",
                 static_cast<long long>(account.id), account.password.iterations, current);
      account.password = std::move(renewed);
    }
  }
  return right;
}

SessionResult ServiceEngine::Login(const LoginRequest& request) {
  if (const std::uint32_t code =
          CheckFields({&request.login, &request.password, &request.product, &request.target});
      code != RVEPG_OK) {
    return SessionResult{Fail("ServiceEngine::Login", code), {}};
  }
  if (request.login.empty() || HasControlCharacters(request.login)) {
    return SessionResult{Fail("ServiceEngine::Login", RVEPG_ERR_LOGIN_INVALID), {}};
  }
  AccountRecord account;
  // Accounts are found by the LoginKey of the login, not by the login text as typed.
  switch (m_store->FindByLoginKey(LoginKey(request.login), account)) {
  case AccountStore::Outcome::Done:
    break;
  case AccountStore::Outcome::NotFound:
    // As slow as a wrong password, so the answer's time does not tell which it was.
    BurnPasswordHash(request.password, m_config.passwordIterations);
    return SessionResult{Fail("ServiceEngine::Login", RVEPG_ERR_LOGIN_FAILED), {}};
  default:
    return SessionResult{Fail("ServiceEngine::Login", RVEPG_ERR_STORE), {}};
  }
  if (!CheckPassword(request.password, account)) {
    return SessionResult{Fail("ServiceEngine::Login", RVEPG_ERR_LOGIN_FAILED), {}};
  }
  // A still-open session of the same account is handed back with RVEPG_ERR_ALREADY_LOGGED_IN. A
  // session of another account is closed before the new one opens. An unknown token is ignored.
  if (!request.currentSession.empty()) {
    std::int64_t openAccount = 0;
    if (m_sessions.Find(request.currentSession, openAccount)) {
      if (openAccount == account.id) return SessionResult{RVEPG_ERR_ALREADY_LOGGED_IN, request.currentSession};
      m_sessions.Close(request.currentSession);
    }
  }
  return OpenSession(account.id, RVEPG_OK);
}

SessionResult ServiceEngine::CreateAccount(const CreateAccountRequest& request) {
  // The creation key is checked first, in constant time, and a key with invalid text fails as a
  // wrong key.
  if (CheckFieldText(request.accountKey) != RVEPG_OK || !SecureEquals(request.accountKey, m_config.accountKey)) {
    return SessionResult{Fail("ServiceEngine::CreateAccount", RVEPG_ERR_ACCOUNT_KEY), {}};
  }
  std::uint32_t code = CheckFields(
      {&request.login, &request.password, &request.product, &request.target, &request.email});
  if (code == RVEPG_OK) code = CheckNewAccount(request);
  // Each later check runs only while code is still RVEPG_OK, so the first failing check decides
  // the answer.
  const Target* target = m_data.FindTarget(request.target);
  if (code == RVEPG_OK && !target) code = RVEPG_ERR_UNKNOWN_TARGET;
  const std::string loginKey = code == RVEPG_OK ? LoginKey(request.login) : std::string();
  if (code == RVEPG_OK && loginKey.empty()) code = RVEPG_ERR_LOGIN_INVALID;
  if (code != RVEPG_OK) return SessionResult{Fail("ServiceEngine::CreateAccount", code), {}};

  AccountRecord account;
  AccountStore::Outcome outcome = m_store->FindByLoginKey(loginKey, account);
  if (outcome == AccountStore::Outcome::NotFound) {
    AccountRecord created;
    created.login = request.login;
    created.loginKey = loginKey;
    created.email = request.email;
    created.product = request.product;
    created.target = target->homeWebsite;
    created.created = m_config.clock();
    // For example, an account created at 1,000 with a free period of 86,400 is valid until 87,400.
    created.validUntil = created.created + m_config.freePeriodSeconds;
    if (!MakePasswordHash(request.password, m_config.passwordIterations, created.password)) {
      return SessionResult{Fail("ServiceEngine::CreateAccount", RVEPG_ERR_INTERNAL), {}};
    }
    outcome = m_store->Insert(created);
    if (outcome == AccountStore::Outcome::Done) {
      TracePrint(5, kServiceTraceContext, "ServiceEngine::CreateAccount() - account %lld created\n",
                 static_cast<long long>(created.id));
      return OpenSession(created.id, RVEPG_OK);
    }
    // Another caller created the same login meanwhile: answer as for an existing one.
    if (outcome == AccountStore::Outcome::Exists) outcome = m_store->FindByLoginKey(loginKey, account);
  }
  // Done here means the login already existed. Any other outcome, including NotFound after an
  // Exists from Insert, is answered as a store error.
  if (outcome != AccountStore::Outcome::Done) {
    return SessionResult{Fail("ServiceEngine::CreateAccount", RVEPG_ERR_STORE), {}};
  }
  TracePrint(5, kServiceTraceContext, "ServiceEngine::CreateAccount() - login exists\n");
  // The right password for an existing login opens a session but still answers
  // RVEPG_ERR_ACCOUNT_EXISTS. A wrong password gets the same code without a token.
  if (CheckPassword(request.password, account)) return OpenSession(account.id, RVEPG_ERR_ACCOUNT_EXISTS);
  return SessionResult{RVEPG_ERR_ACCOUNT_EXISTS, {}};
}

AccountStore::Outcome ServiceEngine::SessionAccount(const std::string& token, AccountRecord& account) {
  std::int64_t accountId = 0;
  // An empty or unknown token gives NotFound, which callers turn into RVEPG_ERR_NOT_LOGGED_IN.
  // Otherwise the store's outcome for the session's account is passed on.
  if (token.empty() || !m_sessions.Find(token, accountId)) return AccountStore::Outcome::NotFound;
  return m_store->FindById(accountId, account);
}

PeriodResult ServiceEngine::GetServicePeriod(const std::string& sessionToken) {
  AccountRecord account;
  switch (SessionAccount(sessionToken, account)) {
  case AccountStore::Outcome::Done:
    return PeriodResult{RVEPG_OK, account.validUntil};
  case AccountStore::Outcome::NotFound:
    return PeriodResult{Fail("ServiceEngine::GetServicePeriod", RVEPG_ERR_NOT_LOGGED_IN), 0};
  default:
    return PeriodResult{Fail("ServiceEngine::GetServicePeriod", RVEPG_ERR_STORE), 0};
  }
}

void ServiceEngine::Logout(const std::string& sessionToken) { m_sessions.Close(sessionToken); }

StationIdResult ServiceEngine::FindStationByVbi(const VbiQuery& query) {
  const std::uint16_t id = m_data.Stations().FindByVbi(query);
  // Station id 0 means no match.
  return StationIdResult{id ? RVEPG_OK : RVEPG_ERR_STATION_NOT_FOUND, id};
}

StationIdResult ServiceEngine::FindStationByDvb(const DvbQuery& query) {
  const std::uint16_t id = m_data.Stations().FindByDvb(query);
  return StationIdResult{id ? RVEPG_OK : RVEPG_ERR_STATION_NOT_FOUND, id};
}

StationResult ServiceEngine::GetStation(std::uint16_t stationId) {
  StationResult result;
  result.code = m_data.Stations().GetStation(stationId, result.station) ? RVEPG_OK : RVEPG_ERR_STATION_NOT_FOUND;
  return result;
}

ChannelGuideResult ServiceEngine::GetChannelGuide(const std::string& sessionToken) {
  AccountRecord account;
  switch (SessionAccount(sessionToken, account)) {
  case AccountStore::Outcome::Done:
    break;
  case AccountStore::Outcome::NotFound:
    return ChannelGuideResult{Fail("ServiceEngine::GetChannelGuide", RVEPG_ERR_NOT_LOGGED_IN), {}, {}};
  default:
    return ChannelGuideResult{Fail("ServiceEngine::GetChannelGuide", RVEPG_ERR_STORE), {}, {}};
  }
  // The account's target is looked up again by host name. A target that is missing from the loaded
  // data, or a country without a guide definition, gives RVEPG_ERR_NO_CHANNELGUIDE.
  const Target* target = m_data.FindTarget(account.target);
  ChannelGuideResult result;
  if (!target || !m_data.ChannelGuideDocument(target->country, result.document)) {
    result.code = Fail("ServiceEngine::GetChannelGuide", RVEPG_ERR_NO_CHANNELGUIDE);
    return result;
  }
  // The country is set only on success, together with the document.
  result.country = target->country;
  return result;
}

} // namespace epgservice
