// Leak checking next to the system GL stack (internal; does something only in builds with
// AddressSanitizer). Mesa's EGL and software GL driver keep a few allocations for the life of
// the process and are unloaded at exit, after which the leak checker cannot even name them.
// keepGlDriversLoaded keeps them loaded (RTLD_NODELETE) so that the leak-checker suppressions
// defined beside it (gl_window.cpp) match them by library: every binary that renders (tests,
// the game) stays leak-checked for its own code. The device calls it before opening a context;
// code that makes its own GL contexts calls it first.
#pragma once

namespace engine::detail {

void keepGlDriversLoaded();

}  // namespace engine::detail
