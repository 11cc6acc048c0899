// Programmer errors at API edges; see api_misuse.h.
#include "engine/log/api_misuse.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

#include "engine/log/log.h"

namespace engine {
namespace {

// Reports a misuse to the log, then to the one handler kept in this static, which scopes swap in
// and out and so must end in reverse order.
ApiMisuseHandler& installed() {
  static ApiMisuseHandler handler;
  return handler;
}

// Whether `message` is new to this process's log (a misuse repeated each frame is logged once).
bool firstTime(const std::string& message) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  return logged.insert(message).second;
}

}  // namespace

bool apiMisuseStops() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

void apiMisuse(const std::string& message) {
  if (const ApiMisuseHandler& handler = installed()) {
    Log::error(message);
    handler(message);
    return;
  }
  if (apiMisuseStops()) {
    Log::error(message);
    std::abort();
  }
  if (firstTime(message)) Log::error(message);
}

ApiMisuseScope::ApiMisuseScope(ApiMisuseHandler handler) : m_previous(std::move(installed())) {
  installed() = std::move(handler);
}

ApiMisuseScope::~ApiMisuseScope() { installed() = std::move(m_previous); }

}  // namespace engine
