/*
 * Keeps a token-to-account map behind one mutex: Open adds a session, Find checks and renews it,
 * Close removes it. Expiry is sliding, since each successful Find sets lastUsed to the clock's
 * current time and a session ends once more than idleSeconds pass without use. A full table first
 * loses its expired sessions, then its least recently used one.
 */
#include "epgservice/SessionTable.h"

#include "epgservice/PasswordHash.h"

namespace epgservice {

SessionTable::SessionTable(Clock clock, std::int64_t idleSeconds, std::size_t maxSessions)
    : m_clock(std::move(clock)), m_idleSeconds(idleSeconds), m_maxSessions(maxSessions) {}

std::string SessionTable::Open(std::int64_t accountId) {
  std::string token = RandomToken();
  if (token.empty()) return token;
  const std::int64_t now = m_clock();
  std::lock_guard lock(m_mutex);
  // Expired entries are swept only when the table is full; otherwise they stay until Find meets
  // them.
  if (m_sessions.size() >= m_maxSessions) DropExpired(now);
  if (m_sessions.size() >= m_maxSessions) {
    auto oldest = m_sessions.begin();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
      if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    }
    m_sessions.erase(oldest);
  }
  m_sessions[token] = Session{accountId, now};
  return token;
}

bool SessionTable::Find(const std::string& token, std::int64_t& accountId) {
  const std::int64_t now = m_clock();
  std::lock_guard lock(m_mutex);
  const auto it = m_sessions.find(token);
  if (it == m_sessions.end()) return false;
  // Strictly greater: with idleSeconds 86400 and lastUsed 1000, the session still works at 87400
  // and is dropped at 87401.
  if (now - it->second.lastUsed > m_idleSeconds) {
    m_sessions.erase(it);
    return false;
  }
  it->second.lastUsed = now;
  accountId = it->second.accountId;
  return true;
}

void SessionTable::Close(const std::string& token) {
  std::lock_guard lock(m_mutex);
  m_sessions.erase(token);
}

std::size_t SessionTable::Count() {
  std::lock_guard lock(m_mutex);
  return m_sessions.size();
}

// The caller must hold m_mutex, as Open does.
void SessionTable::DropExpired(std::int64_t now) {
  for (auto it = m_sessions.begin(); it != m_sessions.end();) {
    if (now - it->second.lastUsed > m_idleSeconds) {
      it = m_sessions.erase(it);
    } else {
      ++it;
    }
  }
}

} // namespace epgservice
