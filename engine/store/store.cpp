// The key-value store over SQLite; see store.h for the contract.
//
// [SECTION] SQLite handles and the lock file
// [SECTION] Opening a database and checking it is a store
// [SECTION] Store: open, fall back to memory, keep a corrupt file aside
// [SECTION] Store: gets, sets, deletes
#include "engine/store/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "engine/log/log.h"
#include "engine/store/browser_storage.h"

namespace engine {
namespace {

// ---------------------------------------------------------------------------------------------
// [SECTION] SQLite handles and the lock file
// ---------------------------------------------------------------------------------------------

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

constexpr const char* KIND_INT = "int";
constexpr const char* KIND_FLOAT = "float";
constexpr const char* KIND_STRING = "string";

constexpr const char* MEMORY_ONLY =
    "; saved data is kept in memory only and nothing will be saved";

constexpr const char* SQL_SCHEMA =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)";
constexpr const char* SQL_GET = "SELECT kind, value FROM prefs WHERE key = ?1";
constexpr const char* SQL_SET =
    "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value";
constexpr const char* SQL_HAS = "SELECT 1 FROM prefs WHERE key = ?1";
constexpr const char* SQL_DELETE = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* SQL_DELETE_ALL = "DELETE FROM prefs";

// Binds text by pointer and length; the caller's buffer outlives the statement's step, so
// SQLite need not copy it (a null destructor is SQLITE_STATIC). An empty view may carry a null
// pointer, which SQLite would bind as NULL, so it is bound as "" instead.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return SQLITE_TOOBIG;
  const char* data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text(stmt, index, data, static_cast<int>(text.size()), nullptr);
}

// Resets a prepared statement and drops its bindings when a call is done with it.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* stmt) : m_stmt(stmt) {}
  ~StmtUse() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

 private:
  sqlite3_stmt* m_stmt;
};

// An exclusive advisory lock on a file, held while the object lives. The OS drops it when the
// process ends in any way, so a crashed game never leaves the folder locked.
class LockFile {
 public:
  enum class Result { Acquired, HeldElsewhere, ReadOnly, Failed };

  LockFile() = default;
  ~LockFile() { release(); }
  LockFile(LockFile&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  LockFile& operator=(LockFile&& other) noexcept {
    if (this != &other) {
      release();
      m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

  Result acquire(const std::filesystem::path& path, std::string& reason) {
    release();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
      const int error = errno;
      reason = "cannot create the lock file " + path.string() + ": " + std::strerror(error);
      return error == EACCES || error == EROFS || error == EPERM ? Result::ReadOnly : Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) return Result::HeldElsewhere;
      reason = "cannot lock " + path.string() + ": " + std::strerror(error);
      return Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
  }

  void release() {
    if (m_fd >= 0) ::close(m_fd);  // closing the descriptor drops the lock
    m_fd = -1;
  }

 private:
  int m_fd = -1;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Opening a database and checking it is a store
// ---------------------------------------------------------------------------------------------

struct Connection {
  DbPtr db;
  StmtPtr get, set, has, remove, removeAll;
};

struct OpenAttempt {
  Connection connection;
  bool ok = false;
  bool notAStore = false;  // the file is there but is not a usable store: set it aside
  bool readOnly = false;   // the file or its folder cannot be written
  std::string reason;
};

bool isReadOnlyCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
         primary == SQLITE_AUTH;
}

bool isNotAStoreCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs one statement to completion; the first result column of the first row goes to `firstValue`.
int runStatement(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  StmtPtr stmt(raw);
  if (rc != SQLITE_OK) return rc;
  bool first = true;
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    if (first && firstValue != nullptr) {
      const auto* text = sqlite3_column_text(stmt.get(), 0);
      *firstValue = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    first = false;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// "" when an existing `prefs` table has the shape the store writes (the columns of SQL_SCHEMA,
// a text primary key, nothing else that can refuse or change a write), else what differs.
std::string checkShape(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name, upper(type), \"notnull\", pk FROM pragma_table_info('prefs')", -1,
                         &raw, nullptr) != SQLITE_OK)
    return "its columns cannot be read";
  StmtPtr columns(raw);
  struct Expected {
    const char* name;
    const char* type;
    int notNull;
    int pk;
  };
  const Expected expected[] = {{"key", "TEXT", 0, 1}, {"kind", "TEXT", 1, 0}, {"value", "", 0, 0}};
  std::size_t count = 0;
  while (sqlite3_step(columns.get()) == SQLITE_ROW) {
    auto text = [&](int column) {
      const auto* value = sqlite3_column_text(columns.get(), column);
      return std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "");
    };
    if (count >= std::size(expected)) return "it has more columns than key, kind and value";
    const Expected& want = expected[count++];
    // A primary key column may be declared NOT NULL on top; nothing else may be.
    const int notNull = sqlite3_column_int(columns.get(), 2);
    if (text(0) != want.name || text(1) != want.type || sqlite3_column_int(columns.get(), 3) != want.pk ||
        (notNull != want.notNull && !(want.pk == 1 && notNull == 1)))
      return "column " + std::to_string(count) + " is not '" + want.name + " " + want.type + "'";
  }
  if (count != std::size(expected)) return "it lacks the key, kind and value columns";

  std::string found;
  runStatement(db,
               "SELECT count(*) FROM sqlite_master WHERE tbl_name = 'prefs' AND "
               "(type = 'trigger' OR (type = 'index' AND sql IS NOT NULL))",
               &found);
  if (found != "0") return "it has triggers or indexes the store does not make";
  runStatement(db, "SELECT instr(upper(sql), 'CHECK') > 0 FROM sqlite_master WHERE name = 'prefs'", &found);
  if (found != "0") return "it has CHECK constraints";
  return {};
}

// Writes a value of each kind and deletes it inside a transaction that is rolled back: a
// table that refuses the game's writes (constraints the shape check cannot see) fails here,
// and the file is left exactly as it was.
int testWrite(const Connection& connection) {
  sqlite3* db = connection.db.get();
  int rc = runStatement(db, "SAVEPOINT store_write_check");
  if (rc != SQLITE_OK) return rc;
  constexpr std::string_view PROBE_KEY = "\x01store write check";
  auto write = [&](const char* kind, auto bindValue) {
    sqlite3_stmt* stmt = connection.set.get();
    StmtUse use(stmt);
    int result = bindText(stmt, 1, PROBE_KEY);
    if (result == SQLITE_OK) result = bindText(stmt, 2, kind);
    if (result == SQLITE_OK) result = bindValue(stmt);
    if (result == SQLITE_OK) result = sqlite3_step(stmt);
    return result == SQLITE_DONE ? SQLITE_OK : result;
  };
  rc = write(KIND_INT, [](sqlite3_stmt* stmt) { return sqlite3_bind_int64(stmt, 3, 1); });
  if (rc == SQLITE_OK) rc = write(KIND_FLOAT, [](sqlite3_stmt* stmt) { return sqlite3_bind_double(stmt, 3, 0.5); });
  if (rc == SQLITE_OK) rc = write(KIND_STRING, [](sqlite3_stmt* stmt) { return bindText(stmt, 3, "x"); });
  if (rc == SQLITE_OK) {
    sqlite3_stmt* stmt = connection.remove.get();
    StmtUse use(stmt);
    rc = bindText(stmt, 1, PROBE_KEY);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db);
  }
  const int failed = rc;
  runStatement(db, "ROLLBACK TO store_write_check");
  runStatement(db, "RELEASE store_write_check");
  return failed;
}

// Opens `path` (or ":memory:") as a store: checks the file, sets the journal up for durable
// writes, creates the table when missing and prepares the statements.
OpenAttempt openDatabase(const std::string& path) {
  OpenAttempt attempt;
  auto fail = [&](int rc, const std::string& what, bool schemaProblem = false) {
    attempt.notAStore = schemaProblem || isNotAStoreCode(rc);
    const char* message = attempt.connection.db ? sqlite3_errmsg(attempt.connection.db.get())
                                                : sqlite3_errstr(rc);
    attempt.reason = what + ": " + message;
    attempt.connection = Connection{};
    return std::move(attempt);
  };

  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  attempt.connection.db.reset(raw);
  if (rc != SQLITE_OK) return fail(rc, "cannot open the file");
  sqlite3* db = raw;
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);  // the sqlite3 tool may briefly hold the file
  if (sqlite3_db_readonly(db, "main") == 1) {
    attempt.reason = "the file is read-only";
    attempt.readOnly = true;
    attempt.connection = Connection{};
    return attempt;
  }

  // The first read of the file: a file that is not a database fails here.
  std::string check;
  rc = runStatement(db, "PRAGMA quick_check", &check);
  if (rc != SQLITE_OK) return fail(rc, "cannot read the file");
  if (check != "ok") {
    attempt.notAStore = true;
    attempt.reason = "the database is damaged: " + check;
    attempt.connection = Connection{};
    return attempt;
  }

  // A `prefs` table with other columns or without its key constraint fails to prepare; this is
  // checked before anything is written, so a file that is not ours is set aside untouched.
  auto prepareStatements = [&]() -> int {
    const std::pair<StmtPtr*, const char*> statements[] = {
        {&attempt.connection.get, SQL_GET},       {&attempt.connection.set, SQL_SET},
        {&attempt.connection.has, SQL_HAS},       {&attempt.connection.remove, SQL_DELETE},
        {&attempt.connection.removeAll, SQL_DELETE_ALL}};
    for (const auto& [target, sql] : statements) {
      sqlite3_stmt* stmt = nullptr;
      const int prepared = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
      target->reset(stmt);
      if (prepared != SQLITE_OK) return prepared;
    }
    return SQLITE_OK;
  };
  std::string tables;
  rc = runStatement(db, "SELECT count(*) FROM sqlite_master WHERE name = 'prefs'", &tables);
  if (rc != SQLITE_OK) return fail(rc, "cannot read the file");
  const bool hasTable = tables != "0";
  if (hasTable) {
    if (const std::string shape = checkShape(db); !shape.empty()) {
      attempt.notAStore = true;
      attempt.reason = "the prefs table is not a store table: " + shape;
      attempt.connection = Connection{};
      return attempt;
    }
    if ((rc = prepareStatements()) != SQLITE_OK)
      return fail(rc, "the prefs table is not a store table", (rc & 0xff) == SQLITE_ERROR);
  }

  // Write-ahead journal synced on every commit: a committed write survives a kill or power cut.
  if ((rc = runStatement(db, "PRAGMA journal_mode = WAL")) != SQLITE_OK) {
    attempt.readOnly = isReadOnlyCode(rc);
    return fail(rc, "cannot set up the journal");
  }
  if ((rc = runStatement(db, "PRAGMA synchronous = FULL")) != SQLITE_OK)
    return fail(rc, "cannot set up the journal");
  if (!hasTable) {
    if ((rc = runStatement(db, SQL_SCHEMA)) != SQLITE_OK)
      return fail(rc, "cannot create the prefs table", (rc & 0xff) == SQLITE_ERROR);
    if ((rc = prepareStatements()) != SQLITE_OK) return fail(rc, "cannot prepare the statements");
  }
  if (hasTable && (rc = testWrite(attempt.connection)) != SQLITE_OK) {
    const int primary = rc & 0xff;
    attempt.readOnly = isReadOnlyCode(rc);
    const bool refused = primary == SQLITE_CONSTRAINT || primary == SQLITE_ERROR ||
                         primary == SQLITE_MISMATCH;
    return fail(rc, refused ? "the prefs table refuses the store's writes" : "cannot write the file", refused);
  }
  attempt.ok = true;
  return attempt;
}

// Reads a store file that cannot be written into a new in-memory store: the game plays with
// the saved data, and nothing it changes is saved.
OpenAttempt openReadOnlyCopy(const std::string& path) {
  OpenAttempt copy;
  std::string reason;
  DbPtr source;
  // A write-ahead journal needs its shared-memory file; where that cannot be made, the main
  // file alone is read (values only in an unmerged journal are then missed).
  for (const char* flags : {"?mode=ro", "?mode=ro&immutable=1"}) {
    std::string uri = "file:";
    for (const char c : path) {
      if (c == '?' || c == '#' || c == '%') {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
        uri += escaped;
      } else {
        uri += c;
      }
    }
    uri += flags;
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(uri.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    DbPtr db(raw);
    std::string check;
    if (rc == SQLITE_OK && runStatement(raw, "PRAGMA quick_check", &check) == SQLITE_OK && check == "ok") {
      std::string tables;
      runStatement(raw, "SELECT count(*) FROM sqlite_master WHERE name = 'prefs'", &tables);
      const std::string shape = tables == "0" ? std::string() : checkShape(raw);
      if (!shape.empty()) {
        copy.reason = "the prefs table is not a store table: " + shape;
        return copy;
      }
      source = std::move(db);
      break;
    }
    reason = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    if (!check.empty() && check != "ok") reason = "the database is damaged: " + check;
  }
  if (!source) {
    copy.reason = "cannot read the file: " + reason;
    return copy;
  }
  OpenAttempt memory = openDatabase(":memory:");
  if (!memory.ok) return memory;
  sqlite3_backup* backup = sqlite3_backup_init(memory.connection.db.get(), "main", source.get(), "main");
  int rc = backup != nullptr ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) {
    copy.reason = std::string("cannot read the file: ") + sqlite3_errmsg(memory.connection.db.get());
    return copy;
  }
  // The copy replaced the whole database; the statements are prepared again by SQLite on
  // their next use. A file without the table (never written) gets an empty one.
  runStatement(memory.connection.db.get(), SQL_SCHEMA);
  memory.ok = true;
  return memory;
}

Connection openMemory() {
  OpenAttempt attempt = openDatabase(":memory:");
  if (!attempt.ok) throw std::runtime_error("cannot create the in-memory store: " + attempt.reason);
  return std::move(attempt.connection);
}

// Renames a file that is not a store, with its journal files, to `<file>.corrupt-<seconds>`
// (with "-2", "-3", ... when that name is taken). Returns the new path, empty on failure.
std::filesystem::path keepAside(const std::filesystem::path& file, std::string& reason) {
  namespace fs = std::filesystem;
  const std::string base = file.string() + ".corrupt-" + std::to_string(std::time(nullptr));
  fs::path aside = base;
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec) || fs::exists(aside.string() + "-wal", ec); ++n)
    aside = base + "-" + std::to_string(n);
  fs::rename(file, aside, ec);
  if (ec) {
    reason = "cannot rename it to " + aside.string() + ": " + ec.message();
    return {};
  }
  // A stale journal must not be replayed into the new file; it goes with the old one.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    const fs::path journal = file.string() + suffix;
    if (fs::exists(journal, ec)) fs::rename(journal, aside.string() + suffix, ec);
  }
  return aside;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Store: open, fall back to memory, keep a corrupt file aside
// ---------------------------------------------------------------------------------------------

struct Store::Impl {
  LockFile lock;          // declared first, so released last: after the file is closed
  Connection connection;
  std::filesystem::path path;  // empty in memory

  void logFailure(const char* action, std::string_view key) const {
    Log::error("Store: could not " + std::string(action) + " \"" + std::string(key) +
               "\": " + sqlite3_errmsg(connection.db.get()));
  }
};

Store::Store() : m_impl(std::make_unique<Impl>()) { m_impl->connection = openMemory(); }
Store::~Store() = default;
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;

bool Store::persistent() const { return !m_impl->path.empty(); }
const std::filesystem::path& Store::filePath() const { return m_impl->path; }

StoreOpenResult Store::open(const std::filesystem::path& dataDir) {
  using Status = StoreOpenResult::Status;
  namespace fs = std::filesystem;
  const fs::path file = dataDir / FILE_NAME;

  // Drop the current file (and its lock) first: reopening the same folder must not see itself.
  auto next = std::make_unique<Impl>();
  m_impl = std::make_unique<Impl>();
  m_impl->connection = openMemory();

  StoreOpenResult result;
  auto fallBack = [&](Status status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    Log::error(result.message);
    return result;
  };

  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec)
    return fallBack(Status::InMemoryFailed, "Store: cannot use " + file.string() +
                                                " (cannot create the folder: " + ec.message() +
                                                ")" + MEMORY_ONLY);

  // A folder the game cannot write: play with what is saved there, save nothing.
  auto readOnly = [&](const std::string& why) {
    if (!fs::exists(file, ec))
      return fallBack(Status::InMemoryFailed, "Store: cannot use " + file.string() + " (" + why + ")" + MEMORY_ONLY);
    OpenAttempt copy = openReadOnlyCopy(file.string());
    if (!copy.ok)
      return fallBack(Status::InMemoryFailed, "Store: cannot use " + file.string() + " (" + why + "; " +
                                                  copy.reason + ")" + MEMORY_ONLY);
    m_impl->connection = std::move(copy.connection);
    return fallBack(Status::InMemoryReadOnly, "Store: " + file.string() + " cannot be written (" + why +
                                                  "); playing with its saved data, and nothing will be saved");
  };
  if (::access(dataDir.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS))
    return readOnly("the folder is read-only");

  std::string reason;
  switch (next->lock.acquire(dataDir / LOCK_FILE_NAME, reason)) {
    case LockFile::Result::Acquired:
      break;
    case LockFile::Result::ReadOnly:
      return readOnly(reason);
    case LockFile::Result::HeldElsewhere:
      return fallBack(Status::InMemoryLocked, "Store: " + file.string() +
                                                  " is in use by another running game" +
                                                  MEMORY_ONLY);
    case LockFile::Result::Failed:
      return fallBack(Status::InMemoryFailed,
                      "Store: cannot use " + file.string() + " (" + reason + ")" + MEMORY_ONLY);
  }

  OpenAttempt attempt = openDatabase(file.string());
  if (!attempt.ok && attempt.notAStore) {
    const std::string why = attempt.reason;
    const fs::path aside = keepAside(file, reason);
    if (aside.empty())
      return fallBack(Status::InMemoryFailed, "Store: " + file.string() + " is not a store (" +
                                                  why + ") and " + reason + MEMORY_ONLY);
    result.keptAside = aside;
    attempt = openDatabase(file.string());
    if (attempt.ok) {
      result.status = Status::StartedEmptyAfterCorrupt;
      result.message = "Store: " + file.string() + " is not a store (" + why + "); kept it as " +
                       aside.string() + " and started with empty saved data";
      Log::error(result.message);
    }
  }
  if (!attempt.ok && attempt.readOnly) {
    next->lock.release();
    return readOnly(attempt.reason);
  }
  if (!attempt.ok)
    return fallBack(Status::InMemoryFailed, "Store: cannot use " + file.string() + " (" +
                                                attempt.reason + ")" + MEMORY_ONLY);

  next->connection = std::move(attempt.connection);
  next->path = file;
  m_impl = std::move(next);
  return result;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Store: gets, sets, deletes
// ---------------------------------------------------------------------------------------------

namespace {

// Looks `key` up; calls `onRow(kind, stmt)` with the row's kind and the statement positioned
// on it (value in column 1). Returns false when the key is absent or the read failed.
template <class OnRow>
bool readRow(const Connection& connection, std::string_view key, OnRow&& onRow) {
  sqlite3_stmt* stmt = connection.get.get();
  StmtUse use(stmt);
  if (bindText(stmt, 1, key) != SQLITE_OK) return false;
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) {
    const auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    return onRow(kind != nullptr ? std::string_view(kind) : std::string_view(), stmt);
  }
  if (rc != SQLITE_DONE)
    Log::error("Store: could not read \"" + std::string(key) +
               "\": " + sqlite3_errmsg(connection.db.get()));
  return false;
}

}  // namespace

int Store::getInt(std::string_view key, int defaultValue) const {
  int value = defaultValue;
  readRow(m_impl->connection, key, [&](std::string_view kind, sqlite3_stmt* stmt) {
    if (kind != KIND_INT || sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) return false;
    const sqlite3_int64 stored = sqlite3_column_int64(stmt, 1);
    if (stored < INT_MIN || stored > INT_MAX) return false;
    value = static_cast<int>(stored);
    return true;
  });
  return value;
}

float Store::getFloat(std::string_view key, float defaultValue) const {
  float value = defaultValue;
  readRow(m_impl->connection, key, [&](std::string_view kind, sqlite3_stmt* stmt) {
    const int type = sqlite3_column_type(stmt, 1);
    if (kind != KIND_FLOAT || (type != SQLITE_FLOAT && type != SQLITE_INTEGER)) return false;
    value = static_cast<float>(sqlite3_column_double(stmt, 1));
    return true;
  });
  return value;
}

std::string Store::getString(std::string_view key, std::string_view defaultValue) const {
  std::string value(defaultValue);
  readRow(m_impl->connection, key, [&](std::string_view kind, sqlite3_stmt* stmt) {
    if (kind != KIND_STRING || sqlite3_column_type(stmt, 1) != SQLITE_TEXT) return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
    const int bytes = sqlite3_column_bytes(stmt, 1);
    value.assign(text != nullptr ? text : "", static_cast<std::size_t>(bytes));
    return true;
  });
  return value;
}

namespace {

// One upsert, committed on its own (autocommit) before the call returns.
template <class BindValue>
bool writeRow(const Connection& connection, std::string_view key, const char* kind,
              BindValue&& bindValue) {
  sqlite3_stmt* stmt = connection.set.get();
  StmtUse use(stmt);
  int rc = bindText(stmt, 1, key);
  if (rc == SQLITE_OK) rc = bindText(stmt, 2, kind);
  if (rc == SQLITE_OK) rc = bindValue(stmt);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) {
    keepInBrowserStorage();
    return true;
  }
  Log::error("Store: could not save \"" + std::string(key) + "\": " +
             (rc == SQLITE_TOOBIG ? sqlite3_errstr(rc) : sqlite3_errmsg(connection.db.get())));
  return false;
}

}  // namespace

bool Store::setInt(std::string_view key, int value) {
  return writeRow(m_impl->connection, key, KIND_INT,
                  [&](sqlite3_stmt* stmt) { return sqlite3_bind_int64(stmt, 3, value); });
}

bool Store::setFloat(std::string_view key, float value) {
  return writeRow(m_impl->connection, key, KIND_FLOAT, [&](sqlite3_stmt* stmt) {
    return sqlite3_bind_double(stmt, 3, static_cast<double>(value));
  });
}

bool Store::setString(std::string_view key, std::string_view value) {
  return writeRow(m_impl->connection, key, KIND_STRING,
                  [&](sqlite3_stmt* stmt) { return bindText(stmt, 3, value); });
}

bool Store::hasKey(std::string_view key) const {
  sqlite3_stmt* stmt = m_impl->connection.has.get();
  StmtUse use(stmt);
  if (bindText(stmt, 1, key) != SQLITE_OK) return false;
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) m_impl->logFailure("read", key);
  return rc == SQLITE_ROW;
}

bool Store::deleteKey(std::string_view key) {
  sqlite3_stmt* stmt = m_impl->connection.remove.get();
  StmtUse use(stmt);
  int rc = bindText(stmt, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc == SQLITE_DONE) {
    keepInBrowserStorage();
    return true;
  }
  m_impl->logFailure("delete", key);
  return false;
}

bool Store::deleteAll() {
  sqlite3_stmt* stmt = m_impl->connection.removeAll.get();
  StmtUse use(stmt);
  if (sqlite3_step(stmt) == SQLITE_DONE) {
    keepInBrowserStorage();
    return true;
  }
  Log::error(std::string("Store: could not delete the saved data: ") +
             sqlite3_errmsg(m_impl->connection.db.get()));
  return false;
}

}  // namespace engine
