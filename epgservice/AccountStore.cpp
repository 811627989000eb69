#include "epgservice/AccountStore.h"

#include "epgservice/ServiceTrace.h"
#include "platform/folders/Folders.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace epgservice {
namespace {

constexpr int kSchemaVersion = 1;

// IF NOT EXISTS lets the script run again on a file whose table exists but whose user_version is
// still 0. The UNIQUE on login_key is the only constraint Insert can hit, because id is given as
// NULL.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS accounts("
    " id INTEGER PRIMARY KEY,"
    " login TEXT NOT NULL,"
    " login_key TEXT NOT NULL UNIQUE,"
    " password_salt BLOB NOT NULL,"
    " password_hash BLOB NOT NULL,"
    " password_iterations INTEGER NOT NULL,"
    " email TEXT NOT NULL,"
    " product TEXT NOT NULL,"
    " target TEXT NOT NULL,"
    " created INTEGER NOT NULL,"
    " valid_until INTEGER NOT NULL);";

// The order fixes the column indices 0 to 10 that ReadRow reads and the placeholder order that
// Insert binds; changing it means changing both.
const char kColumns[] =
    "id, login, login_key, password_salt, password_hash, password_iterations, email, product,"
    " target, created, valid_until";

// A null handle is reported as out of memory, since there is no connection to ask for a message.
void TraceSqlite(const char* what, sqlite3* db) {
  TracePrint(2, kServiceTraceContext, "AccountStore::%s() - FAILED: %s\n", what,
             db ? sqlite3_errmsg(db) : "out of memory");
}

// The file exists, belongs to us and is closed to others afterwards.
bool PrepareFile(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // Creates the parent folder only when the path has a slash after its first character; a bare
  // file name or "/name" skips this.
  if (slash != std::string::npos && slash > 0 && !platform::folders::CreateFolderTree(path.substr(0, slash))) {
    TracePrint(2, kServiceTraceContext, "AccountStore::Open() - cannot create the folder of %s\n", path.c_str());
    return false;
  }
  // O_NOFOLLOW refuses a symbolic link as the last path component, and O_CREAT creates a missing
  // file with mode 0600. The descriptor is used only for the checks below and is closed before
  // SQLite opens the path.
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    TracePrint(2, kServiceTraceContext, "AccountStore::Open() - cannot open %s: %s\n", path.c_str(),
               std::strerror(errno));
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
  // Any group or other bit triggers fchmod; e.g. mode 0644 gives 0644 & 077 = 044, so it becomes
  // 0600. A failing fchmod makes the whole check fail.
  if (ok && (info.st_mode & 077) != 0) ok = fchmod(fd, 0600) == 0;
  close(fd);
  if (!ok) {
    TracePrint(2, kServiceTraceContext,
               "AccountStore::Open() - %s is not a regular file of ours with mode 0600\n", path.c_str());
  }
  return ok;
}

std::string Text(sqlite3_stmt* statement, int column) {
  // The text is read before its byte count, and the count is used instead of a terminator, so
  // embedded NULs survive; a NULL column gives an empty string.
  const auto* text = sqlite3_column_text(statement, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

std::vector<std::uint8_t> Blob(sqlite3_stmt* statement, int column) {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
  // sqlite3_column_blob returns null for a zero-length blob as well as for NULL, and both give an
  // empty vector.
  return data ? std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(statement, column))
              : std::vector<std::uint8_t>();
}

void BindText(sqlite3_stmt* statement, int index, const std::string& text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the step.
  sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void BindBlob(sqlite3_stmt* statement, int index, const std::vector<std::uint8_t>& data) {
  sqlite3_bind_blob(statement, index, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
}

// Resets the statement whatever happens to the step.
struct StatementUse {
  explicit StatementUse(sqlite3_stmt* s) : statement(s) {}
  ~StatementUse() {
    // Each method declares its guard after its lock_guard, so this runs while m_mutex is still
    // held. The next caller then finds the statement reset and its earlier values unbound.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  sqlite3_stmt* statement;
};

} // namespace

std::unique_ptr<AccountStore> AccountStore::Open(const std::string& path) {
  if (path.empty() || !PrepareFile(path)) return nullptr;
  sqlite3* db = nullptr;
  // No SQLITE_OPEN_CREATE is passed, because PrepareFile has already created the file.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    TraceSqlite("Open", db);
    // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here.
    sqlite3_close(db);
    return nullptr;
  }
  // From here on, every early return destroys the store, and its destructor closes the connection
  // and finalises the still-null statements.
  std::unique_ptr<AccountStore> store(new AccountStore(db));
  // Waits up to 5000 ms for another connection's lock before a statement fails with busy.
  sqlite3_busy_timeout(db, 5000);
  // Without extended codes, a duplicate login would step to plain SQLITE_CONSTRAINT, and Insert
  // would report Failed instead of Exists.
  sqlite3_extended_result_codes(db, 1);
  char* message = nullptr;
  // WAL lets the wizard and other programs on the same store read while one writes;
  // FULL keeps a created account through a power loss.
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA secure_delete=ON;";
  if (sqlite3_exec(db, setup, nullptr, nullptr, &message) != SQLITE_OK) {
    TracePrint(2, kServiceTraceContext, "AccountStore::Open() - %s: %s\n", path.c_str(),
               message ? message : "setup failed");
    sqlite3_free(message);
    return nullptr;
  }
  sqlite3_stmt* version = nullptr;
  int userVersion = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
      sqlite3_step(version) == SQLITE_ROW) {
    userVersion = sqlite3_column_int(version, 0);
  }
  sqlite3_finalize(version);
  if (userVersion < 0 || userVersion > kSchemaVersion) {
    TracePrint(2, kServiceTraceContext, "AccountStore::Open() - %s has unknown schema version %d\n",
               path.c_str(), userVersion);
    return nullptr;
  }
  if (userVersion < kSchemaVersion) {
    // BEGIN IMMEDIATE takes the write lock before the schema is created, so two processes opening
    // a new file one after the other both end with version 1.
    const std::string create = std::string("BEGIN IMMEDIATE;") + kSchema +
                               "PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT;";
    if (sqlite3_exec(db, create.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      TracePrint(2, kServiceTraceContext, "AccountStore::Open() - %s: %s\n", path.c_str(),
                 message ? message : "schema failed");
      sqlite3_free(message);
      // Undoes a half-run script so that no transaction stays open on a connection that is about
      // to be closed.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return nullptr;
    }
  }
  if (!store->Prepare()) return nullptr;
  return store;
}

AccountStore::~AccountStore() {
  // The statements are finalised before the connection is closed, because SQLite will not fully
  // close a connection that still has statements open.
  for (sqlite3_stmt* statement : {m_insert, m_byKey, m_byId, m_count, m_updatePassword}) {
    sqlite3_finalize(statement);
  }
  sqlite3_close(m_db);
}

bool AccountStore::Prepare() {
  const std::string select = std::string("SELECT ") + kColumns + " FROM accounts WHERE ";
  // The id slot gets NULL so SQLite assigns the next rowid; placeholders 1 to 10 are the indices
  // Insert binds.
  const std::string insert = std::string("INSERT INTO accounts(") + kColumns +
                             ") VALUES(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
  const struct {
    const std::string sql;
    sqlite3_stmt** statement;
  } statements[] = {
      {insert, &m_insert},
      {select + "login_key = ?", &m_byKey},
      {select + "id = ?", &m_byId},
      {"SELECT COUNT(*) FROM accounts", &m_count},
      {"UPDATE accounts SET password_salt = ?, password_hash = ?, password_iterations = ? WHERE id = ?",
       &m_updatePassword},
  };
  for (const auto& s : statements) {
    // Stops at the first failure; statements already prepared are finalised when Open discards the
    // store.
    if (sqlite3_prepare_v2(m_db, s.sql.c_str(), -1, s.statement, nullptr) != SQLITE_OK) {
      TraceSqlite("Prepare", m_db);
      return false;
    }
  }
  return true;
}

AccountStore::Outcome AccountStore::Insert(AccountRecord& record) {
  std::lock_guard lock(m_mutex);
  StatementUse use(m_insert);
  BindText(m_insert, 1, record.login);
  BindText(m_insert, 2, record.loginKey);
  BindBlob(m_insert, 3, record.password.salt);
  BindBlob(m_insert, 4, record.password.hash);
  sqlite3_bind_int64(m_insert, 5, record.password.iterations);
  BindText(m_insert, 6, record.email);
  BindText(m_insert, 7, record.product);
  BindText(m_insert, 8, record.target);
  sqlite3_bind_int64(m_insert, 9, record.created);
  sqlite3_bind_int64(m_insert, 10, record.validUntil);
  const int rc = sqlite3_step(m_insert);
  if (rc == SQLITE_DONE) {
    // record.id is written only on success.
    record.id = sqlite3_last_insert_rowid(m_db);
    return Outcome::Done;
  }
  // With id always NULL, a unique violation can only come from login_key, meaning the login is
  // taken.
  if (rc == SQLITE_CONSTRAINT_UNIQUE) return Outcome::Exists;
  TraceSqlite("Insert", m_db);
  return Outcome::Failed;
}

// Reads only the first row; both look-ups are on unique columns, so at most one row exists.
AccountStore::Outcome AccountStore::ReadRow(sqlite3_stmt* statement, AccountRecord& out) {
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) return Outcome::NotFound;
  if (rc != SQLITE_ROW) {
    TraceSqlite("Find", m_db);
    return Outcome::Failed;
  }
  out.id = sqlite3_column_int64(statement, 0);
  out.login = Text(statement, 1);
  out.loginKey = Text(statement, 2);
  out.password.salt = Blob(statement, 3);
  out.password.hash = Blob(statement, 4);
  // The column is read as 64-bit and narrowed to the 32-bit iteration field.
  out.password.iterations = static_cast<std::uint32_t>(sqlite3_column_int64(statement, 5));
  out.email = Text(statement, 6);
  out.product = Text(statement, 7);
  out.target = Text(statement, 8);
  out.created = sqlite3_column_int64(statement, 9);
  out.validUntil = sqlite3_column_int64(statement, 10);
  return Outcome::Done;
}

AccountStore::Outcome AccountStore::FindByLoginKey(const std::string& loginKey, AccountRecord& out) {
  std::lock_guard lock(m_mutex);
  StatementUse use(m_byKey);
  BindText(m_byKey, 1, loginKey);
  return ReadRow(m_byKey, out);
}

AccountStore::Outcome AccountStore::FindById(std::int64_t id, AccountRecord& out) {
  std::lock_guard lock(m_mutex);
  StatementUse use(m_byId);
  sqlite3_bind_int64(m_byId, 1, id);
  return ReadRow(m_byId, out);
}

AccountStore::Outcome AccountStore::UpdatePassword(std::int64_t id, const PasswordHash& password) {
  std::lock_guard lock(m_mutex);
  StatementUse use(m_updatePassword);
  BindBlob(m_updatePassword, 1, password.salt);
  BindBlob(m_updatePassword, 2, password.hash);
  sqlite3_bind_int64(m_updatePassword, 3, password.iterations);
  sqlite3_bind_int64(m_updatePassword, 4, id);
  if (sqlite3_step(m_updatePassword) != SQLITE_DONE) {
    TraceSqlite("UpdatePassword", m_db);
    return Outcome::Failed;
  }
  // A successful step that touched no row means no account has that id.
  return sqlite3_changes(m_db) > 0 ? Outcome::Done : Outcome::NotFound;
}

std::int64_t AccountStore::Count() {
  std::lock_guard lock(m_mutex);
  StatementUse use(m_count);
  // -1 stands for a failed step, which a real count can never be.
  return sqlite3_step(m_count) == SQLITE_ROW ? sqlite3_column_int64(m_count, 0) : -1;
}

} // namespace epgservice
