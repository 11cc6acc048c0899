// Queries against the world: ray casts with a layer mask, and the sweep that keeps small fast
// bodies from passing through thin walls.
//
// The sweep: after Bullet's step, a body with continuous collision that moved further than
// half its radius has the line its centre travelled, lengthened by its radius, tested against
// solid colliders (the first solid sphere or box collider gives the centre and the radius). If
// that line meets a surface it approaches closer than the radius allows, the body is put back
// to where its radius just touches that surface,
// keeping its velocity; the next step then makes the contact and bounces it with the
// materials' bounciness, and the collision events follow as usual. A centre that crossed
// nothing ends the step less than a radius deep in anything, which the next step pushes out
// to the side it came from. The centre line stays clear of the ground the ball rolls on.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/detail/world_impl.h"

namespace engine {

using namespace physics_detail;

namespace {

class RayFilter : public btCollisionWorld::ClosestRayResultCallback {
 public:
  RayFilter(const PhysicsWorld::Impl& world, const btVector3& from, const btVector3& to, std::uint32_t mask,
            bool hitTriggers)
      : ClosestRayResultCallback(from, to), m_world(world), m_mask(mask), m_hitTriggers(hitTriggers) {
    m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;  // meshes are hit from the front
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return m_hitTriggers || object->hasContactResponse();
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_shapePart : -1;
    const int triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    const int slot = m_world.colliderOfHit(result.m_collisionObject, part, triangle);
    if (!m_world.colliderActive(slot)) return m_closestHitFraction;
    const ColliderRecord& record = m_world.colliders.at(static_cast<std::size_t>(slot));
    if ((m_mask & (1u << static_cast<unsigned>(record.layer))) == 0) return m_closestHitFraction;
    if (record.trigger && !m_hitTriggers) return m_closestHitFraction;
    m_hitSlot = slot;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }

  int hitSlot() const { return m_hitSlot; }

 private:
  const PhysicsWorld::Impl& m_world;
  std::uint32_t m_mask;
  bool m_hitTriggers;
  int m_hitSlot = -1;
};

// The centre line of a body's step: hits solid things the body can touch, facing the motion.
class SweepFilter : public btCollisionWorld::ClosestRayResultCallback {
 public:
  SweepFilter(const PhysicsWorld::Impl& world, const btCollisionObject* self, int layer, const btVector3& from,
              const btVector3& to)
      : ClosestRayResultCallback(from, to), m_world(world), m_self(self), m_layer(layer) {
    m_flags |= btTriangleRaycastCallback::kF_FilterBackfaces;  // as contacts: only from the front
  }

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (object == m_self || !object->hasContactResponse()) return false;
    const btBroadphaseProxy* own = m_self->getBroadphaseHandle();
    if (!own) return false;
    return (proxy->m_collisionFilterGroup & own->m_collisionFilterMask) != 0 &&
           (own->m_collisionFilterGroup & proxy->m_collisionFilterMask) != 0;
  }

  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const btVector3 normal = normalInWorldSpace
                                 ? result.m_hitNormalLocal
                                 : result.m_collisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
    if (normal.dot(m_rayToWorld - m_rayFromWorld) >= 0) return m_closestHitFraction;  // leaving it
    const int part = result.m_localShapeInfo ? result.m_localShapeInfo->m_shapePart : -1;
    const int triangle = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : -1;
    const int slot = m_world.colliderOfHit(result.m_collisionObject, part, triangle);
    if (!m_world.colliderActive(slot)) return m_closestHitFraction;
    if (!m_world.touches(m_layer, m_world.colliders.at(static_cast<std::size_t>(slot)).layer)) return m_closestHitFraction;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }

 private:
  const PhysicsWorld::Impl& m_world;
  const btCollisionObject* m_self;
  int m_layer;
};

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                            std::uint32_t layerMask, bool hitTriggers) const {
  Impl& w = *m_impl;
  const float length = glm::length(direction);
  if (!(length > 0.0f) || !(maxDistance > 0.0f) || !std::isfinite(length) || !isFinite(origin)) return std::nullopt;
  maxDistance = std::min(maxDistance, 1e6f);  // an endless ray is a long one
  if (w.batchDirty) w.rebuildBatch();
  const glm::vec3 unit = direction / length;
  const btVector3 from = toBt(origin);
  const btVector3 to = toBt(origin + unit * maxDistance);
  RayFilter filter(w, from, to, layerMask, hitTriggers);
  w.world->rayTest(from, to, filter);
  if (!filter.hasHit() || filter.hitSlot() < 0) return std::nullopt;
  const ColliderRecord& record = w.colliders.at(static_cast<std::size_t>(filter.hitSlot()));
  RayHit hit;
  hit.point = toGlm(filter.m_hitPointWorld);
  hit.normal = glm::normalize(toGlm(filter.m_hitNormalWorld));
  hit.distance = filter.m_closestHitFraction * maxDistance;
  hit.body = w.bodyId(record.body);
  hit.collider = w.colliderId(filter.hitSlot());
  hit.owner = record.owner;
  hit.layer = record.layer;
  return hit;
}

void PhysicsWorld::Impl::sweepContinuous(int slot, const Pose& before) {
  BodyRecord& record = bodies.at(static_cast<std::size_t>(slot));
  const ColliderRecord* lead = nullptr;
  float radius = 0.0f;
  for (int colliderSlot : record.colliders) {
    if (!colliders.isLive(static_cast<std::size_t>(colliderSlot))) continue;
    const ColliderRecord& collider = colliders.at(static_cast<std::size_t>(colliderSlot));
    if (!collider.enabled || collider.trigger) continue;
    if (const auto* sphere = std::get_if<SphereShape>(&collider.shape)) {
      radius = sphere->radius;
    } else if (const auto* box = std::get_if<BoxShape>(&collider.shape)) {
      radius = std::min({box->halfExtents.x, box->halfExtents.y, box->halfExtents.z});
    } else {
      continue;
    }
    lead = &collider;
    break;
  }
  if (!lead || !(radius > 0.0f)) return;

  btRigidBody& rigidBody = *record.rigidBody;
  const btTransform after = rigidBody.getWorldTransform();
  const btVector3 offset = toBt(lead->pose.position);
  const btVector3 from = toBt(before) * offset;
  const btVector3 to = after * offset;
  const btVector3 motion = to - from;
  const float distance = motion.length();
  if (distance < 0.5f * radius) return;

  // The centre line, lengthened by the radius: the ball's leading point must not pass a surface.
  const btVector3 direction = motion / distance;
  const btVector3 reach = to + direction * radius;
  SweepFilter filter(*this, &rigidBody, lead->layer, from, reach);
  world->rayTest(from, reach, filter);
  if (!filter.hasHit()) return;

  const btVector3 normal = filter.m_hitNormalWorld.normalized();
  const float approach = std::max(0.25f, -direction.dot(normal));
  // Back off so the radius just touches, minus a hair so the contact is found next step.
  const float back = radius / approach - 0.002f;
  const float travel = std::max(0.0f, filter.m_closestHitFraction * (distance + radius) - back);
  if (travel >= distance) return;  // the step ended before reaching the surface
  btTransform clamped = after;
  clamped.setOrigin(after.getOrigin() - (to - (from + direction * travel)));
  rigidBody.setWorldTransform(clamped);
  rigidBody.setInterpolationWorldTransform(clamped);
  world->updateSingleAabb(&rigidBody);
}

}  // namespace engine
