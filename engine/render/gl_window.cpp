// SDL window and GL context creation; see gl_window.h.
#include "engine/render/gl_window.h"

#include <algorithm>

#include <SDL2/SDL.h>
#include "engine/render/gl_api.h"

#include "engine/log/log.h"

#include "engine/render/sanitizer_support.h"

#if defined(__SANITIZE_ADDRESS__)
// Opens an SDL window with an OpenGL context, for display or for offscreen drawing, and shuts both
// down again. GlWindow::create runs a local open step that starts the video subsystem, sets the
// context attributes, and makes the window and then the context. A failed step undoes itself, so
// offscreen mode can try a second driver on the same object. The destructor releases what was
// acquired, and the other methods act on the open window. Builds with AddressSanitizer also
// suppress leak reports from graphics drivers and keep those libraries loaded.
#define PUTT_RENDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a preprocessor
// without it could not parse the call, even behind defined().
#define PUTT_RENDER_ASAN 1
#endif
#endif

#ifdef PUTT_RENDER_ASAN
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions();
// LeakSanitizer's runtime finds this hook by its C name. Each line is a pattern matched against
// the names in a leak's stack, including the library's.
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
#endif

namespace engine::detail {

void keepGlDriversLoaded() {
#ifdef PUTT_RENDER_ASAN
  // The static initialiser runs the loop once, however often the function is called.
  static const bool loaded = [] {
    for (const char* library :
         {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "libLLVM-15.so.1"}) {
      // RTLD_NODELETE keeps the library mapped after its users close it, so a leak report at exit
      // can still name the module and match the suppressions. A library that is not installed is
      // simply passed over.
      dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
    return true;
  }();
  (void)loaded;
#endif
}

namespace {

// Takes one reference on SDL's video subsystem, to be paired with one SDL_QuitSubSystem. If video
// already runs, a named driver must match the current one, while null accepts whichever is
// running.
bool initVideo(const char* driver, std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    const char* current = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && (current == nullptr || SDL_strcmp(current, driver) != 0)) {
      error = std::string("video already running on driver ") + (current ? current : "(none)");
      return false;
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;  // one more reference
  }
  if (driver != nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  } else {
    // Replaces the hint an earlier call may have left, such as "offscreen" from a failed first
    // attempt.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

// A window's own framebuffer has a depth buffer: at full scale the scene is drawn straight into
// it. Offscreen frames always go through the device's targets. The browser's context is
// WebGL 2, which SDL asks for as OpenGL ES 3.0.
void requestCoreContext(bool withDepth) {
  // These attributes are global to SDL and take effect when a window and context are created, so
  // they are reset and set before each attempt.
  SDL_GL_ResetAttributes();
#ifdef __EMSCRIPTEN__
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, withDepth ? 24 : 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

std::unique_ptr<GlWindow> GlWindow::create(const DeviceConfig& config, std::string& error) {
  keepGlDriversLoaded();
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<GlWindow> w(new GlWindow());
  const bool offscreen = config.mode == DisplayMode::Offscreen;
  const int width = std::max(config.width, 1);
  const int height = std::max(config.height, 1);

  // On success the window, context and video reference are all held; on failure all are given back
  // and `why` says what went wrong.
  auto open = [&](const char* driver, Uint32 extraFlags, std::string& why) -> bool {
    if (!initVideo(driver, why)) return false;
    w->m_ownsVideo = true;
    requestCoreContext(!offscreen);
    Uint32 flags = SDL_WINDOW_OPENGL | extraFlags;
    w->m_window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   width, height, flags);
    if (w->m_window == nullptr) {
      why = std::string("cannot create window: ") + SDL_GetError();
    } else {
      w->m_context = SDL_GL_CreateContext(w->m_window);
      if (w->m_context == nullptr) why = std::string("cannot create OpenGL 3.3 core context: ") + SDL_GetError();
    }
#ifndef __EMSCRIPTEN__
    // epoxy gives the version as ten times the major plus the minor, so 3.3 is 33 and 4.6 is 46.
    // It asks the current context, which SDL_GL_CreateContext has just set.
    if (w->m_context != nullptr && epoxy_gl_version() < 33) {
      why = "OpenGL 3.3 is not available (got " + std::to_string(epoxy_gl_version()) + ")";
      SDL_GL_DeleteContext(w->m_context);
      w->m_context = nullptr;
    }
#endif
    // Shared exit for a missing window, a missing context and a version that is too old.
    if (w->m_context == nullptr) {
      if (w->m_window != nullptr) SDL_DestroyWindow(w->m_window);
      w->m_window = nullptr;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      w->m_ownsVideo = false;
      return false;
    }
    return true;
  };

  if (offscreen) {
    std::string why;
    if (open("offscreen", 0, why)) {
      w->m_offscreen = true;
    } else {
      Log::info("offscreen video driver unavailable (" + why + "), using a hidden window");
      if (!open(nullptr, SDL_WINDOW_HIDDEN, why)) {
        error = why;
        return nullptr;
      }
      w->m_offscreen = true;
    }
    // Set directly, because setVsync returns early for offscreen windows.
    SDL_GL_SetSwapInterval(0);
  } else {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    std::string why;
    if (!open(nullptr, flags, why)) {
      error = why;
      return nullptr;
    }
    w->setVsync(config.vsync);
  }
  return w;
}

// The context goes before its window, and the video reference last. The null checks let a failed
// create destroy its half-built object.
GlWindow::~GlWindow() {
  if (m_context != nullptr) SDL_GL_DeleteContext(m_context);
  if (m_window != nullptr) SDL_DestroyWindow(m_window);
  if (m_ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Size in pixels, which can exceed windowSize on a high-DPI display: 800 by 600 at scale 2 is 1600
// by 1200. At least 1 each way, so callers can divide by it.
glm::ivec2 GlWindow::drawableSize() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(m_window, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

glm::ivec2 GlWindow::windowSize() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(m_window, &w, &h);
  return {std::max(w, 1), std::max(h, 1)};
}

void GlWindow::setSize(int width, int height) { SDL_SetWindowSize(m_window, std::max(width, 1), std::max(height, 1)); }

void GlWindow::setFullscreen(bool fullscreen) {
  if (m_offscreen) return;
  SDL_SetWindowFullscreen(m_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// SDL's desktop fullscreen flag includes the SDL_WINDOW_FULLSCREEN bit, so this test recognises
// the mode that setFullscreen sets.
bool GlWindow::fullscreen() const { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) != 0; }

void GlWindow::setVsync(bool vsync) {
#ifdef __EMSCRIPTEN__
  (void)vsync;  // the browser paces every frame to the display: the main loop runs on its frames
#else
  if (m_offscreen) return;
  // A refusal is logged only when turning vsync on, and the window carries on without it.
  if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0 && vsync) {
    Log::info(std::string("vsync is not available: ") + SDL_GetError());
  }
#endif
}

void GlWindow::setTitle(const std::string& title) { SDL_SetWindowTitle(m_window, title.c_str()); }

void GlWindow::present() { SDL_GL_SwapWindow(m_window); }

}  // namespace engine::detail
