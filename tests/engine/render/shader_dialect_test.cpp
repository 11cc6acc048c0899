// The shaders stay inside GLSL ES 3.00: every program compiles and links as "#version 300 es"
// in an OpenGL ES 3 context (Mesa's, through SDL's offscreen driver), as well as on desktop GL.
#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/render/gl_objects.h"
#include "engine/render/sanitizer_support.h"
#include "engine/render/shaders.h"

namespace engine::detail {
namespace {

// Builds every listed shader program in a small GL context of the matching kind, once per dialect,
// then checks that the ES dialect refuses a desktop-only literal. The context is current from
// construction until it goes out of scope, so each test creates it first and checks ok() before
// any GL call.
class GlContext {
 public:
  explicit GlContext(bool es) {
    keepGlDriversLoaded();
    // SDL picks its video driver during initialisation, so the hint has to come first.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    m_video = true;
    // GL attributes are global to SDL and are read when the window and context are created; the
    // reset stops an earlier test's settings from carrying over.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    m_window = SDL_CreateWindow("shaders", 0, 0, 16, 16, SDL_WINDOW_OPENGL);
    if (m_window != nullptr) m_context = SDL_GL_CreateContext(m_window);
  }
  // Releases in reverse order of creation, and only what the constructor reached, since it can
  // stop at any step.
  ~GlContext() {
    if (m_context != nullptr) SDL_GL_DeleteContext(m_context);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;
  bool ok() const { return m_context != nullptr; }

 private:
  bool m_video = false;
  SDL_Window* m_window = nullptr;
  SDL_GLContext m_context = nullptr;
};

// Failures are non-fatal, so one run reports every program that does not build.
void buildAll(shaders::Dialect dialect) {
  for (const shaders::ProgramSource& source : shaders::allPrograms()) {
    ShaderProgram program;
    std::string error;
    EXPECT_TRUE(program.build(source.name, shaders::versioned(source.vertex, dialect, source.defines),
                              shaders::versioned(source.fragment, dialect, source.defines), error))
        << source.name << " " << source.defines << error;
  }
}

TEST(ShaderDialects, EveryProgramBuildsAsGlslEs300) {
  GlContext context(true);
  ASSERT_TRUE(context.ok()) << SDL_GetError();
  ASSERT_FALSE(epoxy_is_desktop_gl());
  // epoxy encodes the version as ten times the major plus the minor, so 30 means 3.0.
  ASSERT_GE(epoxy_gl_version(), 30);
  buildAll(shaders::Dialect::Es);
}

TEST(ShaderDialects, EveryProgramBuildsAsDesktop330Core) {
  GlContext context(false);
  ASSERT_TRUE(context.ok()) << SDL_GetError();
  ASSERT_TRUE(epoxy_is_desktop_gl());
  buildAll(shaders::Dialect::Desktop);
}

TEST(ShaderDialects, EsCompilerRejectsDesktopOnlyFeatures) {
  // The check above means something only if the ES compiler refuses what ES lacks.
  GlContext context(true);
  ASSERT_TRUE(context.ok()) << SDL_GetError();
  // Declared after the context, so it is destroyed while the context still exists.
  ShaderProgram program;
  std::string error;
  const char* vertex = "void main() { gl_Position = vec4(0.0); }";
  const char* fragment = "out vec4 o; void main() { o = vec4(float(1.0lf)); }";  // doubles
  EXPECT_FALSE(program.build("desktop-only", shaders::versioned(vertex, shaders::Dialect::Es),
                             shaders::versioned(fragment, shaders::Dialect::Es), error));
}

}  // namespace
}  // namespace engine::detail
