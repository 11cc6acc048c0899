// The state behind GraphicsDevice (internal): window, GPU resources, the frame being built,
// render targets and the passes that draw it. Split by pass over several files:
// graphics_device.cpp (lifecycle, resources, frame orchestration, capture), scene_pass.cpp
// (surfaces, sky, shadows, trails), post_pass.cpp (post-processing), gui.cpp (Dear ImGui).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/render/gl_api.h"

#include "engine/core/slot_pool.h"
#include "engine/render/gl_objects.h"
#include "engine/render/gl_window.h"
#include "engine/render/glyph_atlas.h"
#include "engine/render/gui.h"
#include "engine/render/gui_renderer.h"
#include "engine/render/render.h"
#include "engine/render/shaders.h"

struct ImGuiContext;

namespace engine {

namespace detail {

struct GpuMesh {
  GLuint vao = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  GLsizei indexCount = 0;
  // The instance of the shared instance buffer the VAO's instance attributes point at: a draw
  // that starts there again (the same batches frame after frame) sets no attribute.
  std::size_t instancesFrom = 0;
};

struct GpuTexture {
  GLuint name = 0;
  glm::ivec2 size{0};
  glm::vec4 mean{1.0f};  // the average texel (0..1), what the texture looks like from far off
};

// Per-instance attributes of the surface shader (locations 3 to 11).
struct Instance {
  glm::mat4 model;
  glm::vec3 normal0, normal1, normal2;
  glm::vec4 color;
  glm::vec4 params;  // lit, specular, shininess, unused
};

struct TrailVertex {
  glm::vec3 position;
  glm::vec4 color;
};

// Surfaces, sky, blob shadows and trails of one frame.
class ScenePass {
 public:
  bool init(std::string& error);
  void release();
  // Draws into the bound target: opaque surfaces batched by mesh and texture, the sky,
  // shadows, transparent surfaces back to front, trails.
  void draw(GraphicsDevice::Impl& device, glm::ivec2 size, FrameStats& stats);
  void setupMeshVao(GpuMesh& mesh);  // binds the shared instance buffer's attributes

 private:
  // What every step of a frame's scene reads: the camera's and the sun's view of it.
  struct FrameView {
    float aspect = 1.0f;
    glm::mat4 viewProj{1.0f};
    glm::vec3 toLight{0.0f, 1.0f, 0.0f};
    glm::vec3 lightColour{0.0f};
    const QualityLevel* level = nullptr;
  };
  // Instances [first, first + count) of the gathered ones, drawn with one mesh and texture.
  struct Run {
    MeshHandle mesh;
    TextureHandle texture;
    std::size_t first;
    std::size_t count;
  };
  // The steps of draw(), in order.
  FrameView frameView(const GraphicsDevice::Impl& device, glm::ivec2 size) const;
  void beginScene(const FrameSettings& settings);
  void gatherInstances(const GraphicsDevice::Impl& device);
  template <class DepthOf>
  void sortOpaqueBatches(const GraphicsDevice::Impl& device, DepthOf depthOf);
  static DrawItem blobShadowItem(const GraphicsDevice::Impl& device, const BlobShadow& shadow);
  void uploadInstances();
  bool drawSunShadow(GraphicsDevice::Impl& device, const FrameView& view);
  void setFrameUniforms(const GraphicsDevice::Impl& device, const FrameView& view);
  void drawOpaque(GraphicsDevice::Impl& device, const FrameView& view, bool shadowed, FrameStats& stats);
  void drawSky(const GraphicsDevice::Impl& device, const FrameView& view);
  void drawBlended(GraphicsDevice::Impl& device, const FrameView& view, bool shadowed, FrameStats& stats);
  void drawTrails(const GraphicsDevice::Impl& device, const FrameView& view, FrameStats& stats);
  void endScene();
  void drawRun(GraphicsDevice::Impl& device, const FrameView& view, bool shadowed, const Run& run, FrameStats& stats);
  bool anyHighlight(const Run& run) const;  // an instance of the run has a highlight
  bool allLit(const Run& run) const;
  // Binds the mesh's VAO with its instance attributes at instance `first`.
  void bindInstanced(GpuMesh& mesh, std::size_t first);
  // The surface variant with `features` (shaders::SurfaceFeatures), built the first time a
  // frame needs it and given this frame's uniforms the first time it is used in a frame;
  // null when it does not build (logged once).
  ShaderProgram* useSurface(unsigned features);
  struct SurfaceUniforms {
    glm::mat4 viewProj{1.0f};
    glm::vec3 toLight{0.0f}, lightColour{0.0f}, ambient{0.0f}, cameraPos{0.0f}, cameraForward{0.0f, 0.0f, 1.0f};
    glm::vec3 fogColour{0.0f};
    glm::vec2 fog{0.0f};
    glm::mat4 shadowMatrix{1.0f};
  };
  SurfaceUniforms m_frameUniforms;
  std::uint64_t m_frameNumber = 0;
  struct SurfaceVariant {
    std::unique_ptr<ShaderProgram> program;
    bool failed = false;
    std::uint64_t setForFrame = 0;
  };
  SurfaceVariant m_surfaces[shaders::SurfaceFeatures::COUNT];  // indexed by the feature bits
  ShaderProgram m_sky, m_trail;

  // The sun's shadow map: depth from the sun over the frame's opaque items, read by the
  // lawn. Built at the first frame that needs it, remade when the quality level's size changes.
  bool ensureShadowMap(int size);
  // Fits the sun's view around the opaque items and draws their depth; false (no shadows
  // this frame) when there is nothing to shadow or the map cannot be made.
  bool drawShadowMap(GraphicsDevice::Impl& device, glm::vec3 lightTravel, int size);
  ShaderProgram m_shadowDepth;
  GLuint m_shadowFbo = 0, m_shadowTexture = 0;
  int m_shadowSize = 0;
  bool m_shadowFailed = false;
  GLuint m_instanceBuffer = 0;
  std::size_t m_instanceCapacity = 0;
  GLuint m_emptyVao = 0;
  GLuint m_trailVao = 0, m_trailBuffer = 0;
  std::size_t m_trailCapacity = 0;
  struct Batch {
    std::size_t first;  // into m_order
    std::size_t count;
  };
  std::vector<Instance> m_instances;
  std::vector<std::size_t> m_order;
  std::vector<float> m_depth;  // distance of each opaque item from the camera
  std::vector<Batch> m_batches;
  std::size_t m_shadowStart = 0, m_transparentStart = 0;  // into m_instances
  std::vector<std::size_t> m_backToFront;                 // into the frame's transparent items
};

// The camera's post-processing passes.
class PostPass {
 public:
  bool init(std::string& error);
  void release();
  bool knows(const std::string& shader) const;
  // Runs the enabled, known effects over `source`; returns the target holding the result
  // (or null when no pass ran and `source` stands).
  const RenderTarget* run(const std::vector<PostEffect>& effects, const RenderTarget& source, std::string& error);

 private:
  ShaderProgram m_grayscale, m_ring;
  RenderTarget m_ping[2];
  GLuint m_emptyVao = 0;
};

}  // namespace detail

struct Gui::Impl {
  ImGuiContext* context = nullptr;
  bool gl = false;
  bool inFrame = false;
  bool fontPixelsFreed = false;  // the atlas's pixels, once they are on the GPU
  GLuint fontTexture = 0;        // the atlas, one 8-bit channel or RGBA (see uploadFontAtlas)
  std::unique_ptr<detail::GlyphAtlas> ownGlyphs;  // a GUI that draws has an atlas of its own
  detail::GlyphAtlas* glyphs = nullptr;           // its own, or the headless GUIs' shared one
  detail::GuiRenderer renderer;
  std::vector<std::pair<std::string, ImFont*>> fonts;
  ImFont* defaultFont = nullptr;
  GuiInput input;
  std::chrono::steady_clock::time_point lastFrame{};
  GraphicsDevice::Impl* device = nullptr;

  bool init(bool withGl, std::string& error);
  void shutdown();
  void beginFrame(glm::ivec2 size);
  void endFrame();  // renders into the bound framebuffer when GL is up
  void uploadFontAtlas();
};

struct GraphicsDevice::Impl {
  DeviceConfig config;
  std::unique_ptr<detail::GlWindow> window;
  glm::ivec2 frameSize{1};  // offscreen and headless: the size the frame is rendered at

  SlotPool<detail::GpuMesh> meshes;
  SlotPool<detail::GpuTexture> textures;
  TextureHandle whiteTexture, shadowTexture;
  MeshHandle shadowQuad;

  detail::ScenePass scenePass;
  detail::PostPass postPass;
  detail::RenderTarget sceneMultisampled, scene, frame;

  // The frame being built.
  bool inFrame = false;
  bool hasFrame = false;  // a finished frame is in `frame`
  bool keepFrame = false;  // the frame being built is read back after it is presented
  FrameSettings settings;
  CameraView camera;
  Lighting lighting;
  std::vector<DrawItem> opaque, transparent;
  std::vector<BlobShadow> shadows;
  std::vector<detail::TrailVertex> trailVertices;
  std::vector<PostEffect> effects;
  std::set<std::string> reportedShaders;  // unknown post shaders already logged
  std::set<GLenum> reportedGlErrors;
  std::uint64_t framesDrawn = 0;
  FrameStats stats;
  int quality = 1;

  Gui::Impl guiImpl;
  Gui guiFacade{guiImpl};

  bool gl() const { return window != nullptr; }
  glm::ivec2 size() const;
  GLuint textureName(TextureHandle handle) const;
  void buildTrail(const Trail& trail);
};

}  // namespace engine
