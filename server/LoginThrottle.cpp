/*
 * Keeps two tables of failure counts, one keyed by login and one by client address, behind one
 * mutex. Attempt looks up both entries through Touch and may refuse the login or give it a delay;
 * it then counts one pending attempt on each entry. Failed, Succeeded or TakeBack must end that
 * attempt, and they go through Finish. Touch calls Prune when a table is full, and Finish erases
 * an entry once it has no failures and no pending attempts left.
 */
#include "server/LoginThrottle.h"

#include <algorithm>
#include <vector>

namespace serviced {

using std::chrono::steady_clock;

// Without a clock the throttle reads steady_clock::now; any other clock is used as given, and it
// is read once per call before the lock is taken.
LoginThrottle::LoginThrottle(ThrottleSettings settings, Clock clock)
    : m_settings(settings), m_clock(clock ? std::move(clock) : Clock([] { return steady_clock::now(); })) {}

// Pending attempts count like failures. With accountRefuseAfter 10, 9 failures and 1 attempt still
// being checked, a second attempt is refused, because pending is above zero even after the lockout
// has run out.
bool LoginThrottle::Refused(const Entry& entry, unsigned refuseAfter, steady_clock::time_point now) const {
  if (entry.failures + entry.pending < refuseAfter) return false;
  // A lockout that ran out allows one attempt at a time again.
  return now - entry.last < m_settings.lockout || entry.pending > 0;
}

// Doubles firstDelay once for each failure past the free ones and caps the result at maxDelay.
// With the defaults, 3 failures give 500 ms, 5 give 2000 ms and 8 give 16000 ms, which is capped
// to 8000. Limiting the doublings to 20 bounds the shift.
std::chrono::milliseconds LoginThrottle::DelayOf(unsigned failures) const {
  if (failures < m_settings.freeFailures) return std::chrono::milliseconds(0);
  const unsigned doublings = std::min(failures - m_settings.freeFailures, 20u);
  const std::chrono::milliseconds delay(m_settings.firstDelay.count() << doublings);
  return std::min(delay, m_settings.maxDelay);
}

// A new key in a full table triggers Prune; a known key never does. operator[] then creates a
// zeroed entry if the key is absent.
LoginThrottle::Entry& LoginThrottle::Touch(Table& table, const std::string& key, steady_clock::time_point now) {
  if (table.size() >= m_settings.maxEntries && table.find(key) == table.end()) Prune(table, now);
  Entry& entry = table[key];
  // Old failures reset the entry only when no attempt is pending, so an attempt still being
  // checked keeps its count.
  if (entry.failures > 0 && entry.pending == 0 && now - entry.last >= m_settings.forget) entry = Entry{};
  return entry;
}

// Runs once the table is full and frees a quarter of it at least, so its cost
// spreads over the inserts that filled it. Forgotten and harmless entries go
// first, then those with the fewest failures.
void LoginThrottle::Prune(Table& table, steady_clock::time_point now) {
  for (auto it = table.begin(); it != table.end();) {
    const Entry& entry = it->second;
    const bool stale = now - entry.last >= m_settings.forget;
    const bool harmless = entry.failures < m_settings.freeFailures && now - entry.last >= m_settings.lockout;
    it = entry.pending == 0 && (stale || harmless) ? table.erase(it) : std::next(it);
  }
  // The target is three quarters of maxEntries: with 100000 that keeps 75000, so at least 25000
  // slots are free after this pass.
  const std::size_t keep = m_settings.maxEntries - m_settings.maxEntries / 4;
  if (table.size() <= keep) return;
  std::vector<Table::iterator> entries;
  entries.reserve(table.size());
  for (auto it = table.begin(); it != table.end(); ++it) entries.push_back(it);
  const std::size_t drop = table.size() - keep;
  // The first pass spares pending entries, but this pass orders only by failures, so pending
  // entries may go here too; Finish then finds nothing and skips that key.
  std::nth_element(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop), entries.end(),
                   [](Table::iterator a, Table::iterator b) { return a->second.failures < b->second.failures; });
  for (std::size_t i = 0; i < drop; ++i) table.erase(entries[i]);
}

LoginThrottle::Decision LoginThrottle::Attempt(const std::string& account, const std::string& address) {
  const steady_clock::time_point now = m_clock();
  std::lock_guard lock(m_mutex);
  Entry& byAccount = Touch(m_accounts, account, now);
  Entry& byAddress = Touch(m_addresses, address, now);
  Decision decision;
  if (Refused(byAccount, m_settings.accountRefuseAfter, now) ||
      Refused(byAddress, m_settings.addressRefuseAfter, now)) {
    decision.refused = true;
    return decision;
  }
  decision.delay = std::max(DelayOf(byAccount.failures), DelayOf(byAddress.failures));
  ++byAccount.pending;
  ++byAddress.pending;
  return decision;
}

template <class Change>
void LoginThrottle::Finish(const std::string& account, const std::string& address, Change change) {
  const steady_clock::time_point now = m_clock();
  std::lock_guard lock(m_mutex);
  // Runs the same steps for the account table and then for the address table, using pointers to
  // each table and its key.
  for (auto [table, key] : {std::pair{&m_accounts, &account}, std::pair{&m_addresses, &address}}) {
    const auto it = table->find(*key);
    if (it == table->end()) continue;  // pruned meanwhile
    Entry& entry = it->second;
    if (entry.pending > 0) --entry.pending;
    change(entry, now);
    // A success (failures reset to 0) or a taken-back first attempt leaves an entry with nothing
    // to remember, and it is removed at once.
    if (entry.failures == 0 && entry.pending == 0) table->erase(it);
  }
}

void LoginThrottle::Failed(const std::string& account, const std::string& address) {
  Finish(account, address, [](Entry& entry, steady_clock::time_point now) {
    ++entry.failures;
    entry.last = now;
  });
}

void LoginThrottle::Succeeded(const std::string& account, const std::string& address) {
  Finish(account, address, [](Entry& entry, steady_clock::time_point) { entry.failures = 0; });
}

void LoginThrottle::TakeBack(const std::string& account, const std::string& address) {
  Finish(account, address, [](Entry&, steady_clock::time_point) {});
}

std::size_t LoginThrottle::Entries() {
  std::lock_guard lock(m_mutex);
  return m_accounts.size() + m_addresses.size();
}

} // namespace serviced
