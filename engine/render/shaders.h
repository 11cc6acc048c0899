// GLSL sources of the rendering layer (internal). Each is written against the GLSL ES 3.00
// subset; `versioned` puts the desktop version line (#version 330 core) in front, and a port
// to GLES 3.0 swaps it for "#version 300 es" plus default precision statements.
#pragma once

#include <string>
#include <vector>

namespace engine::detail::shaders {

enum class Dialect {
  Desktop,  // #version 330 core: what the device compiles
  Es,       // #version 300 es with default precisions: what a phone or browser build compiles
};

// The dialect of the context this build draws with: WebGL 2 in the browser, else desktop GL.
#ifdef __EMSCRIPTEN__
inline constexpr Dialect DEVICE_DIALECT = Dialect::Es;
#else
inline constexpr Dialect DEVICE_DIALECT = Dialect::Desktop;
#endif

// The version line (and precisions on ES), then `defines`, then the body.
std::string versioned(const char* body, Dialect dialect = DEVICE_DIALECT, const std::string& defines = {});

// What a surface program variant computes per pixel; a bit set of these picks the variant.
struct SurfaceFeatures {
  static constexpr unsigned TEXTURED = 1;  // the material's texture times its colour
  static constexpr unsigned STRIPES = 2;   // mowing stripes on lit level faces (lawns)
  static constexpr unsigned SPECULAR = 4;  // Blinn-Phong highlights
  static constexpr unsigned SHADOWED = 8;  // the sun's shadow map darkens what it hides
  static constexpr unsigned COUNT = 16;
};
std::string surfaceDefines(unsigned features);

struct ProgramSource {
  const char* name;
  const char* vertex;
  const char* fragment;
  std::string defines;  // put after the version line of both stages
};
// Every program the layer builds, for tools and tests that check the sources.
const std::vector<ProgramSource>& allPrograms();

// Lit/unlit instanced surfaces, one program per SurfaceFeatures set. Vertex inputs: 0 position, 1 normal, 2 uv; per instance:
// 3-6 model matrix columns, 7-9 normal matrix columns, 10 colour, 11 params (lit, specular,
// shininess, unused).
extern const char* const SURFACE_VERTEX;
extern const char* const SURFACE_FRAGMENT;
// The gradient sky, drawn at the far plane behind the opaque scene.
extern const char* const SKY_VERTEX;
extern const char* const SKY_FRAGMENT;
// Depth from the sun into the shadow map (same vertex inputs as the surfaces).
extern const char* const SHADOW_VERTEX;
extern const char* const SHADOW_FRAGMENT;
// Trails: position and colour per vertex.
extern const char* const TRAIL_VERTEX;
extern const char* const TRAIL_FRAGMENT;
// The GUI: vertex inputs 0 position (frame pixels), 1 uv, 2 colour (normalised bytes).
extern const char* const GUI_VERTEX;
extern const char* const GUI_FRAGMENT;
extern const char* const GUI_SOLID_FRAGMENT;  // the same without the texture: plain shapes
// Full-screen passes: a triangle covering the screen with uv 0..1; u_source is the image.
extern const char* const FULLSCREEN_VERTEX;
extern const char* const GRAYSCALE_FRAGMENT;
extern const char* const RING_FRAGMENT;

}  // namespace engine::detail::shaders
