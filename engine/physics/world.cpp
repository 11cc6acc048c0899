// The world's setup and its handle tables: finding bodies and colliders, creating, rebuilding
// and destroying bodies and the Bullet objects behind them, and which layers touch. Body
// properties are in bodies.cpp, colliders in colliders.cpp, stepping in step.cpp.
#include <algorithm>
#include <string>

#include "engine/log/api_misuse.h"
#include "engine/log/log.h"
#include "engine/physics/detail/world_impl.h"

namespace engine {

using namespace physics_detail;

// Keeps the engine's body and collider tables in step with the Bullet objects behind them. Ids
// resolve to records by slot, and the Bullet objects carry that slot back as their user index,
// which the pair filter reads. Creating a body fills its record, makes a rigid body and passes it
// to rebuildBody, which is also how a disabled body comes back. Removal runs from the outside in:
// the Bullet world lets go first, then touching pairs are dropped, then records and shapes are
// freed. Layer rules live in a symmetric bit table, separate from Bullet's groups.
bool onContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int partId0,
                    int index0, const btCollisionObjectWrapper* wrapper1, int partId1, int index1);

namespace {

// Pairs only what the groups allow, and never two parts of the same body.
class PairFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    // Both directions must agree. The merged static mesh accepts only dynamic bodies and body
    // triggers, so a kinematic body never pairs with it.
    if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0) return false;
    if ((proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0) return false;
    const auto* object0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
    const auto* object1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
    const int body0 = object0->getUserIndex();
    // User index -1 means no body, as on the merged mesh, so two objects that both hold -1 are not
    // mistaken for parts of one body.
    return !(body0 >= 0 && body0 == object1->getUserIndex());
  }
};

}  // namespace

namespace physics_detail {

// Returns true when the caller has to stop, so callers write `if (refuseNonFinite(...)) return`.
// The check itself is made by the caller and passed in as `finite`.
bool refuseNonFinite(bool finite, const char* what) {
  if (!finite) Log::error(std::string("physics: ") + what + " is not finite; ignored");
  return !finite;
}

// The result is used as a table row and as a shift count, so it has to stay within 0..31; a bad
// layer falls back to 0 instead of failing the call.
int checkedLayer(int layer) {
  if (layer < 0 || layer >= MAX_LAYERS) {
    apiMisuse("physics: layer " + std::to_string(layer) + " is outside 0..31; using 0");
    return 0;
  }
  return layer;
}

}  // namespace physics_detail

// ---------------------------------------------------------------------------------------------
// Setup
// ---------------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl() {
  // Bullet's default pools hold 4096 contact manifolds and collision algorithms each (over
  // 4 MB, touched at creation); a hole has a few hundred pairs at most, and past the pool
  // Bullet allocates more as needed.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 256;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  // Each object here is handed to the later ones as a raw pointer, so the configuration comes
  // first and the world last.
  configuration = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
  // Bullet scales the distance at which contacts are made and kept by each shape's size; for
  // a ball of radius 0.05 that is 2 mm, too little to catch it between two steps. Every pair
  // uses the full contact breaking distance (0.02) instead.
  dispatcher->setDispatcherFlags(dispatcher->getDispatcherFlags() &
                                 ~btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD);
  broadphase = std::make_unique<btDbvtBroadphase>();
  pairFilter = std::make_unique<PairFilter>();
  broadphase->getOverlappingPairCache()->setOverlapFilterCallback(pairFilter.get());
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                    configuration.get());
  world->setGravity(toBt(gravity));
  // Bullet now refreshes the bounds of active objects only; whatever is moved by hand needs
  // updateSingleAabb, as in syncTriggers.
  world->setForceUpdateAllAabbs(false);
  // All bits set: every layer touches every other until setLayersCollide clears a bit.
  layerTouches.fill(0xFFFFFFFFu);
  // Slow approaches (rolling over the ground) do not bounce.
  world->getSolverInfo().m_restitutionVelocityThreshold = 0.5f;
  // This callback is a global of Bullet, shared by all worlds in the process. It runs only for
  // objects flagged CF_CUSTOM_MATERIAL_CALLBACK.
  gContactAddedCallback = &onContactAdded;
}

PhysicsWorld::Impl::~Impl() {
  btCollisionObjectArray& objects = world->getCollisionObjectArray();
  // Walks backwards because removal shrinks the array and moves its last object into the gap;
  // going forwards would skip objects.
  for (int i = objects.size() - 1; i >= 0; --i) {
    btCollisionObject* object = objects[i];
    if (btRigidBody* rigidBody = btRigidBody::upcast(object)) {
      world->removeRigidBody(rigidBody);
    } else {
      world->removeCollisionObject(object);
    }
  }
  // Destroyed explicitly, while the solver, broadphase and dispatcher it points to still exist,
  // whatever the order of the members.
  world.reset();
}

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::setGravity(glm::vec3 gravity) {
  if (refuseNonFinite(isFinite(gravity), "gravity")) return;
  m_impl->gravity = gravity;
  m_impl->world->setGravity(toBt(gravity));
  // Bodies carry BT_DISABLE_WORLD_GRAVITY, so the world's own setGravity passes them over and each
  // one has to be given the new value here.
  m_impl->bodies.forEach([this](std::size_t slot, BodyRecord&) { m_impl->applyGravity(static_cast<int>(slot)); });
}

glm::vec3 PhysicsWorld::gravity() const { return m_impl->gravity; }

// ---------------------------------------------------------------------------------------------
// Lookups
// ---------------------------------------------------------------------------------------------

BodyRecord* PhysicsWorld::Impl::findBody(BodyId id) { return bodies.get(id.slot()); }

// Passes the kind of record and the caller's name along with the id, for calls from the public
// interface; findBody looks up the handle alone.
BodyRecord* PhysicsWorld::Impl::body(BodyId id, const char* function) {
  return resolveHandle(bodies, id, "body", {"PhysicsWorld", function});
}

ColliderRecord* PhysicsWorld::Impl::findCollider(ColliderId id) { return colliders.get(id.slot()); }

ColliderRecord* PhysicsWorld::Impl::collider(ColliderId id, const char* function) {
  return resolveHandle(colliders, id, "collider", {"PhysicsWorld", function});
}

BodyId PhysicsWorld::Impl::bodyId(int slot) const {
  // A negative slot stands for "none" and gives a default id.
  if (slot < 0) return {};
  const SlotHandle handle = bodies.handleOf(static_cast<std::size_t>(slot));
  return {handle.index, handle.generation};
}

ColliderId PhysicsWorld::Impl::colliderId(int slot) const {
  if (slot < 0) return {};
  const SlotHandle handle = colliders.handleOf(static_cast<std::size_t>(slot));
  return {handle.index, handle.generation};
}

// A collider without a body (body < 0) depends on its own flag alone; one with a body also needs
// that body live and enabled. dispatchEvents asks this before each event, since an earlier handler
// may have removed or disabled either side.
bool PhysicsWorld::Impl::colliderActive(int slot) const {
  if (slot < 0 || !colliders.isLive(static_cast<std::size_t>(slot))) return false;
  const ColliderRecord& record = colliders.at(static_cast<std::size_t>(slot));
  if (!record.enabled) return false;
  if (record.body < 0) return true;
  const auto bodySlot = static_cast<std::size_t>(record.body);
  return bodies.isLive(bodySlot) && bodies.at(bodySlot).enabled;
}

void PhysicsWorld::setLayersCollide(int layerA, int layerB, bool collide) {
  if (layerA < 0 || layerA >= MAX_LAYERS || layerB < 0 || layerB >= MAX_LAYERS) {
    apiMisuse("physics: setLayersCollide: layers " + std::to_string(layerA) + " and " + std::to_string(layerB) +
              " are not both within 0..31; ignored");
    return;
  }
  // Row = one layer, bit = the other. Clearing layers 1 and 3 turns row 1 into 0xFFFFFFF7 and row
  // 3 into 0xFFFFFFFD; both rows are written so that the order of the arguments never matters.
  auto set = [this, collide](int row, int column) {
    std::uint32_t& bits = m_impl->layerTouches[static_cast<std::size_t>(row)];
    const std::uint32_t bit = 1u << static_cast<unsigned>(column);
    bits = collide ? (bits | bit) : (bits & ~bit);
  };
  set(layerA, layerB);
  set(layerB, layerA);
  if (!collide) {
    // Pairs that touch now end silently, as if the colliders had been disabled.
    std::erase_if(m_impl->pairs, [this](const PairState& pair) {
      // A pair key holds one collider slot in its upper 32 bits and the other in its lower 32.
      // Both are read without a liveness check, so pairs must be dropped before their colliders
      // are removed.
      const auto& a = m_impl->colliders.at(static_cast<std::size_t>(pair.key >> 32));
      const auto& b = m_impl->colliders.at(static_cast<std::size_t>(pair.key & 0xFFFFFFFFu));
      return !m_impl->touches(a.layer, b.layer);
    });
  }
}

bool PhysicsWorld::layersCollide(int layerA, int layerB) const {
  if (layerA < 0 || layerA >= MAX_LAYERS || layerB < 0 || layerB >= MAX_LAYERS) {
    apiMisuse("physics: layersCollide: layers " + std::to_string(layerA) + " and " + std::to_string(layerB) +
              " are not both within 0..31");
    // Layers out of range answer false, the same as a pair that does not touch.
    return false;
  }
  return m_impl->touches(layerA, layerB);
}

bool PhysicsWorld::isValid(BodyId body) const { return m_impl->findBody(body) != nullptr; }
bool PhysicsWorld::isValid(ColliderId collider) const { return m_impl->findCollider(collider) != nullptr; }
std::size_t PhysicsWorld::bodyCount() const { return m_impl->bodies.size(); }
std::size_t PhysicsWorld::colliderCount() const { return m_impl->colliders.size(); }
// Figures from the last rebuild of the merged mesh; static colliders changed since then are not
// counted until the next one.
PhysicsWorld::StaticMeshStats PhysicsWorld::staticMeshStats() const { return m_impl->lastBatchStats; }

// ---------------------------------------------------------------------------------------------
// Bodies: creation, rebuilding, destruction
// ---------------------------------------------------------------------------------------------

BodyId PhysicsWorld::createBody(const BodyDesc& desc) {
  Impl& w = *m_impl;
  // Checked before a slot is taken, so a refused body leaves nothing to undo and the caller gets a
  // default id.
  if (refuseNonFinite(isFinite(desc.pose) && isFinite(desc.velocity) && isFinite(desc.angularVelocity),
                      "the new body's pose or velocity")) {
    return {};
  }
  const int slot = static_cast<int>(w.bodies.add(BodyRecord{}).index);
  BodyRecord& record = w.bodies.at(static_cast<std::size_t>(slot));
  record.mass = desc.mass;
  // Written as a negation so that NaN, which fails every comparison, is replaced by 1 as well.
  if (!(record.mass > 0.0f)) {
    Log::error("physics: body mass must be above 0 (got " + std::to_string(desc.mass) + "); using 1");
    record.mass = 1.0f;
  }
  // With 0 as the first argument, std::max also turns NaN into 0. A negative damping would make
  // step() speed the body up.
  record.linearDamping = std::max(0.0f, desc.linearDamping);
  record.angularDamping = std::max(0.0f, desc.angularDamping);
  record.useGravity = desc.useGravity;
  record.kinematic = desc.kinematic;
  record.ccd = desc.continuousCollision;
  record.frozenPosition = desc.frozenPosition & AXIS_ALL;
  record.frozenRotation = desc.frozenRotation & AXIS_ALL;
  record.owner = desc.owner;
  record.layer = checkedLayer(desc.layer);
  record.previous = sanitized(desc.pose);
  record.current = sanitized(desc.pose);

  // An empty shape to construct the rigid body with; rebuildBody replaces it. The null motion
  // state below means poses are read from and written to the rigid body directly.
  record.compound = std::make_unique<btCompoundShape>(false);
  btRigidBody::btRigidBodyConstructionInfo info(record.mass, nullptr, record.compound.get(),
                                                btVector3(1, 1, 1));
  // Bullet's own damping stays off because step() already scales the velocities; otherwise they
  // would be damped twice.
  info.m_linearDamping = 0;
  info.m_angularDamping = 0;
  info.m_friction = 0.5f;
  info.m_restitution = 0;
  record.rigidBody = std::make_unique<btRigidBody>(info);
  btRigidBody& rigidBody = *record.rigidBody;
  rigidBody.setUserPointer(&w);
  // PairFilter compares this slot to keep parts of one body from colliding.
  rigidBody.setUserIndex(slot);
  rigidBody.setUserIndex2(TAG_BODY);
  rigidBody.setWorldTransform(toBt(desc.pose));
  // Bullet derives a kinematic body's velocity from the gap between this pose and the world pose,
  // so both start equal and the first step sees no jump.
  rigidBody.setInterpolationWorldTransform(toBt(desc.pose));
  // The body never falls asleep. step() applies forces without waking anything, so a sleeping body
  // would not respond to them.
  rigidBody.setActivationState(DISABLE_DEACTIVATION);
  // Without this flag, adding the body to the world would overwrite the gravity set by
  // applyGravity.
  rigidBody.setFlags(rigidBody.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  rigidBody.setCollisionFlags(rigidBody.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  // Has to come before the velocities: it sets the axis factors they are multiplied by, and it
  // zeroes the velocity of kinematic bodies.
  w.rebuildBody(slot);
  if (!record.kinematic) {
    rigidBody.setLinearVelocity(rigidBody.getLinearFactor() * toBt(desc.velocity));
    rigidBody.setAngularVelocity(rigidBody.getAngularFactor() * toBt(desc.angularVelocity));
  }
  return w.bodyId(slot);
}

namespace {

// Inertia about the body origin from the solid convex colliders, the mass shared by volume.
btVector3 bodyInertia(const PhysicsWorld::Impl& w, const BodyRecord& record) {
  // Volume decides a part's share of the mass. A sphere of radius 0.5 has volume 0.5236 and unit
  // inertia 0.4 * 0.25 = 0.1 about each axis.
  struct Part {
    float volume;
    btVector3 unitInertia;  // per unit mass, about the part's centre
    btVector3 offset;
  };
  std::vector<Part> parts;
  float totalVolume = 0.0f;
  for (int slot : record.colliders) {
    if (!w.colliders.isLive(static_cast<std::size_t>(slot))) continue;
    const ColliderRecord& collider = w.colliders.at(static_cast<std::size_t>(slot));
    if (!collider.enabled || collider.trigger) continue;
    Part part{0.0f, btVector3(0, 0, 0), toBt(collider.pose.position)};
    if (const auto* sphere = std::get_if<SphereShape>(&collider.shape)) {
      const float r = sphere->radius;
      part.volume = 4.18879f * r * r * r;
      part.unitInertia = btVector3(0.4f * r * r, 0.4f * r * r, 0.4f * r * r);
    } else if (const auto* box = std::get_if<BoxShape>(&collider.shape)) {
      const glm::vec3 h = box->halfExtents;
      // The extents are halves, so the volume is 8 * x * y * z and the usual 1/12 of the full
      // sides squared becomes 1/3 of the halves squared.
      part.volume = 8.0f * h.x * h.y * h.z;
      part.unitInertia = btVector3((h.y * h.y + h.z * h.z) / 3.0f, (h.x * h.x + h.z * h.z) / 3.0f,
                                   (h.x * h.x + h.y * h.y) / 3.0f);
    } else {
      // Other shapes still collide but add neither volume nor inertia.
      continue;
    }
    totalVolume += part.volume;
    parts.push_back(part);
  }
  // Nothing solid to measure, as for a body just created: a mass of 2 gets 0.2 about each axis, so
  // the body can still turn.
  if (parts.empty() || !(totalVolume > 0.0f)) {
    const float i = 0.1f * record.mass;
    return {i, i, i};
  }
  btVector3 inertia(0, 0, 0);
  for (const Part& part : parts) {
    // Volumes 1 and 3 with a mass of 8 give parts of 2 and 6.
    const float m = record.mass * part.volume / totalVolume;
    const btVector3& d = part.offset;
    inertia += m * part.unitInertia;
    // Parallel axis theorem: moves the part's inertia from its centre to the body origin. A part
    // of mass 3 at (2, 0, 0) adds (0, 12, 12).
    inertia += m * btVector3(d.y() * d.y() + d.z() * d.z(), d.x() * d.x() + d.z() * d.z(),
                             d.x() * d.x() + d.y() * d.y());
  }
  return inertia;
}

// A factor of 0 cancels velocity on a frozen axis: X and Z frozen give (0, 1, 0).
btVector3 axisFactor(std::uint8_t frozen) {
  return {(frozen & AXIS_X) ? 0.0f : 1.0f, (frozen & AXIS_Y) ? 0.0f : 1.0f, (frozen & AXIS_Z) ? 0.0f : 1.0f};
}

}  // namespace

// Does nothing when the body is already out, so callers need not check. step() also skips bodies
// by this flag.
void PhysicsWorld::Impl::removeBodyFromWorld(int slot) {
  BodyRecord& record = bodies.at(static_cast<std::size_t>(slot));
  if (record.inWorld) {
    world->removeRigidBody(record.rigidBody.get());
    record.inWorld = false;
  }
}

// Bullet turns this acceleration into a force using the current mass, so it has to run again after
// each change of mass.
void PhysicsWorld::Impl::applyGravity(int slot) {
  BodyRecord& record = bodies.at(static_cast<std::size_t>(slot));
  const bool pulled = record.useGravity && !record.kinematic;
  record.rigidBody->setGravity(pulled ? toBt(gravity) : btVector3(0, 0, 0));
}

// Puts the body back into the Bullet world after any change of its colliders, mass, kind or
// axes: a fresh compound, mass properties, flags and filter groups.
void PhysicsWorld::Impl::rebuildBody(int slot) {
  BodyRecord& record = bodies.at(static_cast<std::size_t>(slot));
  removeBodyFromWorld(slot);
  btRigidBody& rigidBody = *record.rigidBody;

  // One collider at the body's origin is the body's shape; anything else goes in a compound.
  auto compound = std::make_unique<btCompoundShape>(false);
  btCollisionShape* single = nullptr;
  for (int colliderSlot : record.colliders) {
    if (!colliders.isLive(static_cast<std::size_t>(colliderSlot))) continue;
    ColliderRecord& collider = colliders.at(static_cast<std::size_t>(colliderSlot));
    // Triggers are left out of the solid shape; syncTriggers moves their own objects along with
    // the body.
    if (!collider.enabled || collider.trigger || !collider.btShape) continue;
    // The compound keeps a raw pointer to the shape, so the body must leave the world before its
    // colliders are destroyed.
    compound->addChildShape(toBt(collider.pose), collider.btShape.get());
    // Overwritten on each pass, so it is meaningful only when the compound ends up with exactly
    // one child, which is checked below.
    single = collider.pose.position == glm::vec3(0.0f) && collider.pose.rotation == glm::quat(1, 0, 0, 0)
                 ? collider.btShape.get()
                 : nullptr;
  }
  rigidBody.setCollisionShape(compound->getNumChildShapes() == 1 && single ? single : compound.get());
  // Frees the old compound, which is why the rigid body is given its new shape first.
  record.compound = std::move(compound);

  int flags = rigidBody.getCollisionFlags();
  if (record.kinematic) {
    rigidBody.setMassProps(0, btVector3(0, 0, 0));
    // A mass of 0 makes Bullet mark the body static, so the flags are read again and that mark is
    // swapped for the kinematic one.
    flags = rigidBody.getCollisionFlags();
    flags &= ~btCollisionObject::CF_STATIC_OBJECT;
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    rigidBody.setLinearVelocity(btVector3(0, 0, 0));
    rigidBody.setAngularVelocity(btVector3(0, 0, 0));
  } else {
    rigidBody.setMassProps(record.mass, bodyInertia(*this, record));
    flags = rigidBody.getCollisionFlags();
    flags &= ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  rigidBody.setCollisionFlags(flags);
  rigidBody.setLinearFactor(axisFactor(record.frozenPosition));
  rigidBody.setAngularFactor(axisFactor(record.frozenRotation));
  // Strips motion along axes that were frozen while the body was already moving.
  rigidBody.setLinearVelocity(rigidBody.getLinearVelocity() * rigidBody.getLinearFactor());
  rigidBody.setAngularVelocity(rigidBody.getAngularVelocity() * rigidBody.getAngularFactor());
  // Recomputes the world-space inertia from the new mass properties and the current rotation.
  rigidBody.updateInertiaTensor();
  applyGravity(slot);
  rigidBody.setActivationState(DISABLE_DEACTIVATION);

  // A disabled body is fully prepared but stays out of the world until setEnabled rebuilds it.
  if (record.enabled) {
    if (record.kinematic) {
      // Leaves out static and kinematic groups: bodies moved by their target are not stopped by
      // either.
      world->addRigidBody(&rigidBody, GROUP_KINEMATIC, GROUP_DYNAMIC | GROUP_STATIC_TRIGGER | GROUP_BODY_TRIGGER);
    } else {
      world->addRigidBody(&rigidBody, GROUP_DYNAMIC,
                          GROUP_DYNAMIC | GROUP_STATIC | GROUP_KINEMATIC | GROUP_STATIC_TRIGGER | GROUP_BODY_TRIGGER);
    }
    record.inWorld = true;
  }
}

// Collider poses are relative to the body, so the trigger's world pose is the body's times its
// own. step() calls this after the sweep, when the body's pose is final.
void PhysicsWorld::Impl::syncTriggers(int slot) {
  BodyRecord& record = bodies.at(static_cast<std::size_t>(slot));
  const btTransform bodyTransform = record.rigidBody->getWorldTransform();
  for (int colliderSlot : record.colliders) {
    ColliderRecord& collider = colliders.at(static_cast<std::size_t>(colliderSlot));
    if (!collider.objectInWorld) continue;
    collider.object->setWorldTransform(bodyTransform * toBt(collider.pose));
    world->updateSingleAabb(collider.object.get());
  }
}

// Removes pairs without building end events. Keys hold slots without a generation, so a leftover
// pair could be taken for one of a later collider in the same slot.
void PhysicsWorld::Impl::dropPairsOf(int colliderSlot) {
  const auto slot = static_cast<std::uint64_t>(colliderSlot);
  std::erase_if(pairs, [slot](const PairState& pair) {
    return (pair.key >> 32) == slot || (pair.key & 0xFFFFFFFFu) == slot;
  });
}

void PhysicsWorld::destroyBody(BodyId id) {
  Impl& w = *m_impl;
  BodyRecord* record = w.body(id);
  if (!record) return;
  const int slot = static_cast<int>(id.index);
  // First of all, because the body's shape points to the collider shapes freed in the loop below.
  w.removeBodyFromWorld(slot);
  // A copy, so that the loop does not depend on the record's list staying unchanged.
  const std::vector<int> owned = record->colliders;
  for (int colliderSlot : owned) {
    w.detachStandalone(colliderSlot);
    w.dropPairsOf(colliderSlot);
    // Last for each collider: detaching and dropping pairs both work by slot and need the record
    // still in place.
    w.colliders.remove(w.colliders.handleOf(static_cast<std::size_t>(colliderSlot)));
  }
  // The rigid body goes before the compound shape it was built on.
  record->rigidBody.reset();
  record->compound.reset();
  // `record` must not be used after this.
  w.bodies.remove(id.slot());
}

void PhysicsWorld::setEnabled(BodyId id, bool enabled) {
  Impl& w = *m_impl;
  BodyRecord* record = w.body(id);
  if (!record || record->enabled == enabled) return;
  const int slot = static_cast<int>(id.index);
  // Set before rebuildBody, which reads it to decide whether the body enters the world.
  record->enabled = enabled;
  if (enabled) {
    w.rebuildBody(slot);
    for (int colliderSlot : record->colliders) w.attachStandalone(colliderSlot);
    // Follows attachStandalone because it skips colliders whose object is not in the world. It
    // brings the triggers to the body's present pose.
    w.syncTriggers(slot);
  } else {
    // The records and the rigid body are kept, so the body can be enabled again; its touching
    // pairs end without events.
    w.removeBodyFromWorld(slot);
    for (int colliderSlot : record->colliders) {
      w.detachStandalone(colliderSlot);
      w.dropPairsOf(colliderSlot);
    }
  }
}

// An id that no longer resolves counts as not enabled.
bool PhysicsWorld::isEnabled(BodyId id) const {
  const BodyRecord* record = m_impl->body(id);
  return record && record->enabled;
}

}  // namespace engine
