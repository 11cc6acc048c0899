// The engine log: one process-wide stream of plain lines.
//
// Every message is written exactly as the caller states it, one message per line, nothing
// added. Sinks: the console (on by default; error lines are marked "error: " there and only
// there), a file (`--log FILE`), and any number of listeners (tests capture lines with them).
// Main thread only, like everything the game does; the server library logs from its own
// thread through the same calls, so writes are serialised by a mutex.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

class Log {
 public:
  using Listener = std::function<void(LogLevel, std::string_view)>;

  static void info(std::string_view message);
  static void error(std::string_view message);
  static void write(LogLevel level, std::string_view message);

  // Opens FILE for the log (truncating it). Returns false, with the reason in `error`, when
  // the file cannot be opened.
  static bool openFile(const std::string& path, std::string& error);
  static void closeFile();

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
