// The rendering layer: the game's window and GL context, and the frame API everything that
// draws goes through. Scene-independent: the camera, lights and mesh-renderer components of
// the engine's scene layer feed it each frame; tests and tools drive it directly.
//
// Sections: [display modes and device config] [camera] [lights and sky] [materials and draw
// items] [post-processing] [quality levels] [GraphicsDevice].
//
// World conventions: +Y is up and objects face +Z (a rotation applied to (0, 0, 1) gives the
// direction something looks). The camera shows +X on the right of the screen when it looks
// along +Z with +Y up, the way the game's aiming and turning code expects. Meshes wind
// counter-clockwise about their outward normals (mesh.h); the device accounts for the mirror.
//
// One frame, on the main thread:
//   device.beginFrame(settings);          // clears the frame's lists, starts the GUI frame
//   device.setCamera(camera); device.setLighting(lighting);
//   device.submit(item) ...;              // opaque items are batched and instanced by mesh
//   device.submitShadow(blob); device.submitTrail(trail); device.addPostEffect(effect);
//   ... GUI pass: Dear ImGui calls, device.gui() helpers ...
//   device.endFrame();                     // draws everything, then the GUI, then presents
//
// Headless mode creates no window and no GL context: every call above still works and does
// no drawing (the GUI still runs its frame so widget logic can be tested), captures fail.
//
// Shaders are written as `#version 330 core` but use only what GLSL ES 3.00 has (no geometry
// stages, no texture gathers, no double precision, explicit precision-safe arithmetic), so the
// same sources port to phones with only the version line changed (to "#version 300 es" plus
// "precision highp float;").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/handle.h"
#include "engine/math/rotation.h"
#include "engine/render/image.h"
#include "engine/render/mesh.h"

namespace engine {

class Gui;

// [display modes and device config] ------------------------------------------------------

enum class DisplayMode {
  Windowed,   // a visible, resizable window; vsync on by default
  Offscreen,  // real rendering with no visible window: SDL's "offscreen" video driver (EGL on
              // Mesa); where that driver is missing, a hidden window on the default driver
  Headless,   // nothing created, nothing drawn
};

struct DeviceConfig {
  std::string title = "Putt";
  int width = 1280;   // window size in screen points (pixels in offscreen and headless modes)
  int height = 720;
  DisplayMode mode = DisplayMode::Windowed;
  bool fullscreen = false;
  bool vsync = true;  // windowed only; offscreen never waits for a display
  int qualityLevel = 1;  // index into qualityLevels(); see [quality levels]
};

// [camera] -------------------------------------------------------------------------------

// lookRotation (engine/math/rotation.h) gives the rotation whose forward is a direction.

struct CameraView {
  glm::vec3 position{0.0f, 1.0f, -5.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // identity looks along +Z
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearPlane = 0.05f;
  float farPlane = 500.0f;

  // A camera at `eye` looking at `target`.
  static CameraView lookAt(glm::vec3 eye, glm::vec3 target, glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));

  glm::vec3 forward() const { return rotation * glm::vec3(0.0f, 0.0f, 1.0f); }
  glm::mat4 viewMatrix() const;                   // world to eye space (GL: looks down -Z)
  glm::mat4 projectionMatrix(float aspect) const; // aspect = width / height
  // The point's position on a screen of `screenSize` pixels, origin top left; z is the
  // distance in front of the camera (negative: behind it).
  glm::vec3 worldToScreen(glm::vec3 world, glm::vec2 screenSize) const;
};

// [lights and sky] -----------------------------------------------------------------------

struct DirectionalLight {
  glm::vec3 direction{-0.35f, -0.8f, 0.45f};  // the way the light travels; normalised on use
  glm::vec3 color{1.0f, 0.97f, 0.9f};
  float intensity = 1.0f;                     // the round-end view dims or brightens this
  bool enabled = true;
};

// Lit surface colour: albedo * (ambient * (1 + 0.15 n.y) + light.color * light.intensity *
// diffuse) + specular, where n is the surface normal (ambient comes a little more from the sky
// than from the ground; vertical faces get exactly `ambient`), diffuse is max(dot(n,
// -direction), 0) softened by a small wrap term (1 when the light hits the surface head-on, 0
// from behind) and specular is a Blinn-Phong highlight scaled by the material's `specular`
// (0 by default; drawn from quality level 1 on). Distance fog, when the frame asks for it,
// fades surfaces toward the sky's horizon colour (or the clear colour without a sky).
struct Lighting {
  DirectionalLight sun;
  glm::vec3 ambient{0.42f, 0.45f, 0.52f};
};

struct SkyStyle {
  glm::vec3 zenith{0.30f, 0.55f, 0.92f};
  glm::vec3 horizon{0.78f, 0.88f, 0.97f};
  glm::vec3 ground{0.46f, 0.58f, 0.42f};  // below the horizon: distant grass
  float sunGlow = 0.35f;                  // brightness of the halo around the sun's direction
};

struct FrameSettings {
  glm::vec4 clearColor{0.78f, 0.88f, 0.97f, 1.0f};  // what shows where nothing is drawn
  bool drawSky = true;                              // a gradient sky instead of clearColor
  SkyStyle sky;
  float fogStart = 0.0f;  // fog by depth along the view from here (world units) ...
  float fogEnd = 0.0f;    // ... to fully fogged here; no fog when fogEnd <= fogStart
};

// [materials and draw items] -------------------------------------------------------------

// Handles name GPU resources owned by the device, with the engine's rules for handles
// (engine/core/handle.h): an unset handle draws nothing, and the handle of a destroyed mesh or
// texture is a programmer error, then draws nothing.
using MeshHandle = Handle<struct MeshTag>;
using TextureHandle = Handle<struct TextureTag>;

struct TextureOptions {
  bool repeat = true;   // wrap (tiling) rather than clamp at the edges
  bool smooth = true;   // linear filtering with mipmaps rather than nearest
};

struct Material {
  glm::vec4 color{1.0f};  // multiplies the texture; alpha is used when `transparent`
  TextureHandle texture;  // none: plain colour
  bool lit = true;        // false: shows `color` (times texture) as it is
  bool transparent = false;  // blended, drawn after the opaque scene, back to front (water)
  float specular = 0.0f;     // strength of the highlight, 0..1
  float shininess = 32.0f;
};

struct DrawItem {
  MeshHandle mesh;
  Material material;
  glm::mat4 world{1.0f};
};

// A soft dark disc laid on a surface under an object (the ball's shadow).
struct BlobShadow {
  glm::vec3 position{0.0f};           // on the surface
  glm::vec3 normal{0.0f, 1.0f, 0.0f}; // of the surface
  float radius = 0.1f;
  float opacity = 0.45f;
};

// A ribbon through `points` that turns its face to the camera. The first point is the head
// (where the object is); width and colour go from the start values at the head to the end
// values at the tail.
struct Trail {
  std::vector<glm::vec3> points;
  float startWidth = 0.08f;
  float endWidth = 0.0f;
  glm::vec4 startColor{1.0f, 1.0f, 1.0f, 0.9f};
  glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};
};

// [post-processing] ----------------------------------------------------------------------

// One post-processing pass of the camera, named by its shader, with float and colour
// parameters set by name. Passes run in the order they are added to a frame; a disabled pass
// is skipped. A shader the device does not know is skipped with one error line in the log.
//
// "Hidden/Grayscale Effect": the grey view. "m_amount" (default 1): 0 leaves the image, 1
//   makes it fully grey (luminance-weighted).
// "Hidden/Ring Effect": a bright ring that ripples the image around a screen point.
//   "m_startRing" (default 0): ring radius as a fraction of the screen height;
//   "m_width" (0.05): ring width, same unit; "m_ringBorder" (0.2): how soft the ring's edges
//   are, as a fraction of its width (0 hard, 1 fully soft); colour "m_colorBonus" (0, 0.1, 0, 0):
//   tint added inside the ring; colour "m_center" (0.5, 0.5): the ring's centre in screen
//   fractions from the top left (x, y).
class PostEffect {
 public:
  static constexpr std::string_view GRAYSCALE_SHADER = "Hidden/Grayscale Effect";
  static constexpr std::string_view RING_SHADER = "Hidden/Ring Effect";

  explicit PostEffect(std::string_view shader) : m_shader(shader) {}

  const std::string& shader() const { return m_shader; }
  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled) { m_enabled = enabled; }

  void setFloat(const std::string& name, float value) { m_floats[name] = value; }
  void setColor(const std::string& name, glm::vec4 value) { m_colors[name] = value; }
  // The value set by name, or `fallback` when none was set.
  float getFloat(const std::string& name, float fallback = 0.0f) const;
  glm::vec4 getColor(const std::string& name, glm::vec4 fallback = glm::vec4(0.0f)) const;
  const std::map<std::string, float>& floats() const { return m_floats; }
  const std::map<std::string, glm::vec4>& colors() const { return m_colors; }

 private:
  std::string m_shader;
  bool m_enabled = true;
  std::map<std::string, float> m_floats;
  std::map<std::string, glm::vec4> m_colors;
};

// [quality levels] -----------------------------------------------------------------------

struct QualityLevel {
  std::string name;
  float renderScale = 1.0f;  // the 3D scene's resolution relative to the window's
  int msaaSamples = 0;       // 0: no multisampling
  bool specular = true;      // material highlights
  int shadowMapSize = 0;     // texels across the sun's shadow map on the lawn; 0: none
  // Lit textured surfaces (the lawns) sample their texture; without, they take its average
  // colour and keep the mowing stripes worked out per pixel, the costliest fetch saved.
  bool litTextures = true;
};

// The levels, lowest first: "Low" (half resolution, no highlights, plain lawns), "Medium"
// (full scale, plain lawns), "High" (full scale, 4x multisampling, the sun's shadows and
// textured lawns). Shadows cost a third of the frame on a software renderer, so only the top
// level draws them.
const std::vector<QualityLevel>& qualityLevels();

// [GraphicsDevice] -----------------------------------------------------------------------

struct FrameStats {
  int drawCalls = 0;   // GL draw calls of the 3D scene (batches), not counting the GUI
  int instances = 0;   // draw items drawn
  int triangles = 0;
};

class GraphicsDevice {
 public:
  // Opens the window (or the offscreen surface, or nothing when headless) with an OpenGL 3.3
  // core context. Returns null with the reason in `error` when that fails.
  static std::unique_ptr<GraphicsDevice> create(const DeviceConfig& config, std::string& error);
  ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  DisplayMode mode() const;
  bool headless() const { return mode() == DisplayMode::Headless; }
  // Size of the frame in pixels (on a high-DPI display larger than the window's point size).
  glm::ivec2 size() const;
  // Pixels per window point (1 except on high-DPI displays); pointer positions that SDL gives
  // in points are multiplied by it to land in frame pixels.
  float pixelsPerPoint() const;
  // Resizes the window (offscreen and headless: the frame). Sizes below 1 become 1.
  void setSize(int width, int height);
  void setFullscreen(bool fullscreen);
  bool fullscreen() const;
  void setVsync(bool vsync);
  void setTitle(const std::string& title);

  // Resources. Creation works in headless mode too (nothing is uploaded) so that the same
  // code runs; destroying an unset handle does nothing. A mesh whose indices are not whole
  // triangles or point past its vertices is rejected: an error line and an invalid handle.
  MeshHandle createMesh(const MeshData& mesh);
  void destroyMesh(MeshHandle mesh);
  TextureHandle createTexture(const Image& image, const TextureOptions& options = {});
  // Loads a PNG (or any format stb_image reads). Invalid handle and `error` set on failure.
  TextureHandle loadTexture(const std::string& path, std::string& error, const TextureOptions& options = {});
  void destroyTexture(TextureHandle texture);
  glm::ivec2 textureSize(TextureHandle texture) const;  // (0, 0) for an unset or stale handle
  // Whether a handle names a live mesh or texture of this device (no report when not).
  bool isValid(MeshHandle mesh) const;
  bool isValid(TextureHandle texture) const;

  // The frame (see the top of this file).
  void beginFrame(const FrameSettings& settings = {});
  void setCamera(const CameraView& camera);
  void setLighting(const Lighting& lighting);
  void submit(const DrawItem& item);
  void submitShadow(const BlobShadow& shadow);
  void submitTrail(const Trail& trail);
  void addPostEffect(const PostEffect& effect);
  void endFrame();
  bool inFrame() const;
  const FrameStats& lastFrameStats() const;

  // Quality levels, changeable at any time; they take effect at the next frame. Out-of-range
  // indices are clamped to the lowest or highest level.
  int qualityLevel() const;
  void setQualityLevel(int index);
  const std::string& qualityName() const;

  // A window draws its frames straight into its back buffer, which is gone once presented;
  // call this before endFrame when the frame will be read (a screenshot), and it goes through
  // a frame target that outlives the present. Offscreen frames can always be read.
  void keepNextFrame();

  // The last finished frame, exactly as presented (3D scene, post-processing and GUI).
  // Headless, or a window's frame that was not kept: an empty image.
  Image readFrame() const;
  // One pixel of the last finished frame, origin top left; (0, 0, 0, 0) outside or headless.
  glm::u8vec4 readPixel(int x, int y) const;
  // Writes the last finished frame to a PNG file. False with the reason in `error` when there
  // is no frame (headless, or before the first frame) or the file cannot be written.
  bool captureScreenshot(const std::string& path, std::string& error) const;

  // The immediate-mode GUI (Dear ImGui) that runs inside every frame.
  Gui& gui();

  struct Impl;

 private:
  explicit GraphicsDevice(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
