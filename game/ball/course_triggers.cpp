// Hill, water and cup triggers; see course_triggers.h.
#include "game/ball/course_triggers.h"

#include "engine/components/audio_components.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "game/ball/ball_links.h"
#include "game/ball/ball_script.h"
#include "game/ball/game_script.h"
#include "game/core/hubs.h"

namespace game {

void HillTrigger::onTriggerEnter(engine::Collider& other) {
  if (BallScript* ball = other.gameObject().getComponent<BallScript>()) ball->onHill(true, hillPhysXMat);
}

void HillTrigger::onTriggerExit(engine::Collider& other) {
  if (BallScript* ball = other.gameObject().getComponent<BallScript>()) ball->onHill(false, hillPhysXMat);
}

void WaterTrigger::start() { findPlayer(); }

void WaterTrigger::findPlayer() {
  if (engine::GameObject* player = scene().findWithTag("Player")) {
    m_playerObj = engine::Ref<engine::GameObject>(player);
    m_ballScript = engine::Ref<BallScript>(player->getComponent<BallScript>());
  }
}

void WaterTrigger::onTriggerEnter(engine::Collider& other) {
  // The ball may be placed after this trigger's first frame (the match flow places it in its
  // own first frame): look for it again rather than stay inert for the whole hole.
  if (!m_ballScript) findPlayer();
  // Online the hole holds two balls tagged "Player", and the first one found may be the other
  // player's copy: the ball that entered is the one that falls out, if this client plays it.
  engine::GameObject& object = other.gameObject();
  BallScript* entered = object.getComponent<BallScript>();
  if (object.compareTag("Player") && entered && entered->enabled() && &object != m_playerObj.get()) {
    m_playerObj = engine::Ref<engine::GameObject>(object);
    m_ballScript = engine::Ref<BallScript>(entered);
  }
  BallScript* ball = m_ballScript.get();
  if (ball && m_playerObj && &object == m_playerObj.get()) ball->fallout();
}

void VictoryTrigger::onTriggerEnter(engine::Collider& other) {
  engine::GameObject& object = other.gameObject();
  BallScript* ball = object.getComponent<BallScript>();
  if (!object.compareTag("Player") || !ball || !ball->enabled()) return;
  // The proof that a hole was played into the cup rather than given up at the stroke limit.
  engine::Log::info(CUP_LOG_LINE);
  ball->victory();
  // The drop into the cup has its own sound where the cup carries a source for it.
  if (auto* drop = getComponent<engine::AudioSource>()) drop->play();
  if (BallSync* synchroniser = object.getComponent<BallSync>()) {
    synchroniser->markFinished();
    ball->AddScore();
  }
  BaseGameManager::gameover(true);
  GameManager::enterState(stateName(State::SHOWSCORE));
}

PUTT_COMPONENT(HillTrigger) {
  type.field("drawGizmos", &HillTrigger::drawGizmos)
      .field("color", &HillTrigger::color)
      .field("hillPhysXMat", &HillTrigger::hillPhysXMat);
}

PUTT_COMPONENT(WaterTrigger) {}

PUTT_COMPONENT(VictoryTrigger) {}

}  // namespace game
