// Ring effect, font resizer, widget filter and screenshots; see screen_tools.h.
#include "game/presentation/screen_tools.h"

#include <cmath>
#include <limits>
#include <system_error>

#include "engine/components/input_system.h"
#include "engine/components/render_components.h"
#include "engine/components/render_system.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "game/core/constants.h"
#include "game/core/misc.h"

namespace game {

// [SECTION] RadarEffect

float RadarEffect::advance(float angle, float rate, float seconds) {
  const float next = angle + rate * seconds;
  // NaN fails both comparisons below, so without this test it would be returned, stored in m_angle
  // and carried into every later frame. Starting over at 0 lets the ring recover.
  if (!std::isfinite(next)) return 0.0f;
  // Subtracting whole multiples handles a long frame that passes the end more than once: 0.45
  // holds two lengths of 0.2 and becomes 0.05. A value equal to RING_END is kept, so the ring does
  // reach its end.
  if (next > RING_END) return next - RING_END * std::floor(next / RING_END);
  // floor() rounds towards minus infinity, so -0.05 gives -1 and becomes 0.15: a shrinking ring
  // comes back in from the outer end.
  if (next < 0.0f) return next - RING_END * std::floor(next / RING_END);  // a negative rate
  return next;
}

engine::Camera* RadarEffect::camera() const {
  if (engine::Camera* own = getComponent<engine::Camera>()) return own;
  return engine::Camera::main();
}

engine::PostEffect* RadarEffect::effect() const {
  engine::Camera* cam = camera();
  return cam ? &cam->postEffect(engine::PostEffect::RING_SHADER) : nullptr;
}

void RadarEffect::onEnable() {
  if (engine::PostEffect* ring = effect()) ring->setEnabled(true);
}

void RadarEffect::onDisable() {
  engine::Camera* cam = camera();
  if (!cam) return;
  // The pass list is searched first, so the camera is asked for its ring pass only when it already
  // has one. For the same reason this method does not go through effect().
  bool hasRing = false;
  for (const engine::PostEffect& pass : cam->postEffects())
    hasRing = hasRing || pass.shader() == engine::PostEffect::RING_SHADER;
  if (hasRing) cam->postEffect(engine::PostEffect::RING_SHADER).setEnabled(false);
}

void RadarEffect::update() { m_angle = advance(m_angle, rotateRate, scene().time().deltaTime()); }

void RadarEffect::lateUpdate() {
  engine::PostEffect* ring = effect();
  if (!ring) return;
  // camera() is looked up again on each call, so the main camera may be another one than in
  // onEnable(). Enabling here as well makes the pass run on whichever camera receives the values.
  ring->setEnabled(true);
  ring->setFloat("m_startRing", m_angle);
  ring->setFloat("m_width", ringWidth);
  ring->setFloat("m_ringBorder", ringBorder);
  ring->setColor("m_colorBonus", colorBonus);
}

PUTT_COMPONENT(RadarEffect) {
  type.field("ringWidth", &RadarEffect::ringWidth)
      .field("m_angle", &RadarEffect::m_angle)
      .field("rotateRate", &RadarEffect::rotateRate)
      .field("colorBonus", &RadarEffect::colorBonus)
      .field("ringBorder", &RadarEffect::ringBorder);
}

// [SECTION] FontResizer

void FontResizer::start() {
  SCALAR = Constants::getScreenScalar();
  resizeGUITexts(SCALAR);
}

void FontResizer::resizeGUITexts(glm::vec2 scalar) {
  for (engine::LegacyText* text : scene().findObjectsOfType<engine::LegacyText>(true)) {
    Misc::resizeGUIText(text, scalar);
    Misc::changeFont(text, scalar);
  }
}

PUTT_COMPONENT(FontResizer) {}

// [SECTION] IgnoreUiRaycastWhenInactive

bool IgnoreUiRaycastWhenInactive::isRaycastLocationValid(glm::vec2 /*screenPoint*/,
                                                         const engine::Camera* /*eventCamera*/) const {
  return gameObject().activeInHierarchy();
}

PUTT_COMPONENT(IgnoreUiRaycastWhenInactive) {}

// [SECTION] TakeScreenshot

std::optional<std::filesystem::path> TakeScreenshot::dataFolder(const engine::Runtime& runtime) {
  const engine::Store* store = runtime.service<engine::Store>();
  // An empty file path counts as having no folder: its parent would be empty too, and the capture
  // would become a relative path in the working directory.
  if (!store || !store->persistent() || store->filePath().empty()) return std::nullopt;
  return store->filePath().parent_path();
}

void TakeScreenshot::update() {
  const engine::Input* input = engine::currentInput();
  if (input && input->keyWentDown(engine::Key::Space)) capture();
}

std::optional<std::filesystem::path> TakeScreenshot::capture() {
  engine::Runtime& runtime = scene().runtime();
  const std::optional<std::filesystem::path> folder = dataFolder(runtime);
  if (!folder) {
    engine::Log::error("captureScreenshot: no data folder (the saved data is kept in memory)");
    return std::nullopt;
  }
  const std::string prefix = "screenshot-" + std::to_string(runtime.currentSceneIndex()) + "-";
  // A negative scene-set number would put a second dash into the name, as in
  // "screenshot-3--1.png".
  if (screenNom < 0) screenNom = 0;
  std::filesystem::path path = *folder / (prefix + std::to_string(screenNom) + ".png");
  // With an error code, exists() reports a failed lookup as false instead of throwing, so the
  // search ends and that number is used.
  std::error_code error;
  // With numbers 0 and 1 taken and screenNom 0, the loop stops at 2, and the next capture starts
  // from 3. The search ends one below the largest int, which leaves room for the increment after
  // it.
  while (std::filesystem::exists(path, error) && screenNom < std::numeric_limits<int>::max() - 1)
    path = *folder / (prefix + std::to_string(++screenNom) + ".png");
  engine::Log::info("captureScreenshot:" + path.string());
  if (engine::RenderSystem* renderer = engine::currentRenderer())
    renderer->requestScreenshot(path.string());
  // The capture has only been requested, so its file may not be on disk yet. Counting up now keeps
  // a second capture from choosing the same name.
  ++screenNom;
  return path;
}

PUTT_COMPONENT(TakeScreenshot) { type.field("screenNom", &TakeScreenshot::screenNom); }

}  // namespace game
