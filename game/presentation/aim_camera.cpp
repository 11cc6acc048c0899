// The aiming view; see aim_camera.h.
#include "game/presentation/aim_camera.h"

#include <algorithm>

#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "game/ball/ball_script.h"
#include "game/core/hubs.h"
#include "game/core/network_manager_hub.h"

namespace game {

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

void AimCamera::turnOn() {
  if (BallScript* ball = m_ballScript.get()) ball->lookAtHole();
  if (engine::Transform* camera = mainCamera()) {
    m_cameraPos = camera->position();
    m_cameraRot = camera->rotation();
  }
  m_time = 0.0f;
  m_flyInTime = rotateTowardsTime;
  if (m_ballScript && mainCamera()) {
    const float way = glm::distance(m_cameraPos, cameraPoint());
    m_flyInTime = std::clamp(way / FLY_IN_SPEED, std::min(MIN_FLY_IN, rotateTowardsTime), rotateTowardsTime);
  }
  m_on = true;
}

glm::vec3 AimCamera::cameraPoint() const {
  const BallScript& ball = *m_ballScript;
  return ball.getPos() + ball.transform().rotation() * cameraOffset;
}

glm::vec3 AimCamera::targetPoint() const {
  const BallScript& ball = *m_ballScript;
  return ball.getPos() + ball.transform().rotation() * targetOffset;
}

void AimCamera::update() {
  if (!m_on) return;
  const float dt = scene().time().deltaTime();
  if (m_time < m_flyInTime)
    rotateTransCam(dt);
  else
    rotateCam(dt);
}

void AimCamera::rotateTransCam(float dt) {
  engine::Transform* camera = mainCamera();
  if (!m_ballScript || !camera) return;
  const glm::vec3 c = cameraPoint();
  const glm::vec3 t = targetPoint();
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
  camera->setPosition(cameraPoint());
  camera->lookAt(targetPoint());
}

PUTT_COMPONENT(AimCamera) {
  type.field("cameraOffset", &AimCamera::cameraOffset)
      .field("targetOffset", &AimCamera::targetOffset)
      .field("m_on", &AimCamera::m_on)
      .field("rotateTowardsTime", &AimCamera::rotateTowardsTime);
}

}  // namespace game
