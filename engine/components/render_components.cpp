// Mesh renderers, cameras, lights, trails and blob shadows; see render_components.h.
#include "engine/components/render_components.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/components/render_system.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"

namespace engine {

// Connects the visual components to the render system and registers their fields. Mesh renderers
// join and leave the system as they are enabled and disabled, while RenderSettings writes straight
// into its lighting and frame settings, which is also how Sky applies its values. Cameras and
// trails keep their own state and work from their object's transform. Without a current render
// system the setters do nothing and the getters fall back to fixed values.
void MeshRenderer::onEnable() {
  if (RenderSystem* system = currentRenderer()) system->addRenderer(*this);
}

void MeshRenderer::onDisable() {
  if (RenderSystem* system = currentRenderer()) system->removeRenderer(*this);
}

// One effect per shader name, found by a linear search. Adding another shader can reallocate
// m_effects, so a returned reference should not be held across calls.
PostEffect& Camera::postEffect(std::string_view shader) {
  for (PostEffect& effect : m_effects)
    if (effect.shader() == shader) return effect;
  m_effects.emplace_back(std::string(shader));
  return m_effects.back();
}

CameraView Camera::toView() const {
  CameraView view;
  view.position = transform().position();
  view.rotation = transform().rotation();
  view.fieldOfView = fieldOfView;
  view.nearPlane = nearClip;
  view.farPlane = farClip;
  return view;
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world) const {
  RenderSystem* system = currentRenderer();
  // Without a render system a 1280 x 720 frame is assumed, so the projection still has a size to
  // work with.
  const glm::vec2 size = system ? system->screenSize() : glm::vec2(1280, 720);
  return toView().worldToScreen(world, size);
}

Camera* Camera::main() {
  Runtime* runtime = Runtime::current();
  if (!runtime) return nullptr;
  Camera* first = nullptr;
  for (Camera* camera : runtime->scene().findObjectsOfType<Camera>()) {
    // A tagged camera ends the search at once; the first one found is remembered in case none has
    // the tag.
    if (camera->gameObject().compareTag("MainCamera")) return camera;
    if (!first) first = camera;
  }
  return first;
}

void TrailRenderer::lateUpdate() {
  const double now = scene().time().time();
  // New points go in at the front, so the oldest is at the back and the loop can stop at the first
  // one young enough. With time 0.6 and now 10.0, a point born at 9.3 goes and one born at 9.5
  // stays.
  while (!m_points.empty() && now - m_points.back().born > static_cast<double>(time))
    m_points.pop_back();
  const glm::vec3 head = transform().position();
  if (m_points.empty() || glm::distance(m_points.front().position, head) >= minVertexDistance)
    m_points.push_front({head, now});
  else
    m_points.front().position = head;
}

namespace RenderSettings {

void setAmbientLight(Color color) {
  // The lighting holds three components, so alpha is dropped here and ambientLight gives back 1.
  if (RenderSystem* system = currentRenderer()) system->lighting().ambient = glm::vec3(color);
}

Color ambientLight() {
  RenderSystem* system = currentRenderer();
  return system ? Color(system->lighting().ambient, 1.0f) : Color(0.42f, 0.45f, 0.52f, 1.0f);
}

void setSky(const SkyStyle& sky) {
  if (RenderSystem* system = currentRenderer()) system->frameSettings().sky = sky;
}

void setFog(float start, float end) {
  if (RenderSystem* system = currentRenderer()) {
    system->frameSettings().fogStart = start;
    system->frameSettings().fogEnd = end;
  }
}

}  // namespace RenderSettings

// Values are read once, on enable; changing a field later has no effect until the component is
// enabled again.
void Sky::onEnable() {
  SkyStyle style;
  style.zenith = glm::vec3(zenith);
  style.horizon = glm::vec3(horizon);
  style.ground = glm::vec3(ground);
  style.sunGlow = sunGlow;
  RenderSettings::setSky(style);
  RenderSettings::setFog(fogStart, fogEnd);
}

// The quoted names are how data refers to the fields, so renaming one breaks data that uses it.
// The private handles and m_resolved are runtime state and are left out.
PUTT_COMPONENT(MeshRenderer) {
  type.field("mesh", &MeshRenderer::mesh)
      .field("color", &MeshRenderer::color)
      .field("texture", &MeshRenderer::texture)
      .field("lit", &MeshRenderer::lit)
      .field("transparent", &MeshRenderer::transparent)
      .field("specular", &MeshRenderer::specular);
}

PUTT_COMPONENT(Camera) {
  type.field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip);
}

PUTT_COMPONENT(Light) { type.field("color", &Light::color).field("intensity", &Light::intensity); }

PUTT_COMPONENT(Sky) {
  type.field("zenith", &Sky::zenith)
      .field("horizon", &Sky::horizon)
      .field("ground", &Sky::ground)
      .field("sunGlow", &Sky::sunGlow)
      .field("fogStart", &Sky::fogStart)
      .field("fogEnd", &Sky::fogEnd);
}

PUTT_COMPONENT(TrailRenderer) {
  type.field("time", &TrailRenderer::time)
      .field("startWidth", &TrailRenderer::startWidth)
      .field("endWidth", &TrailRenderer::endWidth)
      .field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .field("startColor", &TrailRenderer::startColor)
      .field("endColor", &TrailRenderer::endColor);
}

PUTT_COMPONENT(BlobShadowRenderer) {
  type.field("radius", &BlobShadowRenderer::radius)
      .field("opacity", &BlobShadowRenderer::opacity)
      .field("maxDistance", &BlobShadowRenderer::maxDistance);
}

}  // namespace engine
