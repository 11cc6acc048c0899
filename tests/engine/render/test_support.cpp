// Leak-checker support for tests that render offscreen. Mesa's EGL and software GL driver
// keep a few allocations for the life of the process and are unloaded at exit, after which
// the leak checker cannot even name them. Loading them here with RTLD_NODELETE keeps them
// mapped so the suppressions below can match them by library; our own code is still checked.
#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepGlDriversLoaded {
  KeepGlDriversLoaded() {
    for (const char* library : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "libgallium_dri.so",
                                "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"}) {
      dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
  }
};
const KeepGlDriversLoaded KEEP_GL_DRIVERS_LOADED;

}  // namespace

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libLLVM\n"
         "leak:swrast_dri\n"
         "leak:libgallium\n"
         "leak:libGLX_mesa\n"
         "leak:libEGL_mesa\n"
         "leak:libglapi\n"
         "leak:libGLdispatch\n"
         "leak:libEGL.so\n"
         "leak:libGL.so\n";
}
