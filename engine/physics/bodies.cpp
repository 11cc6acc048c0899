// Body properties: mass, velocities, damping, gravity, kinematic flag, frozen axes, forces,
// poses and the interpolated pose for drawing.
#include <algorithm>

#include "engine/physics/detail/world_impl.h"

namespace engine {

using namespace physics_detail;

namespace {

// Reads and changes single bodies through their handles. Each method looks up the BodyRecord
// first; when there is none, setters do nothing and getters give zero or a default. Some changes
// go straight to the Bullet rigid body, some are only stored in the record, and those that alter
// how the body is set up end in rebuildBody. The record also keeps a previous and a current pose,
// which interpolatedPose blends for drawing. Vectors and poses that are not finite are refused
// before they reach either side.
glm::vec3 withoutFrozen(glm::vec3 v, std::uint8_t frozen) {
  if (frozen & AXIS_X) v.x = 0.0f;
  if (frozen & AXIS_Y) v.y = 0.0f;
  if (frozen & AXIS_Z) v.z = 0.0f;
  return v;
}

}  // namespace

float PhysicsWorld::mass(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  return record ? record->mass : 0.0f;
}

void PhysicsWorld::setVelocity(BodyId id, glm::vec3 velocity) {
  if (refuseNonFinite(isFinite(velocity), "velocity")) return;
  BodyRecord* record = m_impl->body(id);
  if (!record || record->kinematic) return;
  // Frozen axes are zeroed first: (3, 4, 5) with only Y frozen is set as (3, 0, 5).
  record->rigidBody->setLinearVelocity(toBt(withoutFrozen(velocity, record->frozenPosition)));
}

glm::vec3 PhysicsWorld::velocity(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  // A kinematic body reports zero here even while movePose targets are moving it.
  if (!record || record->kinematic) return glm::vec3(0.0f);
  return toGlm(record->rigidBody->getLinearVelocity());
}

void PhysicsWorld::setAngularVelocity(BodyId id, glm::vec3 angularVelocity) {
  if (refuseNonFinite(isFinite(angularVelocity), "angular velocity")) return;
  BodyRecord* record = m_impl->body(id);
  if (!record || record->kinematic) return;
  record->rigidBody->setAngularVelocity(toBt(withoutFrozen(angularVelocity, record->frozenRotation)));
}

glm::vec3 PhysicsWorld::angularVelocity(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  if (!record || record->kinematic) return glm::vec3(0.0f);
  return toGlm(record->rigidBody->getAngularVelocity());
}

void PhysicsWorld::setLinearDamping(BodyId id, float damping) {
  // Only stored in the record. Negative values become 0, and so does NaN, because std::max keeps
  // its first argument when the comparison fails.
  if (BodyRecord* record = m_impl->body(id)) record->linearDamping = std::max(0.0f, damping);
}

void PhysicsWorld::setAngularDamping(BodyId id, float damping) {
  if (BodyRecord* record = m_impl->body(id)) record->angularDamping = std::max(0.0f, damping);
}

void PhysicsWorld::setUseGravity(BodyId id, bool useGravity) {
  BodyRecord* record = m_impl->body(id);
  if (!record) return;
  record->useGravity = useGravity;
  // Must follow the assignment above, since applyGravity is given only the slot.
  m_impl->applyGravity(static_cast<int>(id.index));
}

void PhysicsWorld::setKinematic(BodyId id, bool kinematic) {
  BodyRecord* record = m_impl->body(id);
  // Setting the flag it already has returns here, so pending forces and a pending target survive a
  // repeated call.
  if (!record || record->kinematic == kinematic) return;
  record->kinematic = kinematic;
  // Pushes gathered in one mode must not act in the other, so forces, target and velocities all
  // go; a body made dynamic again starts at rest.
  record->force = glm::vec3(0.0f);
  record->torque = glm::vec3(0.0f);
  record->kinematicTarget.reset();
  btRigidBody& rigidBody = *record->rigidBody;
  rigidBody.setLinearVelocity(btVector3(0, 0, 0));
  rigidBody.setAngularVelocity(btVector3(0, 0, 0));
  rigidBody.clearForces();
  // A kinematic body that was moving leaves its interpolation pose behind; start from here.
  rigidBody.setInterpolationWorldTransform(rigidBody.getWorldTransform());
  m_impl->rebuildBody(static_cast<int>(id.index));
}

bool PhysicsWorld::isKinematic(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  return record && record->kinematic;
}

void PhysicsWorld::setFrozenPosition(BodyId id, std::uint8_t axes) {
  BodyRecord* record = m_impl->body(id);
  if (!record) return;
  // The mask drops bits that name no axis.
  record->frozenPosition = axes & AXIS_ALL;
  m_impl->rebuildBody(static_cast<int>(id.index));
}

void PhysicsWorld::setFrozenRotation(BodyId id, std::uint8_t axes) {
  BodyRecord* record = m_impl->body(id);
  if (!record) return;
  record->frozenRotation = axes & AXIS_ALL;
  m_impl->rebuildBody(static_cast<int>(id.index));
}

void PhysicsWorld::setContinuousCollision(BodyId id, bool enabled) {
  if (BodyRecord* record = m_impl->body(id)) record->ccd = enabled;
}

std::uint64_t PhysicsWorld::owner(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  return record ? record->owner : 0;
}

void PhysicsWorld::setLayer(BodyId id, int layer) {
  if (BodyRecord* record = m_impl->body(id)) record->layer = checkedLayer(layer);
}

void PhysicsWorld::addForce(BodyId id, glm::vec3 force) {
  if (refuseNonFinite(isFinite(force), "force")) return;
  BodyRecord* record = m_impl->body(id);
  // Summed in the record, not handed to Bullet here: (1, 0, 0) and then (2, 0, 0) leave (3, 0, 0).
  // setKinematic clears the sum.
  if (record && !record->kinematic) record->force += force;
}

void PhysicsWorld::addTorque(BodyId id, glm::vec3 torque) {
  if (refuseNonFinite(isFinite(torque), "torque")) return;
  BodyRecord* record = m_impl->body(id);
  if (record && !record->kinematic) record->torque += torque;
}

void PhysicsWorld::addImpulse(BodyId id, glm::vec3 impulse) {
  if (refuseNonFinite(isFinite(impulse), "impulse")) return;
  BodyRecord* record = m_impl->body(id);
  // Unlike addForce this changes the velocity at once, by impulse times inverse mass: 10 on a body
  // of mass 2 adds 5 along an unrestricted axis.
  if (record && !record->kinematic) record->rigidBody->applyCentralImpulse(toBt(impulse));
}

Pose PhysicsWorld::pose(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  return record ? record->current : Pose{};
}

// A teleport: the body is at the new pose when this returns, and its velocities are left as they
// were.
void PhysicsWorld::setPose(BodyId id, const Pose& pose) {
  if (refuseNonFinite(isFinite(pose), "pose")) return;
  BodyRecord* record = m_impl->body(id);
  if (!record) return;
  const btTransform transform = toBt(pose);
  btRigidBody& rigidBody = *record->rigidBody;
  rigidBody.setWorldTransform(transform);
  rigidBody.setInterpolationWorldTransform(transform);
  // A target left by an earlier movePose would otherwise still be pending after the teleport.
  record->kinematicTarget.reset();
  record->current = sanitized(pose);
  // Both poses are set so that drawing does not sweep across the jump: moving x from 0 to 10 with
  // the old previous pose would show 5 at alpha 0.5.
  record->previous = sanitized(pose);
  // Only a body in the world has a broadphase box to update.
  if (record->inWorld) m_impl->world->updateSingleAabb(&rigidBody);
  // Comes last because the body's triggers are placed relative to its new transform.
  m_impl->syncTriggers(static_cast<int>(id.index));
}

void PhysicsWorld::setPosition(BodyId id, glm::vec3 position) {
  // Keeps the rotation from the record's current pose; setPose then does the finite check and the
  // rest.
  if (const BodyRecord* record = m_impl->body(id)) setPose(id, {position, record->current.rotation});
}

void PhysicsWorld::setRotation(BodyId id, glm::quat rotation) {
  if (const BodyRecord* record = m_impl->body(id)) setPose(id, {record->current.position, rotation});
}

void PhysicsWorld::movePose(BodyId id, const Pose& pose) {
  if (refuseNonFinite(isFinite(pose), "pose")) return;
  BodyRecord* record = m_impl->body(id);
  if (!record) return;
  if (record->kinematic) {
    // Only remembers the target, so pose() is unchanged by this call, and a second call before it
    // is used replaces the first.
    record->kinematicTarget = sanitized(pose);
  } else {
    setPose(id, pose);
  }
}

Pose PhysicsWorld::interpolatedPose(BodyId id, float alpha) const {
  const BodyRecord* record = m_impl->body(id);
  if (!record) return Pose{};
  // Clamped so that drawing never runs past the current pose. With x going from 0 to 4, alpha 0.25
  // gives 1 and alpha 1.3 gives 4.
  const float t = std::clamp(alpha, 0.0f, 1.0f);
  return {glm::mix(record->previous.position, record->current.position, t),
          glm::slerp(record->previous.rotation, record->current.rotation, t)};
}

Pose PhysicsWorld::previousPose(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  return record ? record->previous : Pose{};
}

}  // namespace engine
