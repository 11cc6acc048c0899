// The aiming view; see aim_camera.h.
#include "game/presentation/aim_camera.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "game/ball/ball_script.h"
#include "game/core/hubs.h"
#include "game/core/network_manager_hub.h"
#include "game/presentation/hole_framing.h"
#include "game/presentation/mode_cameras.h"

namespace game {

// Holds the main camera at a point tied to the ball's rotation while the ball is being aimed.
// Events drive it: onFindBall stores the ball, and the AIM mode or the game's start calls
// turnOn(), which records the start pose and the fly-in's length. Then update() first lets
// updateRaise() choose m_raise and afterwards moves the camera, by rotateTransCam() during the
// fly-in and by rotateCam() after it. cameraPoint() and targetPoint() both read m_raise, so that
// order matters. The point helpers dereference m_ballScript unchecked; their callers test it
// first.
void AimCamera::onEnable() {
  NetworkManagerHub::onFindBall.subscribe(*this, &AimCamera::onFindBall);
  BallManager::onEnterState.subscribe(*this, &AimCamera::onEnterState);
  BaseGameManager::onGameStart.subscribe(*this, &AimCamera::turnOn);
}

void AimCamera::onDisable() {
  NetworkManagerHub::onFindBall.unsubscribe(*this, &AimCamera::onFindBall);
  BallManager::onEnterState.unsubscribe(*this, &AimCamera::onEnterState);
  BaseGameManager::onGameStart.unsubscribe(*this, &AimCamera::turnOn);
}

void AimCamera::onFindBall(BallScript& script) { m_ballScript = engine::Ref<BallScript>(script); }

void AimCamera::onEnterState(const std::string& stateID) {
  if (stateID == ballModeName(BallMode::AIM))
    turnOn();
  else
    m_on = false;
}

engine::Transform* AimCamera::mainCamera() const {
  engine::Camera* camera = engine::Camera::main();
  return camera ? &camera->transform() : nullptr;
}

// The ball turns to the hole first, because the camera and look-at points computed below depend on
// its rotation.
void AimCamera::turnOn() {
  if (BallScript* ball = m_ballScript.get()) ball->lookAtHole();
  if (engine::Transform* camera = mainCamera()) {
    m_cameraPos = camera->position();
    m_cameraRot = camera->rotation();
  }
  m_time = 0.0f;
  m_flyInTime = rotateTowardsTime;
  if (m_ballScript && mainCamera()) {
    // With dt 0 the height can jump up but not settle, so the way is measured to where the first
    // frame will aim.
    updateRaise(0.0f);
    const float way = glm::distance(m_cameraPos, viewPoint());
    // At 12 units a second, 6 units take 0.5 s, 1.2 units are held at 0.3 s and 30 units are cut
    // to rotateTowardsTime. The inner min keeps the lower bound from passing the upper one, which
    // std::clamp requires.
    m_flyInTime = std::clamp(way / FLY_IN_SPEED, std::min(MIN_FLY_IN, rotateTowardsTime), rotateTowardsTime);
  }
  m_on = true;
}

float AimCamera::baseElevation() const {
  const float horizontal = glm::length(glm::vec2(cameraOffset.x, cameraOffset.z));
  return glm::degrees(std::atan2(cameraOffset.y, horizontal));
}

// Keeps the offset's length and horizontal heading and changes only its elevation. An offset of
// (4, 4, 0) stands at 45 degrees, 5.66 from the ball; raised by 10 it is 3.24 out and 4.63 up.
glm::vec3 AimCamera::pointAt(float raiseDegrees) const {
  const BallScript& ball = *m_ballScript;
  const glm::vec3 offset = ball.transform().rotation() * cameraOffset;
  if (raiseDegrees <= 0.0f) return ball.getPos() + offset;
  glm::vec3 heading(offset.x, 0.0f, offset.z);
  const float horizontal = glm::length(heading);
  heading = horizontal > 1e-5f ? heading / horizontal : glm::vec3(0.0f, 0.0f, -1.0f);
  const float radians = glm::radians(std::min(baseElevation() + raiseDegrees, 89.0f));
  return ball.getPos() + glm::length(offset) * (std::cos(radians) * heading + std::sin(radians) * glm::vec3(0, 1, 0));
}

glm::vec3 AimCamera::cameraPoint() const { return pointAt(m_raise); }

glm::vec3 AimCamera::targetPoint() const {
  const BallScript& ball = *m_ballScript;
  const glm::vec3 target = ball.getPos() + ball.transform().rotation() * targetOffset;
  // A raised view looks down more, towards the ball, so that it stays in the picture.
  const float share = std::clamp(m_raise / std::max(1.0f, 90.0f - baseElevation()), 0.0f, 1.0f) * 0.6f;
  return glm::mix(target, ball.getPos(), share);
}

bool AimCamera::seesCup(glm::vec3 camera, glm::vec3 target) const {
  const engine::GameObject* cup = scene().findWithTag("Hole");
  if (!cup) return false;
  const glm::vec3 point = cup->transform().position() + glm::vec3(0.0f, 0.03f, 0.0f);
  const glm::vec3 forward = glm::normalize(target - camera);
  const glm::vec3 to = point - camera;
  const float depth = glm::dot(to, forward);
  // Rejects a cup behind the camera and keeps the divisions below away from zero.
  if (depth <= 0.1f) return false;
  const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0, 1, 0)));
  const glm::vec3 up = glm::cross(right, forward);
  // Offsets are compared per unit of depth, with a tenth of the picture kept free at the edges. At
  // 60 degrees the limit is 0.52, so a cup 10 units deep may lie 5.2 above or below the axis.
  const float halfHeight = std::tan(glm::radians(mainFieldOfView()) * 0.5f) * 0.9f;
  if (std::abs(glm::dot(to, up)) / depth > halfHeight) return false;
  if (std::abs(glm::dot(to, right)) / depth > halfHeight * screenAspect()) return false;
  return !lineBlocked(camera, point, 0.0f, &m_ballScript->gameObject());
}

void AimCamera::updateRaise(float dt) {
  if (!avoidWalls || !m_ballScript) {
    m_raise = 0.0f;
    return;
  }
  const glm::vec3 ball = m_ballScript->getPos();
  const engine::GameObject* ignore = &m_ballScript->gameObject();
  // An offset already steeper than MAX_ELEVATION leaves 0, so only its own height is tried. A 45
  // degree offset gives 25: raises of 0, 10 and 20.
  const float top = std::max(0.0f, MAX_ELEVATION - baseElevation());
  // The lowest clear height, and the lowest clear height that shows the cup.
  std::optional<float> clear;
  std::optional<float> withCup;
  // The ball is in view when the camera sees its middle and its lower part over whatever
  // stands near it, a rail it rests against, say.
  const glm::vec3 low = ball - glm::vec3(0.0f, BALL_LOWER_PART, 0.0f);
  auto hidden = [&](glm::vec3 point) {
    return lineBlocked(ball, point, wallClearance, ignore) || lineBlocked(low, point, 0.0f, ignore);
  };
  for (float raise = 0.0f; raise <= top + 1e-3f; raise += 10.0f) {
    const glm::vec3 point = pointAt(raise);
    if (hidden(point)) continue;
    if (!clear) clear = raise;
    // targetPoint() reads m_raise, so each candidate is put there for the test and the old value
    // restored; the settling below needs it.
    const float kept = m_raise;
    m_raise = raise;  // the look-at point depends on the height
    const bool cup = seesCup(point, targetPoint());
    m_raise = kept;
    if (cup) {
      withCup = raise;
      break;
    }
  }
  // A height that shows the cup wins over a lower one that is merely clear.
  const std::optional<float> wanted = withCup ? withCup : clear;
  // No height is clear, so the camera returns to its own elevation and viewPoint() looks for
  // another place.
  if (!wanted) {
    m_raise = 0.0f;
    return;
  }
  // Up at once when the ball would be hidden, down gently.
  if (*wanted > m_raise || hidden(pointAt(m_raise)))
    m_raise = *wanted;
  else
    m_raise = std::max(*wanted, m_raise - SETTLE_DEGREES_PER_SECOND * dt);
}

glm::vec3 AimCamera::viewPoint() const {
  const glm::vec3 point = cameraPoint();
  if (!avoidWalls) return point;
  const glm::vec3 ball = m_ballScript->getPos();
  // Rising is switched off here because updateRaise() has already chosen the elevation.
  return clearViewpoint(ball, point, wallClearance, &m_ballScript->gameObject(), false, CAMERA_MIN_DISTANCE);
}

void AimCamera::update() {
  if (!m_on) return;
  const float dt = scene().time().deltaTime();
  updateRaise(dt);
  // Entering only while m_time is below m_flyInTime also gives rotateTransCam() a positive
  // divisor.
  if (m_time < m_flyInTime)
    rotateTransCam(dt);
  else
    rotateCam(dt);
}

void AimCamera::rotateTransCam(float dt) {
  engine::Transform* camera = mainCamera();
  if (!m_ballScript || !camera) return;
  const glm::vec3 c = viewPoint();
  const glm::vec3 t = targetPoint();
  // Taken before the clock advances, so the first frame shows the recorded pose. The end point is
  // recomputed each frame and follows a turning aim.
  const float fraction = m_time / m_flyInTime;
  m_time += dt;
  const glm::vec3 position = glm::mix(m_cameraPos, c, fraction);
  const glm::quat look = engine::lookRotation(glm::normalize(t - transform().position()));
  camera->setPosition(position);
  transform().setRotation(glm::slerp(m_cameraRot, look, fraction));
}

void AimCamera::rotateCam(float /*dt*/) {
  engine::Transform* camera = mainCamera();
  if (!m_ballScript || !camera) return;
  camera->setPosition(viewPoint());
  camera->lookAt(targetPoint());
}

PUTT_COMPONENT(AimCamera) {
  type.field("cameraOffset", &AimCamera::cameraOffset)
      .field("targetOffset", &AimCamera::targetOffset)
      .field("m_on", &AimCamera::m_on)
      .field("rotateTowardsTime", &AimCamera::rotateTowardsTime)
      .field("avoidWalls", &AimCamera::avoidWalls)
      .field("wallClearance", &AimCamera::wallClearance);
}

}  // namespace game
