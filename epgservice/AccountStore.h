// The accounts of the service in one SQLite file (WAL, mode 0600). Safe to use
// from several threads; several processes may open the same file.
#pragma once

#include "epgservice/PasswordHash.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace epgservice {

struct AccountRecord {
  std::int64_t id = 0;
  std::string login;     // as entered at creation
  std::string loginKey;  // folded form, unique
  PasswordHash password;
  std::string email;
  std::string product;
  std::string target;
  std::int64_t created = 0;     // seconds since 1970 UTC
  std::int64_t validUntil = 0;  // end of the service period
};

class AccountStore {
public:
  enum class Outcome { Done, Exists, NotFound, Failed };

  // Creates the folder (0700) and the file (0600) when missing; refuses a file
  // that another user owns. Null (with a trace line) on failure.
  static std::unique_ptr<AccountStore> Open(const std::string& path);
  ~AccountStore();
  AccountStore(const AccountStore&) = delete;
  AccountStore& operator=(const AccountStore&) = delete;

  // Done (record.id set), Exists when the login key is taken, or Failed.
  Outcome Insert(AccountRecord& record);
  Outcome FindByLoginKey(const std::string& loginKey, AccountRecord& out);
  Outcome FindById(std::int64_t id, AccountRecord& out);
  // Done, NotFound or Failed.
  Outcome UpdatePassword(std::int64_t id, const PasswordHash& password);
  std::int64_t Count();

private:
  explicit AccountStore(sqlite3* db) : m_db(db) {}
  bool Prepare();
  Outcome ReadRow(sqlite3_stmt* statement, AccountRecord& out);

  std::mutex m_mutex;
  sqlite3* m_db;
  sqlite3_stmt* m_insert = nullptr;
  sqlite3_stmt* m_byKey = nullptr;
  sqlite3_stmt* m_byId = nullptr;
  sqlite3_stmt* m_count = nullptr;
  sqlite3_stmt* m_updatePassword = nullptr;
};

} // namespace epgservice
