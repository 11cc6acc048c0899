// Hill, water and cup triggers; see course_triggers.h.
#include "game/ball/course_triggers.h"

#include <algorithm>
#include <cmath>

#include "engine/components/audio_components.h"
#include "engine/components/physics_components.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/log/log.h"
#include "game/ball/ball_links.h"
#include "game/ball/ball_script.h"
#include "game/ball/game_script.h"
#include "game/core/hubs.h"

namespace game {

namespace {
constexpr float CUP_DEPTH_BELOW_GREEN = 0.02f;  // the cup object stands this far under the green
constexpr float CUP_DROP = 0.2f;                // how deep a taken ball lies below the green
constexpr float LIP_SWING_DEGREES = 35.0f;      // how far the rim turns a lipping ball
}  // namespace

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

glm::vec3 VictoryTrigger::openingCentre() const {
  // The trigger sits inside the cup; the cup object (its parent) stands just under the green.
  const engine::Transform* parent = transform().parent();
  const glm::vec3 cup = parent ? parent->position() : transform().position();
  return {cup.x, cup.y + CUP_DEPTH_BELOW_GREEN, cup.z};
}

VictoryTrigger::Crossing VictoryTrigger::crossing(glm::vec3 ball, glm::vec3 velocity, float ballRadius) const {
  const glm::vec3 centre = openingCentre();
  const glm::vec2 offset(centre.x - ball.x, centre.z - ball.z);
  if (glm::length(offset) >= openingRadius || ball.y > centre.y + 2.0f * ballRadius) return Crossing::Outside;
  const glm::vec2 travel(velocity.x, velocity.z);
  const float speed = glm::length(travel);
  float off = 0.0f;
  if (speed > 1e-4f) {
    // How far from the centre the ball's line passes, as a share of the radius; a ball moving
    // away from the centre has already passed its nearest point and is judged from here.
    const glm::vec2 direction = travel / speed;
    const float ahead = glm::dot(offset, direction);
    const float across = std::abs(direction.x * offset.y - direction.y * offset.x);
    off = (ahead > 0.0f ? across : glm::length(offset)) / openingRadius;
  }
  const float share = std::sqrt(std::max(0.0f, 1.0f - off * off));
  if (speed <= captureSpeed * share) return Crossing::Drops;
  if (speed <= lipOutSpeed * share) return Crossing::LipsOut;
  return Crossing::HopsOver;
}

void VictoryTrigger::watch(BallScript& ball) {
  engine::Rigidbody* body = ball.getComponent<engine::Rigidbody>();
  if (!body || !ball.enabled() || ball.hasWon()) return;
  const glm::vec3 position = ball.getPos();
  const glm::vec3 velocity = body->velocity();
  const auto* sphere = ball.getComponent<engine::SphereCollider>();
  const float radius = sphere ? sphere->radius : 0.1f;
  switch (crossing(position, velocity, radius)) {
    case Crossing::Outside:
      m_lipped = false;
      return;
    case Crossing::Drops: {
      // Into the cup, against its side nearest to where the ball came over the opening.
      const glm::vec3 centre = openingCentre();
      glm::vec3 side(position.x - centre.x, 0.0f, position.z - centre.z);
      const float reach = std::max(0.0f, openingRadius - radius - 0.02f);
      if (glm::length(side) > reach) side = glm::normalize(side) * reach;
      body->setVelocity(glm::vec3(0.0f));
      body->setAngularVelocity(glm::vec3(0.0f));
      body->setPosition(centre + side + glm::vec3(0.0f, radius - CUP_DROP, 0.0f));
      take(ball);
      return;
    }
    case Crossing::LipsOut: {
      if (m_lipped) return;
      m_lipped = true;
      // Caught by the far edge: swung round the rim, away from the side of the centre.
      const glm::vec3 centre = openingCentre();
      const glm::vec2 travel(velocity.x, velocity.z);
      const glm::vec2 toCentre(centre.x - position.x, centre.z - position.z);
      const float side = travel.x * toCentre.y - travel.y * toCentre.x >= 0.0f ? -1.0f : 1.0f;
      const float angle = glm::radians(LIP_SWING_DEGREES) * side;
      const glm::vec2 turned(travel.x * std::cos(angle) - travel.y * std::sin(angle),
                             travel.x * std::sin(angle) + travel.y * std::cos(angle));
      body->setVelocity({turned.x * lipOutKeep, velocity.y, turned.y * lipOutKeep});
      body->setAngularVelocity(body->angularVelocity() * lipOutKeep);
      return;
    }
    case Crossing::HopsOver:
      return;
  }
}

void VictoryTrigger::onTriggerEnter(engine::Collider& other) {
  engine::GameObject& object = other.gameObject();
  BallScript* ball = object.getComponent<BallScript>();
  if (!object.compareTag("Player") || !ball || !ball->enabled() || ball->hasWon()) return;
  take(*ball);
}

void VictoryTrigger::take(BallScript& ball) {
  engine::GameObject& object = ball.gameObject();
  // The proof that a hole was played into the cup rather than given up at the stroke limit.
  engine::Log::info(CUP_LOG_LINE);
  ball.victory();
  // The drop into the cup has its own sound where the cup carries a source for it.
  if (auto* drop = getComponent<engine::AudioSource>()) drop->play();
  if (BallSync* synchroniser = object.getComponent<BallSync>()) {
    synchroniser->markFinished();
    ball.AddScore();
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

PUTT_COMPONENT(VictoryTrigger) {
  type.field("openingRadius", &VictoryTrigger::openingRadius)
      .field("captureSpeed", &VictoryTrigger::captureSpeed)
      .field("lipOutSpeed", &VictoryTrigger::lipOutSpeed)
      .field("lipOutKeep", &VictoryTrigger::lipOutKeep);
}

}  // namespace game
