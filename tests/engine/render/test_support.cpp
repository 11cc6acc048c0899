// Leak-checker suppressions for the system GL stack: Mesa's llvmpipe driver and the GL
// dispatch libraries keep per-process allocations that they never free. Our own code is
// still checked.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libLLVM\n"
         "leak:swrast_dri\n"
         "leak:libgallium\n"
         "leak:libGLX_mesa\n"
         "leak:libEGL_mesa\n"
         "leak:libglapi\n"
         "leak:libGLdispatch\n"
         "leak:libdbus\n"
         "leak:libX11\n";
}
