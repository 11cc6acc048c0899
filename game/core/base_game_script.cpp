// The round-end presentation component; see base_game_script.h.
#include "game/core/base_game_script.h"

#include "engine/components/audio_components.h"
#include "engine/components/render_components.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/ui/ui.h"
#include "game/core/hubs.h"

namespace game {

namespace {

// Tells whether a camera already carries the grayscale pass, switched on or off, without adding
// one. Both start() and grayScale() ask this first, because postEffect() gives a camera that lacks
// the pass a new one.
bool hasGrayscale(const engine::Camera& camera) {
  for (const engine::PostEffect& effect : camera.postEffects())
    if (effect.shader() == engine::PostEffect::GRAYSCALE_SHADER) return true;
  return false;
}

}  // namespace

void BaseGameScript::awake() {
  engine::Time& time = scene().runtime().time();
  time.setTargetFrameRate(framerate);
  time.setTimeScale(0.0f);
}

void BaseGameScript::start() {
  engine::Camera* found = nullptr;
  // The search includes inactive objects and stops at the first match. A pass found here keeps its
  // own on/off setting; only one added below is switched on.
  for (engine::Camera* camera : scene().findObjectsOfType<engine::Camera>(true)) {
    if (hasGrayscale(*camera)) {
      found = camera;
      break;
    }
  }
  if (!found) {
    found = engine::Camera::main();
    // A new pass starts switched on: the scene shows grey until the game starts.
    if (found) found->postEffect(engine::PostEffect::GRAYSCALE_SHADER).setEnabled(true);
  }
  m_grayScale = engine::Ref<engine::Camera>(found);
  // Runs last so that an override can already use grayScale().
  myStart();
}

void BaseGameScript::onEnable() {
  BaseGameManager::onGameStart.subscribe(*this, &BaseGameScript::onGameStart);
  BaseGameManager::onGameOver.subscribe(*this, &BaseGameScript::onGameOver);
}

// Mirrors onEnable() pair for pair: an Event keeps duplicates, so a handler left subscribed would
// run twice per event after the next enable.
void BaseGameScript::onDisable() {
  BaseGameManager::onGameStart.unsubscribe(*this, &BaseGameScript::onGameStart);
  BaseGameManager::onGameOver.unsubscribe(*this, &BaseGameScript::onGameOver);
}

void BaseGameScript::onDestroy() {
  engine::Time& time = scene().runtime().time();
  // The exact comparison works because awake() stored this same 0. Any other value was set
  // elsewhere and is left alone, as is a 0 set after the game started.
  if (!m_started && time.timeScale() == 0.0f) time.setTimeScale(1.0f);
}

engine::PostEffect* BaseGameScript::grayScale() const {
  engine::Camera* camera = m_grayScale.get();
  // Checked again at each call, so a pass removed since start() yields null instead of being
  // created anew.
  if (!camera || !hasGrayscale(*camera)) return nullptr;
  return &camera->postEffect(engine::PostEffect::GRAYSCALE_SHADER);
}

void BaseGameScript::onGameStart() {
  if (wantToDisableGrayScaleOnStart) {
    if (engine::PostEffect* grey = grayScale()) grey->setEnabled(false);
  }
  // Outside the grey check, so time runs again even when the grey view is kept or missing.
  scene().runtime().time().setTimeScale(1.0f);
  m_started = true;
}

void BaseGameScript::onGameOver(bool vic) {
  // Deactivates the whole object holding each text, so its other components go too.
  for (engine::LegacyText* text : scene().findObjectsOfType<engine::LegacyText>(true))
    text->gameObject().setActive(false);
  m_gameover = true;
  m_victory = vic;
  if (engine::PostEffect* grey = grayScale()) grey->setEnabled(true);
  if (vic) {
    playAudioClip(onVictoryAC);
    setLightIntensity(victoryLightIntensity);
  } else {
    playAudioClip(onDefeatAC);
    setLightIntensity(deafeatLightIntensity);
  }
}

void BaseGameScript::setLightIntensity(float intensity) {
  if (engine::Light* light = scene().findObjectOfType<engine::Light>()) light->intensity = intensity;
}

void BaseGameScript::playAudioClip(const std::string& ac) {
  if (ac.empty()) return;
  if (engine::AudioSource* source = getComponent<engine::AudioSource>()) source->playOneShot(ac);
}

// The run flags m_gameover, m_victory and m_started are not registered here.
PUTT_COMPONENT(BaseGameScript) {
  type.field("deafeatLightIntensity", &BaseGameScript::deafeatLightIntensity)
      .field("victoryLightIntensity", &BaseGameScript::victoryLightIntensity)
      .field("onDefeatAC", &BaseGameScript::onDefeatAC)
      .field("onVictoryAC", &BaseGameScript::onVictoryAC)
      .field("framerate", &BaseGameScript::framerate)
      .field("wantToDisableGrayScaleOnStart", &BaseGameScript::wantToDisableGrayScaleOnStart);
}

}  // namespace game
