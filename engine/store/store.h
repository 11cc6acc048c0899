// The engine's key-value store: int, float and string values under string keys, kept in
// SQLite so that everything the game saves survives a restart, a crash or a killed process.
//
// File and schema. `open(dataDir)` keeps the values in `dataDir/prefs.sqlite3`, one row per key:
//   prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)
// with kind "int" (value INTEGER), "float" (value REAL) or "string" (value TEXT), so the file
// can be read and edited with the `sqlite3` tool. Keys and values are always bound as statement
// parameters and stored verbatim (quotes, SQL-looking text and embedded NULs included).
//
// Durability. Every set and delete is its own committed transaction, written ahead to the
// journal with synchronous=FULL: when the call returns the value is on disk, and neither a
// killed process nor a power cut loses it.
//
// One game per file. While a store has a file open it holds an exclusive lock on
// `dataDir/prefs.sqlite3.lock` (released by the OS when the process ends, however it ends;
// the lock file itself is left in place). A second game opening the same folder gets the
// InMemoryLocked outcome: it plays on with an empty store kept in memory, nothing it changes is
// saved, and the log says so. This keeps the first game's data intact instead of letting two
// games overwrite each other's progress.
//
// Read-only. When the folder or the file cannot be written, the store reads the file's values
// into memory (InMemoryReadOnly): the game plays with the saved data, and the log says that
// nothing will be saved.
//
// A file that is not a store (not an SQLite database, damaged, or a database whose `prefs`
// table has another shape or refuses the store's writes — checked on open with a test write
// that is rolled back) is renamed aside to `prefs.sqlite3.corrupt-<unix seconds>` (never deleted),
// together with its journal files, and the store starts empty in a new file.
//
// Reads never fail. A get returns the default when the key is absent, and also when the key holds
// a value of another kind (a string read as an int, an int read as a float, ...) or a value that
// does not fit the kind (a hand-edited row, a NaN that SQLite stored as NULL). hasKey is true for
// a key of any kind; a set of another kind replaces the value and its kind.
//
// A default-constructed Store is an empty in-memory store (no file): what tests of other
// subsystems use, and what the game falls back to when the file cannot be used.
// Main thread only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// What `Store::open` did. The store is usable in every case; `persistent()` says whether what
// the game writes is saved. `message` (empty for Opened) has already been written to the
// engine log as an error line; it names the file and what the game does about it.
struct [[nodiscard]] StoreOpenResult {
  enum class Status {
    Opened,                  // the file was opened (or created empty)
    StartedEmptyAfterCorrupt,// the file was not a store: kept as `keptAside`, new empty file
    InMemoryLocked,          // another running game holds the file: in memory, nothing saved
    InMemoryFailed,          // the folder or file cannot be used (permissions, I/O): in memory
    InMemoryReadOnly,        // the file cannot be written (read-only folder or file): its saved
                             // data was read into memory, nothing changed is saved
  };

  Status status = Status::Opened;
  std::string message;
  std::filesystem::path keptAside;  // where a file that was not a store went; empty otherwise

  bool persistent() const {
    return status == Status::Opened || status == Status::StartedEmptyAfterCorrupt;
  }
};

class Store {
 public:
  static constexpr const char* FILE_NAME = "prefs.sqlite3";
  static constexpr const char* LOCK_FILE_NAME = "prefs.sqlite3.lock";

  // An empty store kept in memory. A moved-from store may only be assigned to or destroyed.
  Store();
  ~Store();
  Store(Store&&) noexcept;
  Store& operator=(Store&&) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Switches this store to `dataDir/prefs.sqlite3` (creating the folder and the file when
  // missing), dropping whatever it held before. On InMemoryLocked and InMemoryFailed it is left
  // as an empty in-memory store.
  StoreOpenResult open(const std::filesystem::path& dataDir);

  // True while the values are kept in a file; filePath() is that file (empty in memory).
  bool persistent() const;
  const std::filesystem::path& filePath() const;

  // Gets: the stored value, or the default when absent or of another kind.
  int getInt(std::string_view key, int defaultValue = 0) const;
  float getFloat(std::string_view key, float defaultValue = 0.0f) const;
  std::string getString(std::string_view key, std::string_view defaultValue = {}) const;

  // Sets create or replace the value (and its kind). They return false, with an error line
  // in the log, only when the write itself failed (disk full, I/O error).
  bool setInt(std::string_view key, int value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);

  bool hasKey(std::string_view key) const;
  bool deleteKey(std::string_view key);
  bool deleteAll();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
