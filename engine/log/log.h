// The engine log: one process-wide stream of plain lines.
//
// Every message is written exactly as the caller states it, one message per line, nothing
// added. Sinks: the console (on by default; error lines are marked "error: " there and only
// there), a file (`--log FILE`), and any number of listeners (tests capture lines with them).
// A server's file may ask for each line to begin with its time (ISO 8601, UTC, to the
// millisecond: "2027-01-03T19:45:12.345Z ") and to be appended to rather than truncated, and
// is opened again at the same path, appending, when logrotate has moved it (on SIGHUP).
// Main thread only, like everything the game does; the server library logs from its own
// thread through the same calls, so writes are serialised by a mutex.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

// How a log file is written: the game's truncates it and writes the messages alone, so a run's
// log can be compared line by line; a server's keeps what earlier runs wrote and stamps each line.
struct LogFileOptions {
  bool append = false;
  bool timestamps = false;
};

class Log {
 public:
  using Listener = std::function<void(LogLevel, std::string_view)>;

  static void info(std::string_view message);
  static void error(std::string_view message);
  static void write(LogLevel level, std::string_view message);

  // Opens FILE for the log (truncating it unless `options.append`), closing the file open
  // before. Returns false, with the reason in `error`, when the file cannot be opened; the log
  // then goes on without a file.
  static bool openFile(const std::string& path, std::string& error, LogFileOptions options = {});
  static void closeFile();

  // The time stamp a log file's line begins with, for the moment `unixMillis` after 1970
  // (UTC): "2027-01-03T19:45:12.345Z".
  static std::string timestamp(long long unixMillis);

  static void setConsoleEnabled(bool enabled);

  // Listeners are called for every line after the console and file sinks; the returned id
  // removes the listener again.
  static int addListener(Listener listener);
  static void removeListener(int id);
};

// Captures every log line while it lives; for tests and tools.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& lines() const { return m_lines; }
  bool contains(std::string_view line) const;
  int count(std::string_view line) const;
  void clear() { m_lines.clear(); }

 private:
  int m_listenerId = 0;
  std::vector<std::string> m_lines;
};

}  // namespace engine
