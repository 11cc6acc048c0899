// The player's ball; see ball_script.h.
#include "game/ball/ball_script.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>
#include <cmath>

#include "engine/components/audio_components.h"
#include "engine/components/input_system.h"
#include "engine/components/physics_components.h"
#include "engine/components/render_components.h"
#include "engine/components/render_system.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/ui/ui.h"
#include "game/ball/ball_links.h"
#include "game/ball/course_triggers.h"
#include "game/ball/game_script.h"
#include "game/core/game_config.h"
#include "game/core/hubs.h"
#include "game/core/saved_data.h"
#include "game/game_layers.h"

namespace game {

const std::string& ballModeName(BallMode mode) {
  static const std::array<std::string, 8> NAMES = {"INIT", "ON_TEE", "AIM",  "ACTION",
                                                   "FALL", "NULL",   "WIN",  "BIRDS_EYE"};
  const auto index = static_cast<std::size_t>(mode);
  return index < NAMES.size() ? NAMES[index] : NAMES[0];
}

// [SECTION] Helpers

engine::Rigidbody* BallScript::body() const { return getComponent<engine::Rigidbody>(); }

engine::Collider* BallScript::ownCollider() const { return getComponent<engine::Collider>(); }

bool BallScript::onPhoneOrTablet() const {
  const engine::Input* input = engine::currentInput();
  return input && engine::isHandheld(input->platform());
}

bool BallScript::timeRunsNormally() const { return scene().time().timeScale() == 1.0f; }

void BallScript::playOnce(const std::string& clip, float volumeScale) {
  if (clip.empty()) return;
  if (auto* source = getComponent<engine::AudioSource>()) source->playOneShot(clip, volumeScale);
}

void BallScript::spawnEffect(const engine::TemplateRef& effect) {
  if (effect.empty()) return;
  if (engine::GameObject* copy =
          scene().runtime().instantiate(effect, getPos(), glm::quat(1, 0, 0, 0)))
    scene().destroy(*copy, 2.0f);
}

glm::vec3 BallScript::getPos() const { return transform().position(); }

glm::vec3 BallScript::getHolePos() const {
  const glm::vec3 ball = getPos();
  if (!m_hole) return ball;
  const glm::vec3 cup = m_hole->transform().position();
  return {cup.x, ball.y, cup.z};
}

glm::vec3 BallScript::aimPoint() const {
  // Where a wall stands between the ball and the cup (a dog-leg, a U-turn), the aim goes along
  // the hole's route instead: to the furthest of its points in sight, at the ball's height.
  const glm::vec3 ball = getPos();
  const glm::vec3 cup = getHolePos();
  std::vector<glm::vec3> route;
  for (int i = 0;; ++i) {
    const engine::GameObject* point = scene().findByPath("Course/Route/Point " + std::to_string(i));
    if (!point) break;
    route.push_back(point->transform().position());
  }
  if (route.empty()) return cup;
  const std::uint32_t walls = engine::layerBit(layers::WALL) | engine::layerBit(layers::PAPER_MACHE) | engine::layerBit(layers::TRIANGLE);
  auto inSight = [&](glm::vec3 target) {
    const glm::vec3 to = target - ball;
    const float distance = glm::length(to);
    return distance < 1e-4f || !engine::Physics::raycast(ball, to / distance, distance, walls);
  };
  if (inSight(cup)) return cup;
  for (auto point = route.rbegin(); point != route.rend(); ++point) {
    const glm::vec3 target(point->x, ball.y, point->z);
    if (glm::distance(target, ball) > 0.3f && inSight(target)) return target;
  }
  return cup;
}

void BallScript::lookAtHole() {
  if (engine::GameObject* aim = m_smoothRotateObject.get()) {
    // The aim object follows the ball only once a frame; a ball just put back (respawn) must
    // aim from where it now is, not from where it fell.
    aim->transform().setPosition(getPos());
    const glm::vec3 direction = aimPoint() - aim->transform().position();
    if (glm::length(direction) > 1e-5f) aim->transform().setRotation(engine::lookRotation(direction));
  }
}

bool BallScript::isNotAiming() const {
  const AimView* camera = scene().findObjectOfType<AimView>();
  return camera && camera->flyInDone();
}

void BallScript::enableTrail(bool enabled) {
  engine::GameObject* trail = m_trail.get();
  if (!trail) return;
  // The aim line is drawn by a mesh renderer or a trail renderer, whichever the ball carries.
  if (auto* line = trail->getComponent<engine::MeshRenderer>()) line->setEnabled(enabled);
  if (auto* ribbon = trail->getComponent<engine::TrailRenderer>()) ribbon->setEnabled(enabled);
}

void BallScript::stop() {
  engine::Rigidbody* rigidbody = body();
  if (!rigidbody || rigidbody->isKinematic) return;
  rigidbody->setVelocity(glm::vec3(0.0f));
  rigidbody->setAngularVelocity(glm::vec3(0.0f));
}

// [SECTION] Lifecycle

void BallScript::init() {
  if (body())
    if (engine::Collider* collider = ownCollider()) m_initalMaterial = collider->sharedMaterial();
  if (engine::GameObject* hole = scene().findWithTag("Hole")) m_hole = engine::Ref<engine::GameObject>(hole);
  stop();
}

void BallScript::start() {
  engine::GameObject& aim = scene().createObject("Rotation_OBJ");
  aim.transform().setPositionAndRotation(getPos(), transform().rotation());
  m_smoothRotateObject = engine::Ref<engine::GameObject>(aim);
  init();
  m_invertedX = SavedData::golfXAxis();
  m_deafultPos = getPos();
  m_deafultRot = transform().rotation();
  if (engine::Rigidbody* rigidbody = body()) {
    m_initalLinearDrag = rigidbody->drag;
    m_initalAngularDrag = rigidbody->angularDrag;
  }
  m_gameScript = engine::Ref<GameScript>(scene().findObjectOfType<GameScript>());
  if (engine::Transform* node = transform().find("TrailNode")) {
    m_trailNode = engine::Ref<engine::GameObject>(node->gameObject());
    if (engine::Transform* trail = node->find("Trail"))
      m_trail = engine::Ref<engine::GameObject>(trail->gameObject());
  }
  enableTrail(false);
  lookAtHole();
}

void BallScript::onEnable() {
  BaseGameManager::onTimeout.subscribe(*this, &BallScript::timeUp);
}

void BallScript::onDisable() {
  BaseGameManager::onTimeout.unsubscribe(*this, &BallScript::timeUp);
}

void BallScript::onDestroy() {
  if (engine::GameObject* aim = m_smoothRotateObject.get()) scene().destroy(*aim);
}

void BallScript::update() {
  if (!m_gameScript)
    m_gameScript = engine::Ref<GameScript>(scene().findObjectOfType<GameScript>());
  engine::GameObject* aim = m_smoothRotateObject.get();
  if (!aim) return;
  aim->transform().setPosition(getPos());
  // While aiming the ball faces its aim at once: the view and the stroke follow the pointer
  // and the keys without lag. Otherwise it turns by the same share of the remaining angle
  // per second at any frame rate.
  if (m_ballMode == BallMode::AIM) {
    transform().setRotation(aim->transform().rotation());
    return;
  }
  // A rolling ball's pose belongs to the physics.
  if (const engine::Rigidbody* rigidbody = body(); rigidbody && !rigidbody->isKinematic) return;
  const float factor = 1.0f - std::exp(-2.0f * scene().time().deltaTime());
  transform().setRotation(glm::slerp(transform().rotation(), aim->transform().rotation(), factor));
}

void BallScript::lateUpdate() {
  if (engine::Input* input = engine::currentInput()) {
    const bool playing = m_ballMode == BallMode::AIM || m_ballMode == BallMode::ACTION ||
                         m_ballMode == BallMode::FALL || m_ballMode == BallMode::BIRDS_EYE;
    if (playing && timeRunsNormally()) input->setCursorVisible(true);
  }
  if (m_ballMode != BallMode::INIT) updateInputForBall();
  m_frameStartTime = frameEndOnStepClock();
}

// [SECTION] Modes

void BallScript::setMode(BallMode mode) {
  BallManager::enterState(ballModeName(mode));
  if (m_ballMode == BallMode::WIN) {
    if (engine::Rigidbody* rigidbody = body()) rigidbody->setKinematic(true);
    m_won = true;
    return;
  }
  if (!m_won) m_ballMode = mode;
}

void BallScript::updateInputForBall() {
  // A press belongs to the aim only when it is made there: one held down into the aim (from
  // a panel, the roll, the fly-in or the pause) starts no swing until it is let go.
  if (const engine::Input* input = engine::currentInput()) {
    if (!input->pointerHeld(engine::PointerButton::Primary))
      m_pressNotOurs = false;
    else if (!m_fireStart && (m_ballMode != BallMode::AIM || GameConfig::getPaused() || !isNotAiming() || m_won || aimDisabled))
      m_pressNotOurs = true;
  }
  // A swing under the pause is dropped, not fired on resume: the release went to the panel.
  if (GameConfig::getPaused()) cancelSwing();
  if (GameConfig::getPaused() || m_ballMode == BallMode::WIN) return;
  updateBallMode(scene().time().deltaTime());
}

void BallScript::updateBallMode(float dt) {
  switch (m_ballMode) {
    case BallMode::ON_TEE: handleOnTee(dt); break;
    case BallMode::AIM:
      handleAim(dt);
      showAimPower();
      break;
    case BallMode::ACTION:  // rolling and falling run on the physics steps (fixedUpdate)
    case BallMode::FALL:
      break;
    case BallMode::BIRDS_EYE: handleBirdsEye(dt); break;
    case BallMode::INIT:
    case BallMode::NULL_MODE:
    case BallMode::WIN:
      break;
  }
}

void BallScript::handleBirdsEye(float /*dt*/) {
  const engine::Input* input = engine::currentInput();
  if (input && input->keyWentDown(engine::Key::Tab)) setMode(BallMode::AIM);
}

void BallScript::handleOnTee(float /*dt*/) {
  engine::Input* input = engine::currentInput();
  engine::Rigidbody* rigidbody = body();
  if (input) input->setCursorVisible(true);
  if (rigidbody) rigidbody->setUseGravity(false);
  if (!input || !input->pointerHeld(engine::PointerButton::Primary)) return;
  if (rigidbody) rigidbody->setUseGravity(true);
  m_deafultPos = getPos() - glm::vec3(0.0f, 1.0f, 0.0f);
  if (rigidbody)
    rigidbody->setPosition(m_deafultPos);
  else
    transform().setPosition(m_deafultPos);
  input->resetAxes();
  if (GameScript* controller = m_gameScript.get()) controller->placeBall();
  lookAtHole();
}

void BallScript::handleAim(float dt) {
  engine::Input* input = engine::currentInput();
  if (!isNotAiming()) {
    enableTrail(false);
    // The aim follows the pointer and the keys while the view still flies in; the swing waits.
    if (input && !m_won && !aimDisabled) turnAim(*input, dt);
    return;
  }
  if (m_won || aimDisabled) return;
  if (!input) return;
  if (input->keyWentDown(engine::Key::Tab)) setMode(BallMode::BIRDS_EYE);
  turnAim(*input, dt);
  enableTrail(true);

  // The ball holds still while aiming, once it has landed (a ball put back from above
  // drops onto its spot first).
  if (engine::Rigidbody* rigidbody = body();
      rigidbody && (rigidbody->isKinematic || glm::length(rigidbody->velocity()) < LANDED_SPEED))
    rigidbody->setKinematic(true);

  // The swing by keys or pad: it starts on a press made in the aim (a press a panel button
  // took is not one) and the putt goes when the button is let go.
  const bool keyHeld = input->buttonHeld(engine::NamedButton::Select) &&
                       (m_keySwing || input->buttonWentDown(engine::NamedButton::Select));
  if (m_keySwing && !keyHeld) {
    m_keySwing = false;
    m_fireStart = false;
    scheduleStroke(frameEndOnStepClock());
    return;
  }
  if (keyHeld) {
    if (!m_keySwing) startSwing();
    m_keySwing = true;
    changePower(dt);
    return;
  }

  // The meter runs for as long as the control was held in this frame, measured to the press
  // and the release themselves, so one hold gives one power at any frame rate. A swing starts
  // only with a press made in the aim: a press on a panel button (pause) is the panel's.
  const float held = input->pointerHeldSeconds(engine::PointerButton::Primary);
  const bool handheld = engine::isHandheld(input->platform());
  if (!handheld) {
    if (!input->pointerHeld(engine::PointerButton::Primary)) {
      if (m_fireStart) noteRelease();
      return;
    }
    if (!m_fireStart) {
      const engine::UISystem* ui = engine::currentUi();
      if (ui && ui->pointerOverWidget()) m_pressNotOurs = true;
      if (m_pressNotOurs) return;
      startSwing();
    }
  } else if (!m_fireStart) {
    return;
  }
  changePower(handheld ? dt : held);
}

void BallScript::noteRelease() {
  const engine::Input* input = engine::currentInput();
  if (!m_fireStart || !input) return;
  m_fireStart = false;
  // The rest of the hold, up to the release, and where in this frame the release came: the
  // stroke goes in the physics step that holds that moment, whatever the frame rate.
  const float held = input->pointerHeldSeconds(engine::PointerButton::Primary);
  changePower(held);
  const engine::Time& clock = scene().time();
  const float frame = clock.unscaledDeltaTime();
  const float share = frame > 0.0f ? std::clamp(held / frame, 0.0f, 1.0f) : 1.0f;
  scheduleStroke(m_frameStartTime + static_cast<double>(share * frame * clock.timeScale()));
}

double BallScript::frameEndOnStepClock() const {
  // The physics steps keep a clock of their own, which a scene load sets apart from the
  // frames' by up to a step: the last step's time plus the time run past it.
  return m_lastStepTime + static_cast<double>(scene().time().fixedStepAlpha() * scene().time().fixedDeltaTime());
}

void BallScript::startSwing() {
  // Every swing rises from the bottom of the meter.
  m_fireStart = true;
  m_currentPower = std::max(m_currentPower, MIN_POWER);
  m_powerDir = 1.0f;
}

void BallScript::scheduleStroke(double at) {
  m_strokeDue = true;
  m_strokeAt = at;
}

void BallScript::cancelSwing() {
  if (!m_fireStart && !m_keySwing && !m_strokeDue) return;
  m_fireStart = false;
  m_keySwing = false;
  m_strokeDue = false;
  m_currentPower = 0.0f;
  m_powerDir = 1.0f;
}

void BallScript::fixedUpdate() {
  m_lastStepTime = scene().time().time();
  if (GameConfig::getPaused() || m_ballMode == BallMode::WIN) return;
  const float step = scene().time().fixedDeltaTime();
  switch (m_ballMode) {
    case BallMode::AIM: {
      const engine::Input* input = engine::currentInput();
      if (m_fireStart && !m_keySwing && input && !engine::isHandheld(input->platform()) &&
          !input->pointerHeld(engine::PointerButton::Primary))
        noteRelease();
      if (m_strokeDue && scene().time().time() + 1e-6 >= m_strokeAt) {
        m_strokeDue = false;
        fireBall(m_currentPower * ballForce);
      }
      break;
    }
    case BallMode::ACTION: handleAction(step); break;
    case BallMode::FALL: handleFall(step); break;
    default: break;
  }
}

void BallScript::turnAim(const engine::Input& input, float dt) {
  engine::GameObject* aim = m_smoothRotateObject.get();
  if (!aim) return;
  const float yaw = engine::eulerFromQuat(aim->transform().rotation()).y;
  aim->transform().setRotation(engine::quatFromEuler({0.0f, yaw, 0.0f}));
  float turn = input.getAxis("Mouse X");
  if (engine::isHandheld(input.platform())) {
    turn = 0.0f;
    // A finger turns the aim as far as the same movement of the mouse would: its movement in
    // pixels is scaled like the pointer axis, so one rotateSpeed suits both.
    if (input.touchCount() > 0 && !m_fireStart && input.touch(0).phase == engine::TouchPhase::Moved)
      turn = input.touch(0).deltaPosition.x * engine::Input::MOUSE_AXIS_PER_PIXEL;
  }
  float degrees = turn * rotateSpeed + keyTurnDegrees(input, dt);
  if (m_invertedX == 1) degrees = -degrees;
  aim->transform().setRotation(aim->transform().rotation() * engine::quatFromEuler({0.0f, degrees, 0.0f}));
}

float BallScript::keyTurnDegrees(const engine::Input& input, float dt) {
  float axis = input.padAxis(engine::PadAxis::LeftX);
  if (input.keyHeld(engine::Key::Right)) axis += 1.0f;
  if (input.keyHeld(engine::Key::Left)) axis -= 1.0f;
  return std::clamp(axis, -1.0f, 1.0f) * KEY_TURN_DEGREES_PER_SECOND * dt;
}

// The aim arrow on the ground grows with the power meter: from under half its built length at
// no power to nearly twice it at full power, its tail staying just ahead of the ball.
void BallScript::showAimPower() {
  engine::GameObject* trail = m_trail.get();
  if (!trail) return;
  engine::Transform& t = trail->transform();
  if (!m_aimLine) {
    const auto* line = trail->getComponent<engine::MeshRenderer>();
    m_aimLine = AimLine{t.localScale().z, t.localPosition().z, line ? line->mesh.size.z : 1.0f};
  }
  constexpr float SHORTEST = 0.45f;
  constexpr float LONGEST = 1.9f;
  const float grow = SHORTEST + (LONGEST - SHORTEST) * std::clamp(m_currentPower, 0.0f, 1.0f);
  glm::vec3 scale = t.localScale();
  scale.z = m_aimLine->scale * grow;
  glm::vec3 position = t.localPosition();
  // The line is centred on its position: it moves on by half its growth to keep its tail put.
  const float built = m_aimLine->length * m_aimLine->scale;
  position.z = m_aimLine->centre - built * 0.5f + built * grow * 0.5f;
  t.setLocalScale(scale);
  t.setLocalPosition(position);
}

void BallScript::changePower(float dt) {
  // The meter turns back at either end with the rest of the step, so a hold gives the same
  // power however it is cut into frames.
  m_currentPower += m_powerDir * powerSpeedChange * dt;
  for (int bounce = 0; bounce < 4 && (m_currentPower > 1.0f || (m_currentPower < MIN_POWER && m_powerDir < 0.0f));
       ++bounce) {
    if (m_currentPower > 1.0f) {
      m_currentPower = 2.0f - m_currentPower;
      m_powerDir = -1.0f;
    } else {
      m_currentPower = 2.0f * MIN_POWER - m_currentPower;
      m_powerDir = 1.0f;
    }
  }
  m_currentPower = std::clamp(m_currentPower, MIN_POWER, 1.0f);
}

void BallScript::fireBall(float currentForce) {
  m_deafultPos = getPos();
  // A soft putt sounds softer than a full one.
  playOnce(strokeAC, 0.35f + 0.65f * std::clamp(m_currentPower, 0.0f, 1.0f));
  engine::Rigidbody* rigidbody = body();
  if (!m_won && rigidbody) rigidbody->setKinematic(false);
  GameManager::enterState(stateName(State::ROLL));
  m_currentMaxRollTime = std::clamp(m_currentPower * maxRollTime, minRollTime, maxRollTime);
  const glm::vec3 direction = transform().rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
  m_fireDir = glm::normalize(direction);
  if (engine::GameObject* aim = m_smoothRotateObject.get())
    aim->transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  if (rigidbody) rigidbody->addForce(direction * currentForce, engine::ForceMode::Force);
  engine::Log::info("Adding Force");
  if (GameScript* controller = m_gameScript.get()) controller->onRollMode();
  enableTrail(false);
  m_stoppedTime = 0.0f;
  if (rigidbody) {
    rigidbody->setDrag(m_initalLinearDrag);
    rigidbody->setAngularDrag(m_initalAngularDrag);
  }
  m_slowDown = false;
  m_rollTime = 0.0f;
  m_restTime = 0.0f;
  setMode(BallMode::ACTION);
}

// [SECTION] Rolling and stopping

void BallScript::handleAction(float dt) {
  engine::Rigidbody* rigidbody = body();
  if (VictoryTrigger* cup = cupOpening()) {
    cup->watch(*this);
    if (m_won) return;
  }
  float speed = rigidbody ? glm::length(rigidbody->velocity()) : 0.0f;
  // A ball at rest is done with at once, whenever in the roll; a ball on a hill never rests
  // (it rolls down), so there only the slow test and the time limit stop it.
  m_restTime = speed < REST_SPEED && !m_onHill ? m_restTime + dt : 0.0f;
  if (m_restTime >= REST_SECONDS) {
    stopBall();
    return;
  }
  if (m_slowDown && speed < minVelocity) m_stoppedTime += dt;
  if (m_stoppedTime > requiredStoppedTime) {
    stopBall();
    return;
  }
  m_rollTime += dt;
  // The roll time of a firm stroke is over early once the ball has lost its pace.
  if (m_rollTime > m_currentMaxRollTime || (m_rollTime > minRollTime && speed < PACE_LOST_SPEED)) {
    if (!m_onHill && rigidbody) {
      rigidbody->setDrag(slowDownDrag);
      rigidbody->setAngularDrag(slowDownAngularDrag);
    }
    m_slowDown = true;
  }
  // Once slowed, a crawling ball meets the lawn's rolling resistance, a steady braking that
  // brings it to rest instead of letting it creep on under damping alone. Hills keep their
  // own roll.
  if (m_slowDown && !m_onHill && rigidbody && speed > 0.0f && speed < CRAWL_SPEED) {
    const float kept = std::max(0.0f, speed - CRAWL_BRAKE * dt) / speed;
    rigidbody->setVelocity(rigidbody->velocity() * kept);
    rigidbody->setAngularVelocity(rigidbody->angularVelocity() * kept);
  }
  if (m_rollTime > 2.0f * maxRollTime) stopBall();
}

VictoryTrigger* BallScript::cupOpening() {
  if (!m_cupOpening && m_hole) m_cupOpening = engine::Ref<VictoryTrigger>(m_hole->getComponentInChildren<VictoryTrigger>());
  return m_cupOpening.get();
}

void BallScript::stopBall() {
  stop();
  // Held where it came to rest from this physics step on: a frame that runs further steps
  // before the aim takes over must not let it roll on, or it would rest elsewhere at a
  // lower frame rate.
  if (engine::Rigidbody* rigidbody = body(); rigidbody && m_ballMode == BallMode::ACTION) rigidbody->setKinematic(true);
  m_slowDown = false;
  m_currentPower = 0.0f;
  GameScript* controller = m_gameScript.get();
  if (controller) controller->onStrokeEnd();
  if (m_ballMode != BallMode::WIN) setMode(BallMode::AIM);
  // The last stroke the limit allows has come to rest outside the cup: the hole ends as given
  // up, rather than letting the player putt on past the limit.
  if (controller && controller->failedToGetInHole() && !m_won) controller->giveUp();
}

// [SECTION] Contacts

void BallScript::onCollisionEnter(const engine::Collision& collision) {
  if (!collision.gameObject) return;
  const int layer = collision.gameObject->layer();
  engine::Rigidbody* rigidbody = body();
  if (layer == layers::TRIANGLE) {
    const glm::vec3 normal = collision.contacts.empty() ? glm::vec3(0.0f) : collision.contacts[0].normal;
    if (rigidbody) rigidbody->setAngularVelocity(glm::vec3(0.0f));
    changeAngle(normal);
  } else if (layer == layers::BUMPER) {
    kickOffBumper(*collision.gameObject);
  } else if (layer == layers::WALL || layer == layers::PAPER_MACHE) {
    if (rigidbody) {
      rigidbody->setAngularVelocity(rigidbody->angularVelocity() * 0.65f);
      const glm::vec3 velocity = rigidbody->velocity();
      if (glm::length(velocity) > 1e-6f) m_fireDir = glm::normalize(velocity);
    }
  } else {
    // Anything else the ball runs into side-on (a step, a post, a turning arm) sounds too,
    // when hit hard enough to hear; the floor under it does not.
    if (isSideOn(collision) && impactSpeed(collision) >= CONTACT_SOUND_SPEED) playContactSound(collision);
    return;
  }
  spawnEffect(onWallHitGO);
  playContactSound(collision);
}

void BallScript::playContactSound(const engine::Collision& collision) {
  playOnce(wallHitAC, impactVolume(collision));
  ++m_contactSounds;
  m_lastContactSound = scene().time().time();
}

bool BallScript::isSideOn(const engine::Collision& collision) {
  glm::vec3 normal(0.0f);
  for (const engine::ContactPoint& point : collision.contacts) normal += point.normal;
  return glm::length(normal) > 1e-6f && std::abs(glm::normalize(normal).y) < 0.7f;
}

float BallScript::impactVolume(const engine::Collision& collision) const {
  if (!(fullImpactSpeed > 0.0f)) return 1.0f;
  return std::clamp(impactSpeed(collision) / fullImpactSpeed, MIN_IMPACT_VOLUME, 1.0f);
}

float BallScript::impactSpeed(const engine::Collision& collision) const {
  // How hard the ball met the surface: the speed the contact took out of it along the normal
  // (the impulses the solver applied, per unit of the ball's mass), or, when the contact was
  // reported before being solved, the speed it has along the normal.
  float impulse = 0.0f;
  glm::vec3 normal(0.0f);
  for (const engine::ContactPoint& point : collision.contacts) {
    impulse += point.impulse;
    normal += point.normal;
  }
  const engine::Rigidbody* rigidbody = body();
  const float mass = rigidbody && rigidbody->mass > 0.0f ? rigidbody->mass : 1.0f;
  float speed = impulse / mass;
  if (glm::length(normal) > 1e-6f)
    speed = std::max(speed, std::abs(glm::dot(collision.relativeVelocity, glm::normalize(normal))));
  return speed;
}

void BallScript::onCollisionStay(const engine::Collision& collision) {
  if (collision.gameObject && collision.gameObject->layer() == layers::TRIANGLE)
    if (engine::Rigidbody* rigidbody = body()) rigidbody->setAngularVelocity(glm::vec3(0.0f));
  // A ball that stays against a wall and is knocked into it again (sliding along it into a
  // corner, struck by a turning arm) is heard again, once the last sound has had a moment.
  if (collision.gameObject && isSideOn(collision) && impactSpeed(collision) >= CONTACT_SOUND_SPEED &&
      scene().time().time() - m_lastContactSound > static_cast<double>(CONTACT_SOUND_GAP))
    playContactSound(collision);
}

void BallScript::onCollisionExit(const engine::Collision& collision) {
  if (!collision.gameObject) return;
  engine::Rigidbody* rigidbody = body();
  if (collision.gameObject->layer() == layers::TRIANGLE && rigidbody &&
      !rigidbody->isKinematic)
    rigidbody->setAngularVelocity(glm::vec3(0.0f));
  // Only a rolling ball leaves the course: the put-back lifting a fallen ball off the
  // out-of-bounds ground ends that contact too, and is no second fall.
  if (collision.gameObject->compareTag("Respawn") && m_ballMode == BallMode::ACTION) fallout();
}

void BallScript::changeAngle(glm::vec3 normal) {
  engine::Rigidbody* rigidbody = body();
  if (!rigidbody) return;
  const float speed = glm::length(rigidbody->velocity());
  const glm::vec3 mirrored = m_fireDir - 2.0f * glm::dot(m_fireDir, normal) * normal;
  rigidbody->setVelocity(mirrored * speed);
  m_fireDir = mirrored;
}

void BallScript::kickOffBumper(const engine::GameObject& bumper) {
  engine::Rigidbody* rigidbody = body();
  if (!rigidbody || rigidbody->isKinematic || m_ballMode != BallMode::ACTION) return;
  // The post is round and pushes back: the ball goes off straight away from its axis, level
  // with the course, however it came in (the contact has already taken its approach).
  glm::vec3 away = transform().position() - bumper.transform().position();
  away.y = 0.0f;
  if (glm::length(away) < 1e-6f) return;
  const glm::vec3 direction = glm::normalize(away);
  const glm::vec3 velocity = rigidbody->velocity();
  const float speed = std::max(glm::length(glm::vec3(velocity.x, 0.0f, velocity.z)), bumperKick);
  rigidbody->setVelocity(direction * speed + glm::vec3(0.0f, velocity.y, 0.0f));
  m_fireDir = direction;
  // A fresh roll: the slow-down of the old one is over.
  rigidbody->setDrag(m_initalLinearDrag);
  rigidbody->setAngularDrag(m_initalAngularDrag);
  m_slowDown = false;
  m_rollTime = 0.0f;
  m_restTime = 0.0f;
  m_stoppedTime = 0.0f;
}

void BallScript::onHill(bool onHill, const engine::PhysicMaterial& hillMaterial) {
  m_onHill = onHill;
  if (!body()) return;
  if (engine::Collider* collider = ownCollider())
    collider->setMaterial(onHill ? hillMaterial : m_initalMaterial);
}

// [SECTION] Falling out

void BallScript::fallout() {
  GameScript* controller = m_gameScript.get();
  if (m_ballMode == BallMode::FALL || m_won || !controller) return;
  controller->onFallOutStart();
  spawnEffect(onWaterHitGO);
  m_ballMode = BallMode::FALL;
  m_fallTime = fallTime;
}

void BallScript::handleFall(float dt) {
  m_fallTime -= dt;
  if (m_fallTime >= 0.0f) return;
  GameScript* controller = m_gameScript.get();
  if (controller) controller->onStrokeEnd();
  respawn();
  // A fall that ends with the stroke limit already reached puts the ball back once and ends
  // the hole as given up, instead of leaving the ball in FALL with nothing to bring it back.
  if (controller && controller->failedToGetInHole() && !m_won) controller->giveUp();
}

void BallScript::respawn() {
  m_slowDown = false;
  GameScript* controller = m_gameScript.get();
  // The ball goes back first, so that the aim and the view taken up next start from where it
  // will be putted, not from where it fell.
  engine::Rigidbody* rigidbody = body();
  if (rigidbody)
    rigidbody->setPosition(m_deafultPos);
  else
    transform().setPosition(m_deafultPos);
  if (controller && controller->getNomStrokes() <= 9) controller->onAimMode();
  if (engine::GameObject* aim = m_smoothRotateObject.get()) aim->transform().setRotation(m_deafultRot);
  if (!m_won && rigidbody) rigidbody->setKinematic(false);
  if (rigidbody && !rigidbody->isKinematic) {
    rigidbody->setVelocity(glm::vec3(0.0f));
    rigidbody->setAngularVelocity(glm::vec3(0.0f));
  }
  // Put back to aim, it holds still from this physics step on, as an aimed ball does; online
  // the synchroniser drops it onto its spawn point from above instead, so there it stays free
  // to land.
  if (rigidbody && m_ballMode == BallMode::AIM && !getComponent<BallSync>()) rigidbody->setKinematic(true);
  m_currentPower = 0.0f;
  lookAtHole();
  m_fallTime = 0.0f;
  // Online the ball goes back to its spawn point, on every client.
  if (BallSync* synchroniser = getComponent<BallSync>(); synchroniser && synchroniser->isMine())
    synchroniser->Respawn();
}

// [SECTION] The win and the results

void BallScript::victory() {
  m_won = true;
  if (engine::Rigidbody* rigidbody = body()) rigidbody->setKinematic(true);
  GameScript* controller = m_gameScript.get();
  if (controller) controller->onStrokeEnd();
  if (controller) {
    BallSync* synchroniser = getComponent<BallSync>();
    if (SavedData::isSinglePlayer() || !synchroniser) {
      controller->victory();
    } else if (synchroniser->isMine()) {
      synchroniser->announceVictory();
    }
  }
  m_ballMode = BallMode::WIN;
}

void BallScript::CallVictoryRPC() {
  if (GameScript* controller = m_gameScript.get()) controller->victory();
}

void BallScript::AddScore() {
  // The cup record carries the play time of the ball's network synchroniser, which exists on
  // online balls only; the cup calls this only for those.
  const BallSync* synchroniser = getComponent<BallSync>();
  if (GameScript* controller = m_gameScript.get(); controller && synchroniser)
    SavedData::writeHoleResult(controller->GetHole(), controller->getNomStrokes(), synchroniser->secondsPlayed());
}

void BallScript::timeUp() {
  if (GameScript* controller = m_gameScript.get())
    SavedData::writeHoleTimeOut(controller->GetHole(), controller->getNomStrokes());
  setEnabled(false);
}

// [SECTION] GUI pass

void BallScript::onGUI() {
  if (m_ballMode != BallMode::AIM || !timeRunsNormally() || m_won) return;
  if (onPhoneOrTablet()) handleIOSGui();
  drawPowerBar();
}

void BallScript::handleIOSGui() {
  engine::RenderSystem* renderer = engine::currentRenderer();
  const engine::Input* input = engine::currentInput();
  if (!renderer || !input) return;
  const glm::vec2 screen = renderer->screenSize();
  const engine::PixelRect rect{0.8f * screen.x, 0.85f * screen.y, 0.15f * screen.x, 0.15f * screen.y};
  const engine::TextureHandle texture =
      renderer->textureFor(fireButtonTex, scene().runtime().resources().contentDir());
  renderer->gui().drawTexture(texture, rect);
  // A repeat button: held while the pointer (the first finger) is down inside it.
  const bool held = input->pointerHeld(engine::PointerButton::Primary) &&
                    rect.contains(input->pointerPosition() * renderer->device().pixelsPerPoint());
  if (held) {
    if (!m_fireStart) startSwing();
  } else if (m_fireStart) {
    m_fireStart = false;
    scheduleStroke(frameEndOnStepClock());
  }
}

void BallScript::drawPowerBar() {
  engine::RenderSystem* renderer = engine::currentRenderer();
  if (!renderer || greenTex.empty() || redTex.empty()) return;
  const auto& contentDir = scene().runtime().resources().contentDir();
  const engine::TextureHandle green = renderer->textureFor(greenTex, contentDir);
  const engine::TextureHandle red = renderer->textureFor(redTex, contentDir);
  const glm::vec2 screen = renderer->screenSize();
  const engine::PixelRect bar{0.025f * screen.x, 0.25f * screen.y, 0.045f * screen.x, 0.5f * screen.y};
  // A frame that reads over any ground, water included: a dark backing with a light edge.
  const float edge = std::max(2.0f, std::round(screen.y * 0.004f));
  const float pad = edge * 2.0f;
  const engine::PixelRect outer{bar.x - pad - edge, bar.y - pad - edge, bar.width + 2 * (pad + edge),
                                bar.height + 2 * (pad + edge)};
  // Drawn as rings around the bar, whose two parts are opaque and cover the middle: every
  // GUI pixel is blended, which a software renderer pays for once per layer.
  auto ring = [&](const engine::PixelRect& r, float width, glm::vec4 colour) {
    renderer->gui().drawRect({r.x, r.y, r.width, width}, colour);
    renderer->gui().drawRect({r.x, r.y + r.height - width, r.width, width}, colour);
    renderer->gui().drawRect({r.x, r.y + width, width, r.height - 2 * width}, colour);
    renderer->gui().drawRect({r.x + r.width - width, r.y + width, width, r.height - 2 * width}, colour);
  };
  ring(outer, edge, {0.96f, 0.96f, 0.92f, 0.9f});
  ring({outer.x + edge, outer.y + edge, outer.width - 2 * edge, outer.height - 2 * edge}, pad, {0.06f, 0.08f, 0.07f, 0.82f});
  const float power = std::clamp(m_currentPower, 0.0f, 1.0f);
  const float greenHeight = (1.0f - power) * bar.height;
  if (greenHeight > 0.0f) renderer->gui().drawTexture(green, {bar.x, bar.y, bar.width, greenHeight});
  if (power > 0.0f)
    renderer->gui().drawTexture(red, {bar.x, bar.y + greenHeight, bar.width, bar.height - greenHeight});
}

PUTT_COMPONENT(BallScript) {
  type.field("fireButtonTex", &BallScript::fireButtonTex)
      .field("greenTex", &BallScript::greenTex)
      .field("redTex", &BallScript::redTex)
      .field("m_ballMode", &BallScript::m_ballMode,
             {{"INIT", BallMode::INIT}, {"ON_TEE", BallMode::ON_TEE}, {"AIM", BallMode::AIM}})
      .field("rotateSpeed", &BallScript::rotateSpeed)
      .field("m_currentPower", &BallScript::m_currentPower)
      .field("ballForce", &BallScript::ballForce)
      .field("fallTime", &BallScript::fallTime)
      .field("minRollTime", &BallScript::minRollTime)
      .field("maxRollTime", &BallScript::maxRollTime)
      .field("minVelocity", &BallScript::minVelocity)
      .field("requiredStoppedTime", &BallScript::requiredStoppedTime)
      .field("slowDownDrag", &BallScript::slowDownDrag)
      .field("slowDownAngularDrag", &BallScript::slowDownAngularDrag)
      .field("powerSpeedChange", &BallScript::powerSpeedChange)
      .field("bumperKick", &BallScript::bumperKick)
      .field("wallHitAC", &BallScript::wallHitAC)
      .field("fullImpactSpeed", &BallScript::fullImpactSpeed)
      .field("strokeAC", &BallScript::strokeAC)
      .field("onWallHitGO", &BallScript::onWallHitGO)
      .field("onWaterHitGO", &BallScript::onWaterHitGO)
      .field("aimDisabled", &BallScript::aimDisabled);
  type.method("CallVictoryRPC", &BallScript::CallVictoryRPC).method("timeUp", &BallScript::timeUp);
}

}  // namespace game
