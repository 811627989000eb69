// Failed logins per login name and per client address: answers are delayed
// more with every failure, and after enough failures the name or address is
// refused outright until it has been quiet for a while. A success clears both.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace serviced {

struct ThrottleSettings {
  unsigned freeFailures = 3;          // failures answered without delay
  unsigned accountRefuseAfter = 10;   // failures of one login before refusals
  unsigned addressRefuseAfter = 30;   // failures from one address before refusals
  std::chrono::milliseconds firstDelay{500};
  std::chrono::milliseconds maxDelay{8000};
  // A refused key takes one attempt again after this long without a failure; a
  // failure then refuses it for as long again.
  std::chrono::seconds lockout{900};
  std::chrono::seconds forget{24 * 60 * 60};  // failures older than this no longer count
  std::size_t maxEntries = 100000;            // per kind; the table must not grow without bound
};

class LoginThrottle {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit LoginThrottle(ThrottleSettings settings, Clock clock = nullptr);

  struct Decision {
    bool refused = false;
    std::chrono::milliseconds delay{0};
  };
  // Before a password is checked; every attempt that is not refused must be
  // followed by one of the three calls below. Attempts still being checked
  // count towards the refusal, so guesses sent at once do not all slip through;
  // only failures delay, so logins of many people behind one address do not
  // slow each other down.
  Decision Attempt(const std::string& account, const std::string& address);
  void Failed(const std::string& account, const std::string& address);
  // The password was right: both counts start again.
  void Succeeded(const std::string& account, const std::string& address);
  // The attempt never reached the password (bad request, store error).
  void TakeBack(const std::string& account, const std::string& address);

  std::size_t Entries();

private:
  struct Entry {
    unsigned failures = 0;
    unsigned pending = 0;  // attempts being checked
    std::chrono::steady_clock::time_point last{};
  };
  using Table = std::unordered_map<std::string, Entry>;

  bool Refused(const Entry& entry, unsigned refuseAfter, std::chrono::steady_clock::time_point now) const;
  // Ends one pending attempt of both keys; entries that no longer count go.
  template <class Change> void Finish(const std::string& account, const std::string& address, Change change);
  std::chrono::milliseconds DelayOf(unsigned failures) const;
  Entry& Touch(Table& table, const std::string& key, std::chrono::steady_clock::time_point now);
  void Prune(Table& table, std::chrono::steady_clock::time_point now);

  ThrottleSettings m_settings;
  Clock m_clock;
  std::mutex m_mutex;
  Table m_accounts;
  Table m_addresses;
};

} // namespace serviced
