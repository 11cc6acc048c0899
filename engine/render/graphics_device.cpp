// GraphicsDevice: lifecycle, resources, the frame's orchestration and screen capture.
#include <algorithm>
#include <cmath>

#include "engine/log/log.h"
#include "engine/render/device_impl.h"

namespace engine {

using detail::GpuMesh;
using detail::GpuTexture;

namespace {

// A call that belongs between beginFrame and endFrame, made outside them.
void reportOutsideFrame(std::string_view function) {
  // Shared by the submit calls below. They return right after it, so a misplaced call is reported
  // and leaves the frame's lists untouched.
  apiMisuse(ApiCall{"GraphicsDevice", function}.name() + ": called outside beginFrame/endFrame; ignored");
}

}  // namespace

// [lifecycle] -----------------------------------------------------------------------------

std::unique_ptr<GraphicsDevice> GraphicsDevice::create(const DeviceConfig& config, std::string& error) {
  // Impl sits on the heap from the start, so its address stays the same when the pointer is moved
  // into the device further down.
  auto impl = std::make_unique<Impl>();
  impl->config = config;
  // A width or height of zero or below is raised to 1, so headless and offscreen sizes are never
  // empty.
  impl->frameSize = glm::max(glm::ivec2(config.width, config.height), glm::ivec2(1));
  impl->quality = std::clamp(config.qualityLevel, 0, static_cast<int>(qualityLevels().size()) - 1);
  // Headless mode skips this block: no window is made and neither pass is initialised, so later
  // code must ask gl() before touching GL.
  if (config.mode != DisplayMode::Headless) {
    impl->window = detail::GlWindow::create(config, error);
    if (impl->window == nullptr) return nullptr;
    // The || stops at the first failure, so postPass.release() can run on a pass whose init never
    // started; both release functions have to cope with that.
    if (!impl->scenePass.init(error) || !impl->postPass.init(error)) {
      impl->scenePass.release();
      impl->postPass.release();
      return nullptr;
    }
  }
  // The GUI keeps a raw pointer to Impl. That stays valid because only the unique_ptr moves below,
  // not the object it owns.
  impl->guiImpl.device = impl.get();
  if (!impl->guiImpl.init(impl->gl(), error)) {
    impl->scenePass.release();
    impl->postPass.release();
    return nullptr;
  }
  std::unique_ptr<GraphicsDevice> device(new GraphicsDevice(std::move(impl)));
  Impl& d = *device->m_impl;
  // The built-in textures and mesh go through the public create calls, which need a finished
  // device. They land in the same pools as the caller's resources, so the destructor's loops free
  // them too.
  d.whiteTexture = device->createTexture(Image(1, 1, glm::u8vec4(255)), {true, false});
  d.shadowTexture = device->createTexture(images::softDisc(64), {false, true});
  d.shadowQuad = device->createMesh(meshes::quad(glm::vec2(1.0f)));
  return device;
}

GraphicsDevice::GraphicsDevice(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GraphicsDevice::~GraphicsDevice() {
  Impl& d = *m_impl;
  // All GL objects are deleted in this body because the window is a member of Impl, which is
  // destroyed only after the body ends.
  d.guiImpl.shutdown();
  if (d.gl()) {
    d.meshes.forEach([](std::size_t, GpuMesh& m) {
      // No test for zero is needed: GL ignores the name 0, which is what a mesh without indices
      // carries.
      glDeleteVertexArrays(1, &m.vao);
      glDeleteBuffers(1, &m.vertexBuffer);
      glDeleteBuffers(1, &m.indexBuffer);
    });
    d.textures.forEach([](std::size_t, GpuTexture& t) { glDeleteTextures(1, &t.name); });
    d.scenePass.release();
    d.postPass.release();
    d.sceneMultisampled.release();
    d.scene.release();
    d.frame.release();
  }
}

DisplayMode GraphicsDevice::mode() const { return m_impl->config.mode; }

glm::ivec2 GraphicsDevice::Impl::size() const {
  // A visible window answers with its current drawable size, which the user may have changed;
  // offscreen and headless devices answer with the stored frameSize.
  if (window != nullptr && !window->offscreen()) return window->drawableSize();
  return frameSize;
}

glm::ivec2 GraphicsDevice::size() const { return m_impl->size(); }

float GraphicsDevice::pixelsPerPoint() const {
  const Impl& d = *m_impl;
  if (d.window == nullptr || d.window->offscreen()) return 1.0f;
  // On a high-density display the drawable is larger than the window: 2880 pixels over 1440 points
  // gives 2.0. Only the widths are compared, so the scale is taken to be the same on both axes.
  return static_cast<float>(d.window->drawableSize().x) / static_cast<float>(d.window->windowSize().x);
}

void GraphicsDevice::setSize(int width, int height) {
  Impl& d = *m_impl;
  // For a visible window this value isn't what size() reports; that keeps following the drawable.
  d.frameSize = glm::max(glm::ivec2(width, height), glm::ivec2(1));
  if (d.window != nullptr && !d.window->offscreen()) d.window->setSize(width, height);
}

void GraphicsDevice::setFullscreen(bool fullscreen) {
  if (m_impl->window != nullptr) m_impl->window->setFullscreen(fullscreen);
}

bool GraphicsDevice::fullscreen() const { return m_impl->window != nullptr && m_impl->window->fullscreen(); }

void GraphicsDevice::setVsync(bool vsync) {
  if (m_impl->window != nullptr) m_impl->window->setVsync(vsync);
}

void GraphicsDevice::setTitle(const std::string& title) {
  if (m_impl->window != nullptr) m_impl->window->setTitle(title);
}

Gui& GraphicsDevice::gui() { return m_impl->guiFacade; }

// [resources] -----------------------------------------------------------------------------

MeshHandle GraphicsDevice::createMesh(const MeshData& mesh) {
  Impl& d = *m_impl;
  // Both checks come before any GL call, so a rejected mesh leaves nothing to clean up, and
  // headless runs reject the same data as rendering ones.
  if (mesh.indices.size() % 3 != 0) {
    Log::error("mesh rejected: " + std::to_string(mesh.indices.size()) + " indices is not whole triangles");
    return {};
  }
  for (std::uint32_t index : mesh.indices) {
    // Valid indices run from 0 to the vertex count minus one: with 4 vertices, index 4 is already
    // rejected.
    if (index >= mesh.vertices.size()) {
      Log::error("mesh rejected: index " + std::to_string(index) + " but only " + std::to_string(mesh.vertices.size()) +
                 " vertices");
      return {};
    }
  }
  GpuMesh gpu;
  gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
  // Headless, or with no indices, the GL names stay 0, yet the mesh still gets a pool slot and a
  // handle.
  if (d.gl() && !mesh.indices.empty()) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    // The vertex array must be bound first: it records the index buffer binding and the attribute
    // pointers set below.
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
                 mesh.indices.data(), GL_STATIC_DRAW);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // Locations 0, 1 and 2 carry position, normal and uv; vertex shaders that draw these meshes
    // must read them from the same locations.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(Vertex, uv)));
    // Called while the vertex array is still bound, so that attribute state set there belongs to
    // this mesh.
    d.scenePass.setupMeshVao(gpu);
    // Unbinding keeps a later index buffer binding from replacing the one stored in this mesh.
    glBindVertexArray(0);
  }
  return MeshHandle::of(d.meshes.add(gpu));
}

void GraphicsDevice::destroyMesh(MeshHandle mesh) {
  if (resolveHandle(m_impl->meshes, mesh, "mesh", {"GraphicsDevice", __func__}) == nullptr) return;
  auto gpu = m_impl->meshes.remove(mesh.slot());
  // A vao of 0 marks a mesh that never had GL objects, as createMesh leaves it for an empty index
  // list.
  if (gpu && m_impl->gl() && gpu->vao != 0) {
    glDeleteVertexArrays(1, &gpu->vao);
    glDeleteBuffers(1, &gpu->vertexBuffer);
    glDeleteBuffers(1, &gpu->indexBuffer);
  }
}

TextureHandle GraphicsDevice::createTexture(const Image& image, const TextureOptions& options) {
  Impl& d = *m_impl;
  // An empty image gives an unset handle, without a log line.
  if (image.empty()) return {};
  GpuTexture gpu;
  gpu.size = {image.width, image.height};
  // Computed in headless mode as well, since it needs only the image's pixels.
  gpu.mean = averageColour(image);
  if (d.gl()) {
    glGenTextures(1, &gpu.name);
    glBindTexture(GL_TEXTURE_2D, gpu.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    const GLint wrap = options.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (options.smooth) {
      // The mip chain is built here rather than by glGenerateMipmap: a software driver
      // compiles a blit program for that the first time, which costs a tenth of a second and
      // a megabyte before the first frame; the box filter of a few small textures costs little.
      Image level = halfSize(image);
      // A mipmapping filter needs every level down to 1x1, otherwise the texture counts as
      // incomplete. A 64x64 image fills levels 1 to 6 with sides 32, 16, 8, 4, 2 and 1. For uneven
      // sides the loop relies on halfSize keeping a side of 1 at 1.
      for (GLint index = 1;; ++index) {
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.pixels.data());
        if (level.width == 1 && level.height == 1) break;
        level = halfSize(level);
      }
      // Filters within the single nearest level and doesn't blend between two levels.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
      // This must be set even for plain sampling: GL's default minifying filter expects mipmaps,
      // and only level 0 exists here.
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  return TextureHandle::of(d.textures.add(gpu));
}

TextureHandle GraphicsDevice::loadTexture(const std::string& path, std::string& error, const TextureOptions& options) {
  auto image = loadImage(path, error);
  if (!image) return {};
  return createTexture(*image, options);
}

void GraphicsDevice::destroyTexture(TextureHandle texture) {
  if (resolveHandle(m_impl->textures, texture, "texture", {"GraphicsDevice", __func__}) == nullptr) return;
  auto gpu = m_impl->textures.remove(texture.slot());
  if (gpu && m_impl->gl() && gpu->name != 0) glDeleteTextures(1, &gpu->name);
}

glm::ivec2 GraphicsDevice::textureSize(TextureHandle texture) const {
  const GpuTexture* gpu = resolveHandle(m_impl->textures, texture, "texture", {"GraphicsDevice", __func__});
  // A handle that doesn't resolve yields 0x0.
  return gpu != nullptr ? gpu->size : glm::ivec2(0);
}

bool GraphicsDevice::isValid(MeshHandle mesh) const { return m_impl->meshes.get(mesh.slot()) != nullptr; }

bool GraphicsDevice::isValid(TextureHandle texture) const { return m_impl->textures.get(texture.slot()) != nullptr; }

GLuint GraphicsDevice::Impl::textureName(TextureHandle handle) const {
  const GpuTexture* gpu = textures.get(handle.slot());
  // 0 is GL's name for no texture; it comes back for a handle not in the pool and for textures
  // created headless.
  return gpu != nullptr ? gpu->name : 0;
}

// [frame] ---------------------------------------------------------------------------------

void GraphicsDevice::beginFrame(const FrameSettings& settings) {
  Impl& d = *m_impl;
  if (d.inFrame) {
    apiMisuse("GraphicsDevice::beginFrame: called twice without endFrame; the open frame is dropped");
    // The GUI's open frame has to be closed here, so that its beginFrame below is again paired
    // with one endFrame.
    d.guiImpl.endFrame();
  }
  d.inFrame = true;
  d.settings = settings;
  // Only the per-frame lists are emptied. Camera and lighting keep their last values until they
  // are set again.
  d.opaque.clear();
  d.transparent.clear();
  d.shadows.clear();
  d.trailVertices.clear();
  d.effects.clear();
  d.guiImpl.beginFrame(d.size());
}

bool GraphicsDevice::inFrame() const { return m_impl->inFrame; }

void GraphicsDevice::setCamera(const CameraView& camera) { m_impl->camera = camera; }

void GraphicsDevice::setLighting(const Lighting& lighting) { m_impl->lighting = lighting; }

void GraphicsDevice::submit(const DrawItem& item) {
  Impl& d = *m_impl;
  const ApiCall here{"GraphicsDevice", __func__};
  if (resolveHandle(d.meshes, item.mesh, "mesh", here) == nullptr) return;
  // An unset texture is allowed, but one that is set and no longer resolves drops the whole item.
  if (item.material.texture.isSet() && resolveHandle(d.textures, item.material.texture, "texture", here) == nullptr) return;
  if (!d.inFrame) return reportOutsideFrame(__func__);
  (item.material.transparent ? d.transparent : d.opaque).push_back(item);
}

void GraphicsDevice::submitShadow(const BlobShadow& shadow) {
  if (!m_impl->inFrame) return reportOutsideFrame(__func__);
  // A shadow with no radius or no opacity would be invisible, so it is dropped without a message.
  if (shadow.radius > 0.0f && shadow.opacity > 0.0f) m_impl->shadows.push_back(shadow);
}

void GraphicsDevice::submitTrail(const Trail& trail) {
  if (!m_impl->inFrame) return reportOutsideFrame(__func__);
  m_impl->buildTrail(trail);
}

void GraphicsDevice::addPostEffect(const PostEffect& effect) {
  Impl& d = *m_impl;
  if (!d.inFrame) return reportOutsideFrame(__func__);
  // Without GL the pass was never initialised and can't know any shader, so headless runs accept
  // the effect instead of logging an error.
  if (!d.postPass.knows(effect.shader()) && d.gl()) {
    // insert() reports true only the first time a name is added, so a game adding the same unknown
    // effect each frame gets one log line.
    if (d.reportedShaders.insert(effect.shader()).second) {
      Log::error("unknown post-processing shader \"" + effect.shader() + "\"; the pass is skipped");
    }
    return;
  }
  d.effects.push_back(effect);
}

const FrameStats& GraphicsDevice::lastFrameStats() const { return m_impl->stats; }

void GraphicsDevice::endFrame() {
  Impl& d = *m_impl;
  if (!d.inFrame) {
    apiMisuse("GraphicsDevice::endFrame: called without beginFrame; ignored");
    return;
  }
  d.inFrame = false;
  // Reset before the early returns, so a headless or failed frame reports empty statistics rather
  // than the previous frame's.
  d.stats = {};
  if (!d.gl()) {
    d.guiImpl.endFrame();
    return;
  }
  const QualityLevel& level = qualityLevels()[static_cast<std::size_t>(d.quality)];
  const glm::ivec2 frameSize = d.size();
  // At a render scale of 0.75, a 1280x720 frame gives a 960x540 scene. The outer max covers tiny
  // frames: a side of 1 at scale 0.1 would round to 0.
  const glm::ivec2 sceneSize = glm::max(
      glm::ivec2(glm::round(glm::vec2(frameSize) * std::clamp(level.renderScale, 0.1f, 1.0f))), glm::ivec2(1));
  const bool anyEffect = std::any_of(d.effects.begin(), d.effects.end(), [](const PostEffect& e) { return e.enabled(); });
  // The scene can be drawn straight into the final image only when nothing has to be scaled,
  // resolved or processed afterwards. Effects that are queued but disabled don't prevent it.
  const bool direct = sceneSize == frameSize && level.msaaSamples == 0 && !anyEffect;
  // A window's frame that nobody reads back goes straight to the back buffer: the scene drawn
  // into it (or its scaled or processed image copied there once) and the GUI over it.
  const bool toBackBuffer = !d.window->offscreen() && !d.keepFrame;
  // The request holds for one frame; keepNextFrame() must be called again for the next.
  d.keepFrame = false;

  std::string error;
  // Targets are prepared only when this frame's path uses them, and the first failure skips the
  // rest, so `error` belongs to the step that failed.
  bool ok = toBackBuffer || d.frame.ensure(frameSize, 0, true, error);
  if (ok && !direct) ok = d.scene.ensure(sceneSize, 0, true, error);
  if (ok && !direct && level.msaaSamples > 0) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // The driver's limit caps the sample count: a level asking for 8 gets 4 where 4 is the
    // maximum. The inner max keeps the count at 1 or more if the query returns 0.
    ok = d.sceneMultisampled.ensure(sceneSize, std::min(level.msaaSamples, std::max(maxSamples, 1)), true, error);
  }
  if (!ok) {
    Log::error("cannot render the frame: " + error);
    d.guiImpl.endFrame();
    return;
  }

  // The frame's final image: the window's back buffer (framebuffer 0) or the frame target.
  const GLuint finalFramebuffer = toBackBuffer ? 0 : d.frame.framebuffer();
  // The viewport isn't part of a framebuffer binding, so it is set along with the back buffer;
  // otherwise the smaller scene's viewport could remain in force.
  auto bindFinal = [&] {
    if (!toBackBuffer) return d.frame.bind();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frameSize.x, frameSize.y);
  };

  if (direct) {
    bindFinal();
    d.scenePass.draw(d, frameSize, d.stats);
  } else {
    const detail::RenderTarget& drawTarget = level.msaaSamples > 0 ? d.sceneMultisampled : d.scene;
    drawTarget.bind();
    d.scenePass.draw(d, drawTarget.size(), d.stats);
    // The samples are resolved at equal size, because GL doesn't scale while resolving a
    // multisampled framebuffer. Scaling to the frame waits for the blit below.
    if (level.msaaSamples > 0) detail::blitColour(d.sceneMultisampled.framebuffer(), sceneSize, d.scene.framebuffer(), sceneSize);
    const detail::RenderTarget* result = d.postPass.run(d.effects, d.scene, error);
    // A null result means there is no processed image, so the scene itself is copied.
    if (result == nullptr) result = &d.scene;
    detail::blitColour(result->framebuffer(), result->size(), finalFramebuffer, frameSize);
  }

  // Bound again because the blits change the binding. The GUI is drawn after scaling, at the full
  // frame size, so a low render scale or a post effect doesn't touch it.
  bindFinal();
  d.guiImpl.endFrame();
  // False after a frame drawn to the back buffer: its pixels aren't in d.frame, and the read
  // functions then return nothing.
  d.hasFrame = !toBackBuffer;
  // A GL error is a bug in this layer; report each kind once rather than every frame. In a
  // browser the question waits for the GPU process to run the whole frame so far, so it is
  // asked once a second or so there: errors stay sticky until asked.
#ifdef __EMSCRIPTEN__
  constexpr std::uint64_t GL_ERROR_CHECK_EVERY = 64;
#else
  constexpr std::uint64_t GL_ERROR_CHECK_EVERY = 1;
#endif
  // The counter is tested before it is incremented, so the first frame is checked, and with an
  // interval of 64 the next are frames 64 and 128, counting from 0.
  if (d.framesDrawn++ % GL_ERROR_CHECK_EVERY == 0) {
    // GL may hold several error flags and returns one per call, so the loop runs until none is
    // left.
    for (GLenum code = glGetError(); code != GL_NO_ERROR; code = glGetError()) {
      if (d.reportedGlErrors.insert(code).second) Log::error("GL error " + std::to_string(code) + " while drawing a frame");
    }
  }

  if (!d.window->offscreen()) {
    if (!toBackBuffer) detail::blitColour(d.frame.framebuffer(), frameSize, 0, frameSize);
    d.window->present();
  } else {
    // Nothing presents an offscreen frame, so nothing would ever wait for the GPU: without a
    // wait here the driver queues frame after frame (and their memory) as fast as the game
    // submits them. Waiting also makes each frame's cost the cost of drawing it.
    glFinish();
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Has to come before the endFrame() of the frame to be read: a visible window otherwise draws to
// the back buffer and keeps no copy. Offscreen frames are kept regardless.
void GraphicsDevice::keepNextFrame() { m_impl->keepFrame = true; }

// [quality levels] ------------------------------------------------------------------------

int GraphicsDevice::qualityLevel() const { return m_impl->quality; }

void GraphicsDevice::setQualityLevel(int index) {
  // Takes effect at the next endFrame(), which looks up the level and sizes its targets from it.
  m_impl->quality = std::clamp(index, 0, static_cast<int>(qualityLevels().size()) - 1);
}

const std::string& GraphicsDevice::qualityName() const {
  return qualityLevels()[static_cast<std::size_t>(m_impl->quality)].name;
}

// [capture] -------------------------------------------------------------------------------

Image GraphicsDevice::readFrame() const {
  const Impl& d = *m_impl;
  if (!d.gl() || !d.hasFrame) return {};
  const glm::ivec2 size = d.frame.size();
  Image image(size.x, size.y);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frame.framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::vector<std::uint8_t> rows(image.pixels.size());
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL's rows start at the bottom; images start at the top.
  const std::size_t rowBytes = static_cast<std::size_t>(size.x) * 4;
  for (int y = 0; y < size.y; ++y) {
    // With a height of 4, image row 0 is copied from GL row 3 and image row 3 from GL row 0.
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(size.y - 1 - y) * rowBytes),
                rowBytes, image.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes));
  }
  // The screen is opaque: translucent GUI and water leave partial alpha in the target.
  for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
  return image;
}

glm::u8vec4 GraphicsDevice::readPixel(int x, int y) const {
  const Impl& d = *m_impl;
  if (!d.gl() || !d.hasFrame) return glm::u8vec4(0);
  const glm::ivec2 size = d.frame.size();
  // Out-of-range positions return alpha 0, while a pixel really read has alpha 255, so a caller
  // can tell them apart.
  if (x < 0 || y < 0 || x >= size.x || y >= size.y) return glm::u8vec4(0);
  glm::u8vec4 pixel(0);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d.frame.framebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // The same flip as in readFrame(): at a height of 720, y = 0 reads GL's row 719.
  glReadPixels(x, size.y - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  pixel.a = 255;
  return pixel;
}

bool GraphicsDevice::captureScreenshot(const std::string& path, std::string& error) const {
  if (!m_impl->gl()) {
    error = "no screenshot in headless mode: nothing is rendered";
    return false;
  }
  if (!m_impl->hasFrame) {
    error = "no screenshot before the first frame";
    return false;
  }
  return savePng(readFrame(), path, error);
}

}  // namespace engine
