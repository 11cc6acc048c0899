// Components that follow a target by position; see follow_target.h.
#include "game/presentation/follow_target.h"

#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/log/log.h"
#include "engine/math/rotation.h"

namespace game {

// [SECTION] SimpleCamera

void SimpleCamera::start() {
  // Must be stored before setTransform(), whose updateOffset() adds it to the target's position.
  m_initalPos = transform().position();
  if (engine::GameObject* found = scene().findWithTag(playerTag)) setTransform(found);
}

// Works out the wanted point at once, so m_targetPos already fits the new target before the next
// update(). The camera itself does not move here.
void SimpleCamera::setTransform(engine::GameObject* target) {
  m_target = engine::Ref<engine::GameObject>(target);
  updateOffset();
}

void SimpleCamera::updateOffset() {
  const engine::GameObject* target = m_target.get();
  if (!target) return;
  const glm::vec3 q = target->transform().position();
  // A zeroed axis drops only the target's share and keeps the camera's own. With the target at (3,
  // 1, 8), a starting position of (0, 5, -6) and zeroYOffset set, the result is (3, 5, 2).
  m_targetPos = glm::vec3(zeroXOffset ? 0.0f : q.x, zeroYOffset ? 0.0f : q.y, zeroZOffset ? 0.0f : q.z) + m_initalPos;
}

void SimpleCamera::update() {
  if (!m_target) return;
  updateOffset();
  // A share of the distance left, not a fixed speed: 0.02 seconds at lerpSpeed 5 gives 0.1, a
  // tenth of the way, so the camera slows as it gets near.
  const float t = scene().time().deltaTime() * lerpSpeed;
  transform().setPosition(glm::mix(transform().position(), m_targetPos, t));
}

// [SECTION] FollowPlayer

void FollowPlayer::start() {
  if (engine::GameObject* found = scene().find(playerTag)) {
    engine::Log::info("Startfound");
    setTarget(found);
  }
}

void FollowPlayer::setTarget(engine::GameObject* target) { m_targetTransform = engine::Ref<engine::GameObject>(target); }

void FollowPlayer::lateUpdate() {
  if (m_targetTransform) handleFollowPlayer(scene().time().deltaTime());
}

void FollowPlayer::handleFollowPlayer(float /*dt*/) {
  const engine::GameObject* target = m_targetTransform.get();
  if (!target) return;
  const glm::vec3 q = target->transform().position();
  if (useYaw) {
    const glm::vec3 own = engine::eulerFromQuat(transform().rotation());
    const glm::vec3 theirs = engine::eulerFromQuat(target->transform().rotation());
    // Only the y angle comes from the target: own angles (10, 20, 0) and the target's (5, 90, 3)
    // give (10, 90, 0).
    transform().setRotation(engine::quatFromEuler(glm::vec3(own.x, theirs.y, own.z)));
  }
  // Replaces the whole position without easing. A target at (3, 1, 8) with useYOffset off puts
  // this object at (3, 0, 8).
  transform().setPosition(glm::vec3(useXOffset ? q.x : 0.0f, useYOffset ? q.y : 0.0f, useZOffset ? q.z : 0.0f));
}

PUTT_COMPONENT(SimpleCamera) {
  // The two position vectors are not registered as fields, since start() and updateOffset() work
  // them out during play.
  type.field("playerTag", &SimpleCamera::playerTag)
      .field("zeroXOffset", &SimpleCamera::zeroXOffset)
      .field("zeroYOffset", &SimpleCamera::zeroYOffset)
      .field("zeroZOffset", &SimpleCamera::zeroZOffset)
      .field("lerpSpeed", &SimpleCamera::lerpSpeed);
}

PUTT_COMPONENT(FollowPlayer) {
  type.field("useXOffset", &FollowPlayer::useXOffset)
      .field("useYOffset", &FollowPlayer::useYOffset)
      .field("useZOffset", &FollowPlayer::useZOffset)
      .field("playerTag", &FollowPlayer::playerTag)
      .field("useYaw", &FollowPlayer::useYaw);
}

}  // namespace game
