// Turning obstacles, speed limit, position clamp and gravity; see motion_components.h.
#include "game/presentation/motion_components.h"

#include <algorithm>

#include "engine/components/physics_components.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"
#include "engine/math/rotation.h"

namespace game {

// Gives null for a missing, disabled or non-kinematic body. The answer decides both how an object
// is turned and whether fixedUpdate or update turns it.
engine::Rigidbody* kinematicBody(engine::GameObject& target) {
  engine::Rigidbody* body = target.getComponent<engine::Rigidbody>();
  return body && body->enabled() && body->isKinematic ? body : nullptr;
}

void turnByOwnAxes(engine::GameObject& target, glm::vec3 degrees) {
  // Multiplying the turn on the right applies it about the body's own axes; on the left it would
  // be about the world's.
  if (engine::Rigidbody* body = kinematicBody(target)) {
    // From the stepped pose, which is where the body stands for the next step.
    body->moveRotation(glm::normalize(body->rotation() * engine::quatFromEuler(degrees)));
  } else {
    target.transform().rotate(degrees);
  }
}

// [SECTION] Rotate

void Rotate::fixedUpdate() {
  engine::GameObject* target = rotationObject.get();
  // This test is the opposite of the one in update(), so a target is turned on the physics clock
  // or the frame clock but not both, which would double its speed.
  if (!target || !kinematicBody(*target)) return;
  // Speed is in degrees per second about the target's own x axis: 90 with a 0.02 second step turns
  // it 1.8 degrees.
  turnByOwnAxes(*target, {static_cast<float>(speed) * scene().time().fixedDeltaTime(), 0.0f, 0.0f});
}

void Rotate::update() {
  engine::GameObject* target = rotationObject.get();
  if (!target || kinematicBody(*target)) return;
  turnByOwnAxes(*target, {static_cast<float>(speed) * scene().time().deltaTime(), 0.0f, 0.0f});
}

PUTT_COMPONENT(Rotate) {
  type.field("rotationObject", &Rotate::rotationObject).field("speed", &Rotate::speed);
}

// [SECTION] Qelt::Rotator

namespace Qelt {

void Rotator::fixedUpdate() {
  if (!kinematicBody(gameObject())) return;
  // upVec supplies the axis and, through its length, also scales the rate. A rotationSpeed of 45,
  // direction of -1 and upVec of (0, 1, 0) turn -0.9 degrees about y in a 0.02 second step.
  turnByOwnAxes(gameObject(), upVec * (scene().time().fixedDeltaTime() * rotationSpeed * direction));
}

void Rotator::update() {
  if (kinematicBody(gameObject())) return;
  turnByOwnAxes(gameObject(), upVec * (scene().time().deltaTime() * rotationSpeed * direction));
}

}  // namespace Qelt

using QeltRotator = Qelt::Rotator;
PUTT_COMPONENT_AS(QeltRotator, "Qelt.Rotator") {
  type.field("rotationSpeed", &Qelt::Rotator::rotationSpeed)
      .field("direction", &Qelt::Rotator::direction)
      .field("upVec", &Qelt::Rotator::upVec);
}

// [SECTION] MaxVelocity

namespace {

void cap(engine::Rigidbody* body, float maxSpeed) {
  if (!body || !body->enabled()) return;
  const glm::vec3 velocity = body->velocity();
  const float speed = glm::length(velocity);
  // Scaling the whole vector keeps the direction: (6, 0, 8) has speed 10, and a limit of 5 makes
  // it (3, 0, 4). A negative limit acts as zero and stops the body, and the test for a positive
  // speed avoids dividing by zero when it is already still.
  if (speed > maxSpeed && speed > 0.0f) body->setVelocity(velocity * (std::max(maxSpeed, 0.0f) / speed));
}

}  // namespace

void MaxVelocity::limit() {
  engine::Rigidbody* own = getComponent<engine::Rigidbody>();
  cap(own, maxSpeed);
  if (!limitPlayers) return;
  for (engine::GameObject* player : scene().findObjectsWithTag("Player")) {
    engine::Rigidbody* body = player->getComponent<engine::Rigidbody>();
    // Skips this object's own body, which was capped above, when it is tagged "Player" too.
    if (body != own) cap(body, maxSpeed);
  }
}

// Capping in both callbacks catches speed gained in either phase. Repeating it is harmless, since
// a body within the limit is left alone.
void MaxVelocity::fixedUpdate() { limit(); }
void MaxVelocity::update() { limit(); }

PUTT_COMPONENT(MaxVelocity) {
  type.field("maxSpeed", &MaxVelocity::maxSpeed).field("limitPlayers", &MaxVelocity::limitPlayers);
}

// [SECTION] Constraint

void Constraint::lateUpdate() {
  glm::vec3 position = transform().position();
  const glm::vec3 before = position;
  // In each axis pair x is the lower bound and y the upper. The max keeps the bounds in order,
  // which std::clamp requires: a pair of (5, 2) pins the position to 5.
  if (constraintX) position.x = std::clamp(position.x, xAxis.x, std::max(xAxis.x, xAxis.y));
  if (constraintY) position.y = std::clamp(position.y, yAxis.x, std::max(yAxis.x, yAxis.y));
  if (constraintZ) position.z = std::clamp(position.z, zAxis.x, std::max(zAxis.x, zAxis.y));
  // Writes only when a bound actually moved the position, so an object within its limits is left
  // untouched.
  if (position != before) transform().setPosition(position);
}

PUTT_COMPONENT(Constraint) {
  type.field("constraintX", &Constraint::constraintX)
      .field("constraintY", &Constraint::constraintY)
      .field("constraintZ", &Constraint::constraintZ)
      .field("xAxis", &Constraint::xAxis)
      .field("yAxis", &Constraint::yAxis)
      .field("zAxis", &Constraint::zAxis);
}

// [SECTION] SetGravity

void SetGravity::start() { engine::Physics::setGravity(gravity); }

// The field is read once, in start(), so changing it later does not alter gravity. The setting
// applies to the physics world as a whole, not just to this object.
PUTT_COMPONENT(SetGravity) { type.field("gravity", &SetGravity::gravity); }

}  // namespace game
