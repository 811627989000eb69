// Open sessions: random tokens that stand for a logged-in account. Sessions end
// after a day without use; the oldest are dropped when the table is full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace epgservice {

class SessionTable {
public:
  using Clock = std::function<std::int64_t()>;

  SessionTable(Clock clock, std::int64_t idleSeconds, std::size_t maxSessions);

  // The new session's token; "" when no random bytes were available.
  std::string Open(std::int64_t accountId);
  // Touches the session; false when the token is unknown or has expired.
  bool Find(const std::string& token, std::int64_t& accountId);
  void Close(const std::string& token);
  std::size_t Count();

private:
  struct Session {
    std::int64_t accountId;
    std::int64_t lastUsed;
  };
  void DropExpired(std::int64_t now);

  Clock m_clock;
  std::int64_t m_idleSeconds;
  std::size_t m_maxSessions;
  std::mutex m_mutex;
  std::unordered_map<std::string, Session> m_sessions;
};

} // namespace epgservice
