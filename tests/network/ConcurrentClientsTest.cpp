// Several clients at once against one lumo-serviced: every account they create
// is stored once and logs in afterwards.
#include "tests/network/NetworkTestSupport.h"

#include "epgservice/AccountStore.h"
#include "epgservice/network/NetworkBackend.h"

#include <atomic>

using namespace networktest;
using namespace servicetest;

namespace {

class ConcurrentClients : public NetworkTest {};

// Four threads each create 25 accounts at once through a backend of their own, so the server is
// hit concurrently; afterwards the store must hold exactly 4 × 25 = 100 accounts, neither losing
// nor doubling any.
TEST_F(ConcurrentClients, AccountsCreatedAtOnceAreAllKept) {
  constexpr int kThreads = 4;
  constexpr int kAccounts = 25;
  epgservice::NetworkConfig config;
  config.serviceUrl = m_server.Url();
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread index t is captured by value because the loop variable moves on while the thread
    // runs; config and failures are shared by reference.
    threads.emplace_back([&, t] {
      std::unique_ptr<epgservice::ServiceBackend> backend;
      if (epgservice::CreateNetworkBackend(config, backend) != RVEPG_OK) {
        // A backend that cannot be made counts all 25 of its accounts as failures, so the final
        // expectation fails instead of the missing work going unnoticed.
        failures += kAccounts;
        return;
      }
      for (int i = 0; i < kAccounts; ++i) {
        const std::string login = "user-" + std::to_string(t) + "-" + std::to_string(i);
        // Every thread also tries one login of its neighbour, which may or may not exist yet.
        const std::string rival = "user-" + std::to_string((t + 1) % kThreads) + "-" + std::to_string(i);
        const epgservice::SessionResult created = backend->CreateAccount(
            {login, "secret-1", "55", "de.lumo.example", login + "@mail.example", "LUMO-7F3K-Q9WD-2M8X-HT4C"});
        const epgservice::SessionResult loggedIn = backend->Login({login, "secret-1", "55", "de.lumo.example", ""});
        // The neighbour's account may not exist yet, so both OK and LOGIN_FAILED are accepted; for
        // t = 3 the rival is user-0-i, since (3 + 1) % 4 = 0.
        const epgservice::SessionResult other = backend->Login({rival, "secret-1", "55", "de.lumo.example", ""});
        const epgservice::PeriodResult period = backend->GetServicePeriod(loggedIn.sessionToken);
        if (created.code != RVEPG_OK || loggedIn.code != RVEPG_OK || period.code != RVEPG_OK ||
            (other.code != RVEPG_OK && other.code != RVEPG_ERR_LOGIN_FAILED)) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(0, failures.load());

  // The store is opened only after the server process has stopped, so it is read as the server
  // left it.
  ASSERT_EQ(0, m_server.Stop());
  const std::unique_ptr<epgservice::AccountStore> store = epgservice::AccountStore::Open(m_home.StorePath());
  ASSERT_TRUE(store);
  EXPECT_EQ(kThreads * kAccounts, store->Count());
}

} // namespace
