// The engine log's sinks; see log.h.
#include "engine/log/log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten/console.h>
#endif

namespace engine {
namespace {

// Sends each message to the console, then to the log file if one is open, then to the listeners.
// All of it shares one LogState, whose mutex is held for the console and file work and while
// settings change, but released before listeners run. LogCapture is built on the listener list: it
// registers itself when constructed and collects lines until it is destroyed.
struct LogState {
  std::mutex mutex;
  bool console = true;
  std::ofstream file;
  LogFileOptions fileOptions;
  int nextListenerId = 1;
  std::map<int, Log::Listener> listeners;
};

// Built on the first call, so code that logs during static initialisation still finds a working
// state.
LogState& state() {
  static LogState instance;
  return instance;
}

}  // namespace

void Log::info(std::string_view message) { write(LogLevel::Info, message); }
void Log::error(std::string_view message) { write(LogLevel::Error, message); }

void Log::write(LogLevel level, std::string_view message) {
  LogState& s = state();
  std::map<int, Listener> listeners;
  {
    std::lock_guard lock(s.mutex);
    if (s.console) {
#ifdef __EMSCRIPTEN__
      // The browser's console: one entry a message, as written, errors as the console's errors.
      const std::string line(message);
      if (level == LogLevel::Error) emscripten_console_error(line.c_str());
      else emscripten_console_log(line.c_str());
#else
      std::FILE* out = level == LogLevel::Error ? stderr : stdout;
      // The length is passed because a string_view need not end in a NUL.
      std::fprintf(out, "%s%.*s\n", level == LogLevel::Error ? "error: " : "",
                   static_cast<int>(message.size()), message.data());
      // Flushed at once so the line is out even if the program aborts next, as apiMisuse may do.
      std::fflush(out);
#endif
    }
    if (s.file.is_open()) {
      if (s.fileOptions.timestamps) {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        s.file << timestamp(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) << ' ';
      }
      s.file << message << '\n';
      s.file.flush();
    }
    // The copy is ordered by id, so listeners run in the order they were added; one removed during
    // this message still hears it.
    listeners = s.listeners;
  }
  // Called outside the lock so that a listener may log or remove itself.
  for (auto& [id, listener] : listeners) listener(level, message);
}

bool Log::openFile(const std::string& path, std::string& error, LogFileOptions options) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.file.close();
  // Closing a stream with no open file sets its fail bit, so the state is cleared before reuse.
  s.file.clear();
  s.file.open(path, std::ios::out | (options.append ? std::ios::app : std::ios::trunc));
  if (!s.file.is_open()) {
    error = "cannot open log file '" + path + "' for writing";
    return false;
  }
  s.fileOptions = options;
  return true;
}

std::string Log::timestamp(long long unixMillis) {
  // Rounds down before 1970 too, keeping millis in 0 to 999: -1 gives second -1 and 999 ms, that
  // is 23:59:59.999.
  const auto seconds = static_cast<std::time_t>(unixMillis >= 0 ? unixMillis / 1000 : (unixMillis - 999) / 1000);
  const auto millis = static_cast<int>(unixMillis - static_cast<long long>(seconds) * 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  std::snprintf(text + n, sizeof text - n, ".%03dZ", millis);
  return text;
}

void Log::closeFile() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.file.close();
}

void Log::setConsoleEnabled(bool enabled) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.console = enabled;
}

int Log::addListener(Listener listener) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  const int id = s.nextListenerId++;
  s.listeners.emplace(id, std::move(listener));
  return id;
}

void Log::removeListener(int id) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.listeners.erase(id);
}

LogCapture::LogCapture() {
  m_listenerId = Log::addListener(
      [this](LogLevel, std::string_view line) { m_lines.emplace_back(line); });
}

// Runs before m_lines is destroyed, which the listener writes to through its captured pointer.
LogCapture::~LogCapture() { Log::removeListener(m_listenerId); }

bool LogCapture::contains(std::string_view line) const { return count(line) > 0; }

// Compares whole lines: "ready" does not match "ready now".
int LogCapture::count(std::string_view line) const {
  return static_cast<int>(std::count(m_lines.begin(), m_lines.end(), line));
}

}  // namespace engine
