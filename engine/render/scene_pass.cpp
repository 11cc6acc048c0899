// The 3D scene of a frame: opaque surfaces batched by mesh and texture and drawn instanced,
// the sky behind them, blob shadows, transparent surfaces back to front, and trails.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/log/log.h"
#include "engine/render/device_impl.h"
#include "engine/render/shaders.h"

namespace engine::detail {

namespace {

constexpr GLuint FIRST_INSTANCE_ATTRIBUTE = 3;
constexpr GLsizei SKY_VERTICES = 16 * 24 * 6;  // the sky grid of shaders.cpp
constexpr float SHADOW_REACH = 12.0f;  // half the side of the ground the sun's shadow map covers

Instance makeInstance(const DrawItem& item) {
  Instance in;
  in.model = item.world;
  const glm::mat3 upper(item.world);
  glm::mat3 normal = std::abs(glm::determinant(upper)) > 1e-12f ? glm::inverseTranspose(upper) : upper;
  in.normal0 = normal[0];
  in.normal1 = normal[1];
  in.normal2 = normal[2];
  in.color = item.material.color;
  in.params = {item.material.lit ? 1.0f : 0.0f, std::clamp(item.material.specular, 0.0f, 4.0f),
               item.material.shininess, 0.0f};
  return in;
}

// The rotation that turns +Y onto `normal`.
glm::mat4 alignUp(glm::vec3 normal) {
  const glm::vec3 up{0.0f, 1.0f, 0.0f};
  const glm::vec3 n = glm::normalize(normal);
  const float c = glm::dot(up, n);
  if (c > 0.9999f) return glm::mat4(1.0f);
  if (c < -0.9999f) return glm::rotate(glm::mat4(1.0f), glm::pi<float>(), glm::vec3(1, 0, 0));
  return glm::mat4_cast(glm::angleAxis(std::acos(c), glm::normalize(glm::cross(up, n))));
}

}  // namespace

bool ScenePass::init(std::string& error) {
  // The plain variant is built now, so a driver that cannot build surfaces fails here.
  auto& plain = m_surfaces[0];
  plain.program = std::make_unique<ShaderProgram>();
  if (!plain.program->build("surface", shaders::versioned(shaders::SURFACE_VERTEX), shaders::versioned(shaders::SURFACE_FRAGMENT), error) ||
      !m_sky.build("sky", shaders::versioned(shaders::SKY_VERTEX), shaders::versioned(shaders::SKY_FRAGMENT), error) ||
      !m_trail.build("trail", shaders::versioned(shaders::TRAIL_VERTEX), shaders::versioned(shaders::TRAIL_FRAGMENT), error) ||
      !m_shadowDepth.build("shadow", shaders::versioned(shaders::SHADOW_VERTEX), shaders::versioned(shaders::SHADOW_FRAGMENT), error)) {
    return false;
  }
  glGenBuffers(1, &m_instanceBuffer);
  glGenVertexArrays(1, &m_emptyVao);
  glGenVertexArrays(1, &m_trailVao);
  glGenBuffers(1, &m_trailBuffer);
  glBindVertexArray(m_trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, m_trailBuffer);
  const auto stride = static_cast<GLsizei>(sizeof(TrailVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(TrailVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(TrailVertex, color)));
  glBindVertexArray(0);
  return true;
}

ShaderProgram* ScenePass::useSurface(unsigned features) {
  SurfaceVariant& variant = m_surfaces[features % shaders::SurfaceFeatures::COUNT];
  if (variant.program == nullptr && !variant.failed) {
    variant.program = std::make_unique<ShaderProgram>();
    std::string error;
    const std::string defines = shaders::surfaceDefines(features);
    if (!variant.program->build("surface", shaders::versioned(shaders::SURFACE_VERTEX, shaders::DEVICE_DIALECT, defines),
                                shaders::versioned(shaders::SURFACE_FRAGMENT, shaders::DEVICE_DIALECT, defines), error)) {
      Log::error("surface variant " + std::to_string(features) + " does not build; its batches are skipped: " + error);
      variant.program.reset();
      variant.failed = true;
    }
  }
  if (variant.program == nullptr) return nullptr;
  ShaderProgram& program = *variant.program;
  program.use();
  if (variant.setForFrame != m_frameNumber) {
    variant.setForFrame = m_frameNumber;
    const SurfaceUniforms& u = m_frameUniforms;
    program.set("u_viewProj", u.viewProj);
    program.set("u_toLight", u.toLight);
    program.set("u_lightColor", u.lightColour);
    program.set("u_ambient", u.ambient);
    program.set("u_cameraPos", u.cameraPos);
    program.set("u_cameraForward", u.cameraForward);
    program.set("u_fog", u.fog);
    program.set("u_fogColor", u.fogColour);
    program.set("u_texture", 0);
    program.set("u_shadowMap", 1);
    program.set("u_shadowMatrix", u.shadowMatrix);
  }
  return &program;
}

bool ScenePass::ensureShadowMap(int size) {
  if (m_shadowFbo != 0 && m_shadowSize == size) return true;
  if (m_shadowFailed) return false;
  // Made in the middle of a frame: whatever target the frame draws into stays bound after.
  GLint drawing = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);
  if (m_shadowFbo != 0) glDeleteFramebuffers(1, &m_shadowFbo);
  if (m_shadowTexture != 0) glDeleteTextures(1, &m_shadowTexture);
  glGenTextures(1, &m_shadowTexture);
  glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  // Linear filtering of a compared depth texture blends the four nearest results.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenFramebuffers(1, &m_shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m_shadowTexture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawing));
  if (!complete) {
    Log::error("the shadow map (" + std::to_string(size) + " texels across) cannot be made; no sun shadows");
    glDeleteFramebuffers(1, &m_shadowFbo);
    glDeleteTextures(1, &m_shadowTexture);
    m_shadowFbo = m_shadowTexture = 0;
    m_shadowFailed = true;
    return false;
  }
  m_shadowSize = size;
  return true;
}

bool ScenePass::drawShadowMap(GraphicsDevice::Impl& d, glm::vec3 lightTravel, int size) {
  if (m_batches.empty() || !ensureShadowMap(size)) return false;
  // The sun's view: an orthographic box over the ground in front of the camera (where
  // shadows are big enough to matter), its centre snapped to whole texels in the sun's view
  // so the shadows' edges stay still while the camera moves.
  const float radius = SHADOW_REACH;
  const glm::vec3 travel = glm::normalize(lightTravel);
  const glm::vec3 up = std::abs(travel.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  glm::vec3 ahead = d.camera.forward();
  ahead.y = 0.0f;
  ahead = glm::length(ahead) > 1e-4f ? glm::normalize(ahead) : glm::vec3(0.0f);
  const glm::vec3 focus = d.camera.position + ahead * (radius * 0.6f);
  const glm::mat4 orientation = glm::lookAt(glm::vec3(0.0f), travel, up);
  const float texel = 2.0f * radius / static_cast<float>(size);
  glm::vec3 inView = glm::vec3(orientation * glm::vec4(focus, 1.0f));
  inView.x = std::round(inView.x / texel) * texel;
  inView.y = std::round(inView.y / texel) * texel;
  const float back = 40.0f;  // room for what stands between the sun and the ground
  const glm::mat4 view = glm::translate(glm::mat4(1.0f), glm::vec3(-inView.x, -inView.y, -inView.z - back)) * orientation;
  const glm::mat4 projection = glm::ortho(-radius, radius, -radius, radius, 0.1f, back * 2.0f);
  const glm::mat4 lightViewProj = projection * view;
  const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
  m_frameUniforms.shadowMatrix = toTexture * lightViewProj;

  GLint previous = 0;
  GLint viewport[4] = {0, 0, 1, 1};
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glBindFramebuffer(GL_FRAMEBUFFER, m_shadowFbo);
  glViewport(0, 0, size, size);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDisable(GL_CULL_FACE);
  // Pushed away from the sun a little, so lit surfaces do not shadow themselves.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  m_shadowDepth.use();
  m_shadowDepth.set("u_lightViewProj", lightViewProj);
  std::size_t drawn = 0;
  for (const Batch& batch : m_batches) {
    GpuMesh* mesh = d.meshes.get(d.opaque[m_order[batch.first]].mesh.slot());
    if (mesh != nullptr && mesh->vao != 0) {
      bindInstanced(*mesh, drawn);
      glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(batch.count));
    }
    drawn += batch.count;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glEnable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m_shadowTexture);
  glActiveTexture(GL_TEXTURE0);
  return true;
}

void ScenePass::release() {
  if (m_instanceBuffer != 0) glDeleteBuffers(1, &m_instanceBuffer);
  if (m_emptyVao != 0) glDeleteVertexArrays(1, &m_emptyVao);
  if (m_trailVao != 0) glDeleteVertexArrays(1, &m_trailVao);
  if (m_trailBuffer != 0) glDeleteBuffers(1, &m_trailBuffer);
  if (m_shadowFbo != 0) glDeleteFramebuffers(1, &m_shadowFbo);
  if (m_shadowTexture != 0) glDeleteTextures(1, &m_shadowTexture);
  m_shadowFbo = m_shadowTexture = 0;
  m_shadowSize = 0;
  m_instanceBuffer = m_emptyVao = m_trailVao = m_trailBuffer = 0;
  m_instanceCapacity = m_trailCapacity = 0;
}

void ScenePass::setupMeshVao(GpuMesh& mesh) {
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
  for (GLuint i = 0; i < 9; ++i) {
    glEnableVertexAttribArray(FIRST_INSTANCE_ATTRIBUTE + i);
    glVertexAttribDivisor(FIRST_INSTANCE_ATTRIBUTE + i, 1);
  }
  mesh.instancesFrom = 1;  // not 0: the pointers are set below
  bindInstanced(mesh, 0);
}

// Points the instance attributes of the mesh's VAO at instance `first` of the shared buffer
// (GL 3.3 and GLES 3.0 have no base-instance draws). Only when they point elsewhere: nine
// calls a draw add up, most of all in a browser, where each crosses into JavaScript and on
// to the GPU process.
void ScenePass::bindInstanced(GpuMesh& mesh, std::size_t first) {
  glBindVertexArray(mesh.vao);
  if (mesh.instancesFrom == first) return;
  mesh.instancesFrom = first;
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  const std::size_t base = first * sizeof(Instance);
  auto at = [&](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
  for (GLuint c = 0; c < 4; ++c) {
    glVertexAttribPointer(FIRST_INSTANCE_ATTRIBUTE + c, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, model) + c * sizeof(glm::vec4)));
  }
  glVertexAttribPointer(7, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal0)));
  glVertexAttribPointer(8, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal1)));
  glVertexAttribPointer(9, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, normal2)));
  glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
  glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, params)));
}

void ScenePass::draw(GraphicsDevice::Impl& d, glm::ivec2 size, FrameStats& stats) {
  const FrameView view = frameView(d, size);
  beginScene(d.settings);
  gatherInstances(d);
  uploadInstances();
  const bool shadowed = drawSunShadow(d, view);
  setFrameUniforms(d, view);
  drawOpaque(d, view, shadowed, stats);
  if (d.settings.drawSky) drawSky(d, view);
  drawBlended(d, view, shadowed, stats);
  drawTrails(d, view, stats);
  endScene();
}

ScenePass::FrameView ScenePass::frameView(const GraphicsDevice::Impl& d, glm::ivec2 size) const {
  const CameraView& camera = d.camera;
  const DirectionalLight& sun = d.lighting.sun;
  FrameView view;
  view.aspect = static_cast<float>(size.x) / static_cast<float>(size.y);
  view.viewProj = camera.projectionMatrix(view.aspect) * camera.viewMatrix();
  view.toLight = -glm::normalize(glm::length(sun.direction) > 0.0f ? sun.direction : glm::vec3(0, -1, 0));
  view.lightColour = sun.enabled ? sun.color * std::max(sun.intensity, 0.0f) : glm::vec3(0.0f);
  view.level = &qualityLevels()[static_cast<std::size_t>(d.quality)];
  return view;
}

void ScenePass::beginScene(const FrameSettings& settings) {
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // Under a sky the clear shows only where the sky's lowest cells are left out: its ground colour.
  const glm::vec3 clearColour = settings.drawSky ? settings.sky.ground : glm::vec3(settings.clearColor);
  glClearColor(clearColour.r, clearColour.g, clearColour.b, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The view mirrors X (see render.h), so faces wound counter-clockwise in the world appear
  // clockwise on screen.
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
}

// Every instance of the frame in draw order: opaque batched by (mesh, texture) and drawn front
// to back (within a batch nearest first, batches by their nearest instance), so the depth test
// throws away hidden pixels before they are shaded; then shadows, then transparent back to
// front.
void ScenePass::gatherInstances(const GraphicsDevice::Impl& d) {
  m_instances.clear();
  const glm::vec3 eye = d.camera.position;
  auto depthOf = [&](const DrawItem& item) { return glm::length(glm::vec3(item.world[3]) - eye); };
  sortOpaqueBatches(d, depthOf);
  for (const Batch& batch : m_batches)
    for (std::size_t k = 0; k < batch.count; ++k) m_instances.push_back(makeInstance(d.opaque[m_order[batch.first + k]]));
  m_shadowStart = m_instances.size();
  for (const BlobShadow& s : d.shadows) m_instances.push_back(makeInstance(blobShadowItem(d, s)));
  m_transparentStart = m_instances.size();
  m_backToFront.resize(d.transparent.size());
  for (std::size_t i = 0; i < m_backToFront.size(); ++i) m_backToFront[i] = i;
  std::sort(m_backToFront.begin(), m_backToFront.end(),
            [&](std::size_t a, std::size_t b) { return depthOf(d.transparent[a]) > depthOf(d.transparent[b]); });
  for (std::size_t i : m_backToFront) m_instances.push_back(makeInstance(d.transparent[i]));
}

template <class DepthOf>
void ScenePass::sortOpaqueBatches(const GraphicsDevice::Impl& d, DepthOf depthOf) {
  m_depth.resize(d.opaque.size());
  for (std::size_t i = 0; i < m_depth.size(); ++i) m_depth[i] = depthOf(d.opaque[i]);
  m_order.resize(d.opaque.size());
  for (std::size_t i = 0; i < m_order.size(); ++i) m_order[i] = i;
  std::sort(m_order.begin(), m_order.end(), [&](std::size_t a, std::size_t b) {
    const DrawItem& x = d.opaque[a];
    const DrawItem& y = d.opaque[b];
    if (x.mesh != y.mesh) return x.mesh < y.mesh;
    if (x.material.texture != y.material.texture) return x.material.texture < y.material.texture;
    return m_depth[a] < m_depth[b];
  });
  // The batches, each as (first, count) in m_order, nearest batch first.
  m_batches.clear();
  for (std::size_t start = 0; start < m_order.size();) {
    const DrawItem& head = d.opaque[m_order[start]];
    std::size_t end = start + 1;
    while (end < m_order.size() && d.opaque[m_order[end]].mesh == head.mesh &&
           d.opaque[m_order[end]].material.texture == head.material.texture) {
      ++end;
    }
    m_batches.push_back({start, end - start});
    start = end;
  }
  std::stable_sort(m_batches.begin(), m_batches.end(), [&](const Batch& a, const Batch& b) {
    return m_depth[m_order[a.first]] < m_depth[m_order[b.first]];
  });
}

DrawItem ScenePass::blobShadowItem(const GraphicsDevice::Impl& d, const BlobShadow& shadow) {
  DrawItem item;
  item.mesh = d.shadowQuad;
  item.material.color = {0.0f, 0.02f, 0.0f, std::clamp(shadow.opacity, 0.0f, 1.0f)};
  item.material.lit = false;
  const glm::vec3 n = glm::length(shadow.normal) > 0.0f ? glm::normalize(shadow.normal) : glm::vec3(0, 1, 0);
  item.world = glm::translate(glm::mat4(1.0f), shadow.position + n * 0.004f) * alignUp(n) *
               glm::scale(glm::mat4(1.0f), glm::vec3(shadow.radius * 2.0f, 1.0f, shadow.radius * 2.0f));
  return item;
}

// One upload for the whole frame.
void ScenePass::uploadInstances() {
  if (m_instances.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
  const std::size_t bytes = m_instances.size() * sizeof(Instance);
  if (m_instances.size() > m_instanceCapacity) m_instanceCapacity = std::max(m_instances.size(), m_instanceCapacity * 2);
  // New storage, or the old orphaned so that the upload does not wait for last frame's draws.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceCapacity * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_instances.data());
}

// Sun shadows fall on the lawn (lit, textured opaque surfaces), at the levels that have them.
bool ScenePass::drawSunShadow(GraphicsDevice::Impl& d, const FrameView& view) {
  const bool anyLawn = std::any_of(d.opaque.begin(), d.opaque.end(), [&](const DrawItem& item) {
    return item.material.lit && d.textureName(item.material.texture) != 0;
  });
  return view.level->shadowMapSize > 0 && d.lighting.sun.enabled && anyLawn &&
         drawShadowMap(d, -view.toLight, view.level->shadowMapSize);
}

void ScenePass::setFrameUniforms(const GraphicsDevice::Impl& d, const FrameView& view) {
  const FrameSettings& settings = d.settings;
  ++m_frameNumber;
  m_frameUniforms = {view.viewProj,
                     view.toLight,
                     view.lightColour,
                     d.lighting.ambient,
                     d.camera.position,
                     d.camera.forward(),
                     settings.drawSky ? settings.sky.horizon : glm::vec3(settings.clearColor),
                     glm::vec2(settings.fogStart, settings.fogEnd),
                     m_frameUniforms.shadowMatrix};
  glActiveTexture(GL_TEXTURE0);
}

// Opaque batches, in the order their instances were gathered.
void ScenePass::drawOpaque(GraphicsDevice::Impl& d, const FrameView& view, bool shadowed, FrameStats& stats) {
  std::size_t drawn = 0;
  for (const Batch& batch : m_batches) {
    const DrawItem& head = d.opaque[m_order[batch.first]];
    drawRun(d, view, shadowed, {head.mesh, head.material.texture, drawn, batch.count}, stats);
    drawn += batch.count;
  }
}

// The sky, only where nothing opaque was drawn (depth still at the far plane).
void ScenePass::drawSky(const GraphicsDevice::Impl& d, const FrameView& view) {
  const CameraView& camera = d.camera;
  const SkyStyle& sky = d.settings.sky;
  // The camera's basis scaled to the frustum's half extents at distance 1.
  const float tanY = std::tan(glm::radians(glm::clamp(camera.fieldOfView, 1.0f, 179.0f)) * 0.5f);
  const glm::quat r = glm::normalize(camera.rotation);
  m_sky.use();
  m_sky.set("u_right", r * glm::vec3(1, 0, 0) * (tanY * view.aspect));
  m_sky.set("u_up", r * glm::vec3(0, 1, 0) * tanY);
  m_sky.set("u_forward", r * glm::vec3(0, 0, 1));
  m_sky.set("u_zenith", sky.zenith);
  m_sky.set("u_horizon", sky.horizon);
  m_sky.set("u_ground", sky.ground);
  m_sky.set("u_toLight", view.toLight);
  m_sky.set("u_lightColor", view.lightColour);
  m_sky.set("u_sunGlow", sky.sunGlow);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(m_emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, SKY_VERTICES);
  glEnable(GL_CULL_FACE);
}

// Blended layers, no depth writes, depth test on: the blob shadows, then transparent surfaces
// back to front.
void ScenePass::drawBlended(GraphicsDevice::Impl& d, const FrameView& view, bool shadowed, FrameStats& stats) {
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  if (!d.shadows.empty()) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    drawRun(d, view, shadowed, {d.shadowQuad, d.shadowTexture, m_shadowStart, d.shadows.size()}, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  for (std::size_t k = 0; k < m_backToFront.size(); ++k) {
    const DrawItem& item = d.transparent[m_backToFront[k]];
    drawRun(d, view, shadowed, {item.mesh, item.material.texture, m_transparentStart + k, 1}, stats);
  }
}

void ScenePass::drawTrails(const GraphicsDevice::Impl& d, const FrameView& view, FrameStats& stats) {
  if (d.trailVertices.empty()) return;
  glDisable(GL_CULL_FACE);
  m_trail.use();
  m_trail.set("u_viewProj", view.viewProj);
  glBindVertexArray(m_trailVao);
  glBindBuffer(GL_ARRAY_BUFFER, m_trailBuffer);
  if (d.trailVertices.size() > m_trailCapacity) m_trailCapacity = std::max(d.trailVertices.size(), m_trailCapacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_trailCapacity * sizeof(TrailVertex)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(d.trailVertices.size() * sizeof(TrailVertex)),
                  d.trailVertices.data());
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(d.trailVertices.size()));
  stats.drawCalls += 1;
  glEnable(GL_CULL_FACE);
}

void ScenePass::endScene() {
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
  glUseProgram(0);
}

// Draws instances [run.first, run.first + run.count) of the gathered instances with one mesh
// and texture, in the surface variant they need.
void ScenePass::drawRun(GraphicsDevice::Impl& d, const FrameView& view, bool shadowed, const Run& run, FrameStats& stats) {
  GpuMesh* mesh = d.meshes.get(run.mesh.slot());
  if (mesh == nullptr || mesh->vao == 0 || run.count == 0) return;
  const GLuint name = d.textureName(run.texture);
  // Plain colours skip the texture fetch; textured lit surfaces are lawns (the course's only
  // textured pieces) and get their mowing stripes. Below "High" a batch whose instances are all
  // lit takes the texture's average colour instead of fetching it: lawns cover most of the
  // screen, and the fetch is the dearest part of their pixels on a software rasteriser.
  const bool lawn = name != 0 && run.texture != d.shadowTexture;
  const bool fetch = name != 0 && (!lawn || view.level->litTextures || !allLit(run));
  unsigned features = 0;
  if (fetch) features |= shaders::SurfaceFeatures::TEXTURED;
  if (lawn) features |= shaders::SurfaceFeatures::STRIPES;
  if (shadowed && lawn) features |= shaders::SurfaceFeatures::SHADOWED;
  if (view.level->specular && anyHighlight(run)) features |= shaders::SurfaceFeatures::SPECULAR;
  ShaderProgram* program = useSurface(features);
  if (program == nullptr) return;
  if (fetch) glBindTexture(GL_TEXTURE_2D, name);
  else if (lawn) program->set("u_textureMean", d.textures.get(run.texture.slot())->mean);
  bindInstanced(*mesh, run.first);
  glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(run.count));
  stats.drawCalls += 1;
  stats.instances += static_cast<int>(run.count);
  stats.triangles += static_cast<int>(run.count) * mesh->indexCount / 3;
}

bool ScenePass::anyHighlight(const Run& run) const {
  for (std::size_t k = run.first; k < run.first + run.count; ++k)
    if (m_instances[k].params.x > 0.5f && m_instances[k].params.y > 0.0f) return true;
  return false;
}

bool ScenePass::allLit(const Run& run) const {
  for (std::size_t k = run.first; k < run.first + run.count; ++k)
    if (m_instances[k].params.x <= 0.5f) return false;
  return true;
}

}  // namespace engine::detail

namespace engine {

// A ribbon of camera-facing quads along the trail, built on the CPU; see Trail in render.h.
void GraphicsDevice::Impl::buildTrail(const Trail& trail) {
  const std::size_t n = trail.points.size();
  if (n < 2) return;
  float total = 0.0f;
  for (std::size_t i = 1; i < n; ++i) total += glm::length(trail.points[i] - trail.points[i - 1]);
  if (total <= 0.0f) return;
  struct Edge {
    glm::vec3 left, right;
    glm::vec4 color;
  };
  std::vector<Edge> edges(n);
  float travelled = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) travelled += glm::length(trail.points[i] - trail.points[i - 1]);
    const float t = travelled / total;
    const glm::vec3 p = trail.points[i];
    const glm::vec3 ahead = trail.points[std::min(i + 1, n - 1)];
    const glm::vec3 behind = trail.points[i > 0 ? i - 1 : 0];
    glm::vec3 along = ahead - behind;
    glm::vec3 toEye = camera.position - p;
    glm::vec3 side = glm::cross(along, toEye);
    if (glm::length(side) < 1e-8f) side = glm::cross(along, glm::vec3(0, 1, 0));
    if (glm::length(side) < 1e-8f) side = glm::vec3(1, 0, 0);
    side = glm::normalize(side) * (glm::mix(trail.startWidth, trail.endWidth, t) * 0.5f);
    edges[i] = {p - side, p + side, glm::mix(trail.startColor, trail.endColor, t)};
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Edge& a = edges[i];
    const Edge& b = edges[i + 1];
    trailVertices.push_back({a.left, a.color});
    trailVertices.push_back({a.right, a.color});
    trailVertices.push_back({b.right, b.color});
    trailVertices.push_back({a.left, a.color});
    trailVertices.push_back({b.right, b.color});
    trailVertices.push_back({b.left, b.color});
  }
}

}  // namespace engine
