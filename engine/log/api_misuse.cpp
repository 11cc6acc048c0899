// Programmer errors at API edges; see api_misuse.h.
#include "engine/log/api_misuse.h"

#include <cstdlib>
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

}  // namespace

bool apiMisuseStops() {
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}

void apiMisuse(const std::string& message) {
  Log::error(message);
  // An empty std::function tests false, which leaves the choice to the build's default below.
  if (const ApiMisuseHandler& handler = installed()) {
    handler(message);
    return;
  }
  if (apiMisuseStops()) std::abort();
}

ApiMisuseScope::ApiMisuseScope(ApiMisuseHandler handler) : m_previous(std::move(installed())) {
  installed() = std::move(handler);
}

ApiMisuseScope::~ApiMisuseScope() { installed() = std::move(m_previous); }

}  // namespace engine
