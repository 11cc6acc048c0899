// Programmer errors at the engine's API edges: calls no correct program makes, such as using a
// handle after its object was destroyed, stepping the physics world from inside its own event
// dispatch, or dereferencing an empty engine::Ref. The engine reports each through apiMisuse,
// with a message that says what was wrong and how to fix the call.
//
// The message goes to the log as an error line. Then, in debug and sanitizer builds (NDEBUG
// unset), the program stops (std::abort) so the mistake shows where it was made; in release
// builds the call goes on as the documented no-op, and the same message again (a misuse made
// every frame) is not logged again. Tests that make such a call on purpose install their own
// handler, which replaces the stop and hears every report.
#pragma once

#include <functional>
#include <string>

namespace engine {

using ApiMisuseHandler = std::function<void(const std::string& message)>;

// Logs `message` as an error, then runs the installed handler, or the build's default (stop in
// debug and sanitizer builds, go on in release, logging each message once).
void apiMisuse(const std::string& message);

// True when the build's default stops the program.
bool apiMisuseStops();

// Installs `handler` in place of the build's default while it lives; the one before comes back
// when it goes. Main thread only.
class ApiMisuseScope {
 public:
  explicit ApiMisuseScope(ApiMisuseHandler handler);
  ~ApiMisuseScope();
  ApiMisuseScope(const ApiMisuseScope&) = delete;
  ApiMisuseScope& operator=(const ApiMisuseScope&) = delete;

 private:
  ApiMisuseHandler m_previous;
};

}  // namespace engine
