// The fixed step and the dispatch of its events.
//
// Order inside step(dt):
//   1. rebuild the merged static mesh if static colliders changed;
//   2. per body: remember the pose as `previous`; kinematic bodies take their move target;
//      dynamic bodies get damping (v *= 1 / (1 + damping * dt)) and the forces added since the
//      last step;
//   3. Bullet steps once (collision detection on the current poses, contact solving with our
//      material rules, integration);
//   4. per body: frozen axes are held, bodies with continuous collision are swept and stopped
//      at the first surface they would pass, the new pose is kept and triggers follow;
//   5. the touching pairs are compared with those of the last step and the events built.
#include <cmath>
#include <string>

#include "engine/log/api_misuse.h"
#include "engine/log/log.h"
#include "engine/physics/detail/world_impl.h"

namespace engine {

using namespace physics_detail;

std::span<const ContactEvent> PhysicsWorld::step(float dt) {
  Impl& w = *m_impl;
  if (w.dispatching || w.stepping) {
    apiMisuse("physics: step() called while events are dispatched; step after dispatchEvents returns");
    return w.events;
  }
  if (!(dt > 0.0f) || !std::isfinite(dt)) {
    Log::error("physics: step() needs a time step above 0 (got " + std::to_string(dt) + ")");
    return w.events;
  }
  w.stepping = true;
  w.stepLength = dt;
  if (w.batchDirty) w.rebuildBatch();

  w.bodies.forEach([dt](std::size_t, BodyRecord& record) {
    if (!record.inWorld) return;
    btRigidBody& rigidBody = *record.rigidBody;
    record.previous = record.current;
    if (record.kinematic) {
      if (record.kinematicTarget) {
        // Bullet derives the kinematic velocity from the interpolation pose to this one.
        rigidBody.setWorldTransform(toBt(*record.kinematicTarget));
        record.kinematicTarget.reset();
      }
      return;
    }
    const float linearScale = 1.0f / (1.0f + record.linearDamping * dt);
    const float angularScale = 1.0f / (1.0f + record.angularDamping * dt);
    rigidBody.setLinearVelocity(rigidBody.getLinearVelocity() * linearScale * rigidBody.getLinearFactor());
    rigidBody.setAngularVelocity(rigidBody.getAngularVelocity() * angularScale * rigidBody.getAngularFactor());
    if (record.force != glm::vec3(0.0f)) rigidBody.applyCentralForce(toBt(record.force));
    if (record.torque != glm::vec3(0.0f)) rigidBody.applyTorque(toBt(record.torque));
    record.force = glm::vec3(0.0f);
    record.torque = glm::vec3(0.0f);
  });

  w.world->stepSimulation(dt, 0, dt);

  // Sweeps and trigger updates touch only the body's own record and its colliders.
  w.bodies.forEach([&w](std::size_t i, BodyRecord& record) {
    if (!record.inWorld) return;
    btRigidBody& rigidBody = *record.rigidBody;
    if (!record.kinematic) {
      btTransform transform = rigidBody.getWorldTransform();
      bool held = false;
      if (record.frozenPosition != AXIS_NONE) {
        btVector3 origin = transform.getOrigin();
        const glm::vec3& before = record.previous.position;
        if (record.frozenPosition & AXIS_X) origin.setX(before.x);
        if (record.frozenPosition & AXIS_Y) origin.setY(before.y);
        if (record.frozenPosition & AXIS_Z) origin.setZ(before.z);
        transform.setOrigin(origin);
        held = true;
      }
      if (record.frozenRotation == AXIS_ALL) {
        transform.setRotation(toBt(record.previous.rotation));
        held = true;
      }
      if (held) {
        rigidBody.setWorldTransform(transform);
        rigidBody.setInterpolationWorldTransform(transform);
      }
      // Bullet's gyroscopic term turns bodies about frozen axes too.
      rigidBody.setAngularVelocity(rigidBody.getAngularVelocity() * rigidBody.getAngularFactor());
      rigidBody.setLinearVelocity(rigidBody.getLinearVelocity() * rigidBody.getLinearFactor());
      if (record.ccd) w.sweepContinuous(static_cast<int>(i), record.previous);
    }
    record.current = toPose(rigidBody.getWorldTransform());
    w.syncTriggers(static_cast<int>(i));
  });

  w.gatherEvents();
  w.stepping = false;
  return w.events;
}

std::span<const ContactEvent> PhysicsWorld::events() const { return m_impl->events; }

void PhysicsWorld::dispatchEvents(const std::function<void(const ContactEvent&)>& handler) {
  Impl& w = *m_impl;
  if (w.dispatching) {
    apiMisuse("physics: dispatchEvents() called from an event handler; ignored");
    return;
  }
  w.dispatching = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{w.dispatching};  // also when a handler throws
  // Handlers may add or remove bodies; walk a copy so that nothing they do moves the list.
  const std::vector<ContactEvent> pending = w.events;
  for (const ContactEvent& event : pending) {
    const ColliderRecord* self = w.findCollider(event.self.collider);
    const ColliderRecord* other = w.findCollider(event.other.collider);
    if (!self || !other) continue;
    if (!w.colliderActive(static_cast<int>(event.self.collider.index)) ||
        !w.colliderActive(static_cast<int>(event.other.collider.index))) {
      continue;
    }
    handler(event);
  }
}

}  // namespace engine
