// Colliders: creating and removing them, their shapes, the objects of their own that triggers
// and static spheres get, and their properties.
#include <algorithm>
#include <string>

#include "engine/log/log.h"
#include "engine/physics/detail/world_impl.h"

namespace engine {

using namespace physics_detail;

namespace {

// Keeps each collider's record in step with what Bullet holds for it. A collider takes one of
// three forms: part of the static batch, part of its body's compound shape, or a collision object
// of its own. Adding one checks the description, fills a record and then calls refreshCollider,
// which the later changes of kind or enabled flag use as well. That function detaches the old
// object, marks the batch dirty if it is concerned, attaches again and rebuilds the body. Whether
// the collider was in the batch has to be read before the record changes, because the answer
// depends on the record.
bool validShape(const Shape& shape, std::string& reason) {
  if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
    // Written as a negated comparison so that NaN is refused too; radius <= 0 would let it
    // through.
    if (!(sphere->radius > 0.0f)) {
      reason = "sphere radius must be above 0";
      return false;
    }
  } else if (const auto* box = std::get_if<BoxShape>(&shape)) {
    if (!(box->halfExtents.x > 0.0f && box->halfExtents.y > 0.0f && box->halfExtents.z > 0.0f)) {
      reason = "box half extents must be above 0";
      return false;
    }
  } else if (const auto* mesh = std::get_if<MeshShape>(&shape)) {
    for (const glm::vec3& vertex : mesh->vertices) {
      if (!isFinite(vertex)) {
        reason = "mesh vertex is not finite";
        return false;
      }
    }
    // Seven indices fail here, six make two triangles. The triangle count below relies on this, as
    // it divides by three.
    if (mesh->indices.empty() || mesh->indices.size() % 3 != 0) {
      reason = "mesh needs three indices per triangle";
      return false;
    }
    for (std::uint32_t index : mesh->indices) {
      // With 4 vertices, 0 to 3 are valid and 4 is refused. As the index list is not empty, a mesh
      // without vertices fails here too.
      if (index >= mesh->vertices.size()) {
        reason = "mesh index " + std::to_string(index) + " is past the " +
                 std::to_string(mesh->vertices.size()) + " vertices";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool PhysicsWorld::Impl::buildColliderShape(ColliderRecord& record) {
  if (const auto* sphere = std::get_if<SphereShape>(&record.shape)) {
    record.btShape = makeSphereShape(sphere->radius);
  } else if (const auto* box = std::get_if<BoxShape>(&record.shape)) {
    record.btShape = makeBoxShape(toBt(box->halfExtents));
  } else if (const auto* mesh = std::get_if<MeshShape>(&record.shape)) {
    // The mesh is copied into flat arrays in the record because Bullet's triangle array keeps
    // pointers, not copies. They must stay in place and unchanged as long as the shape exists.
    record.meshVertices.clear();
    for (const glm::vec3& v : mesh->vertices) {
      record.meshVertices.insert(record.meshVertices.end(), {v.x, v.y, v.z});
    }
    record.meshIndices.assign(mesh->indices.begin(), mesh->indices.end());
    // Six indices give two triangles; the strides are the bytes from one triangle, or one vertex,
    // to the next.
    record.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(record.meshIndices.size() / 3), record.meshIndices.data(),
        static_cast<int>(3 * sizeof(int)), static_cast<int>(mesh->vertices.size()),
        record.meshVertices.data(), static_cast<int>(3 * sizeof(float)));
    // The shape points at meshArrays, so that too has to outlive it. The flag turns on Bullet's
    // compressed bounding boxes for the tree.
    record.btShape = std::make_unique<btBvhTriangleMeshShape>(record.meshArrays.get(), true);
    record.btShape->setMargin(MESH_MARGIN);
  }
  return record.btShape != nullptr;
}

// Triggers and static spheres are objects of their own; this puts one into the Bullet world
// when its collider (and body) is enabled.
void PhysicsWorld::Impl::attachStandalone(int slot) {
  ColliderRecord& record = colliders.at(static_cast<std::size_t>(slot));
  // A solid collider on a body gets no object here, because it belongs to the body's compound
  // shape.
  const bool ownObject = record.trigger || (record.body < 0 && !record.inBatch());
  // Also makes a repeated call harmless: an object already in the world is not added twice.
  if (!ownObject || record.objectInWorld || !colliderActive(slot) || !record.btShape) return;
  // Created once and kept across detaching, while flags and transform below are set afresh at each
  // attach.
  if (!record.object) {
    record.object = std::make_unique<btCollisionObject>();
    record.object->setCollisionShape(record.btShape.get());
    record.object->setUserPointer(this);
    // The body slot, -1 for a collider without a body; the second index is the collider's slot.
    record.object->setUserIndex(record.body);
    record.object->setUserIndex2(slot);
  }
  btCollisionObject& object = *record.object;
  int flags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  // Bullet still finds the overlap but does not push the bodies apart.
  if (record.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // A trigger on a body moves with it, so it counts as kinematic; anything without a body is
  // static.
  flags |= record.body >= 0 ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
  object.setCollisionFlags(flags);
  if (record.body >= 0) {
    object.setActivationState(DISABLE_DEACTIVATION);
    const BodyRecord& owner = bodies.at(static_cast<std::size_t>(record.body));
    // The collider's pose is relative to its body: an unrotated body at (10, 0, 0) with a collider
    // at (0, 1, 0) puts the object at (10, 1, 0).
    object.setWorldTransform(owner.rigidBody->getWorldTransform() * toBt(record.pose));
    // Bullet pairs two objects only when each one's mask accepts the other's group, and no trigger
    // group is in this mask, so triggers do not pair with each other.
    world->addCollisionObject(&object, GROUP_BODY_TRIGGER, GROUP_DYNAMIC | GROUP_STATIC | GROUP_KINEMATIC);
  } else {
    object.setWorldTransform(toBt(record.pose));
    if (record.trigger) {
      // Static objects are left out of the mask, so a trigger without a body does not pair with
      // fixed geometry.
      world->addCollisionObject(&object, GROUP_STATIC_TRIGGER, GROUP_DYNAMIC | GROUP_KINEMATIC);
    } else {
      world->addCollisionObject(&object, GROUP_STATIC, GROUP_DYNAMIC | GROUP_BODY_TRIGGER);
    }
  }
  record.objectInWorld = true;
}

void PhysicsWorld::Impl::detachStandalone(int slot) {
  ColliderRecord& record = colliders.at(static_cast<std::size_t>(slot));
  if (!record.objectInWorld) return;
  // The object itself stays in the record, ready for the next attachStandalone.
  world->removeCollisionObject(record.object.get());
  record.objectInWorld = false;
}

namespace {

// Fills the record only; the collider takes part in the world once the caller has run
// refreshCollider. Bad input is logged and gives an unset id, which callers must test.
ColliderId addColliderRecord(PhysicsWorld::Impl& w, int bodySlot, const ColliderDesc& desc) {
  std::string reason;
  if (!isFinite(desc.pose)) reason = "pose is not finite";
  // The shape is checked only if the pose passed, so the first reason is the one logged.
  if (!reason.empty() || !validShape(desc.shape, reason)) {
    Log::error("physics: collider not added: " + reason);
    return {};
  }
  const int slot = static_cast<int>(w.colliders.add(ColliderRecord{}).index);
  ColliderRecord& record = w.colliders.at(static_cast<std::size_t>(slot));
  record.body = bodySlot;
  record.shape = desc.shape;
  record.pose = sanitized(desc.pose);
  record.trigger = desc.trigger;
  record.material = desc.material;
  record.owner = desc.owner;
  record.layer = checkedLayer(desc.layer);
  // Asked after the fields are filled, since the answer depends on them. A batched collider gets
  // no shape of its own here.
  if (!record.inBatch()) {
    w.buildColliderShape(record);
    record.btShape->setUserIndex(slot);
  }
  return w.colliderId(slot);
}

// Brings the Bullet side of a collider up to date after a change of its kind, pose or
// enabled flag.
void refreshCollider(PhysicsWorld::Impl& w, int slot, bool wasInBatch) {
  ColliderRecord& record = w.colliders.at(static_cast<std::size_t>(slot));
  const bool alive = w.colliders.isLive(static_cast<std::size_t>(slot));
  // Detached first, because attachStandalone skips an object still in the world and would leave
  // its old flags and transform.
  w.detachStandalone(slot);
  // The batch is stale both when a collider has left it and when one is in it now.
  if (wasInBatch || (alive && record.inBatch())) w.batchDirty = true;
  // A collider that has just left the batch may have no shape yet, so it is built at this point.
  if (alive && !record.inBatch() && !record.btShape) {
    w.buildColliderShape(record);
    record.btShape->setUserIndex(slot);
  }
  if (alive) w.attachStandalone(slot);
  if (record.body >= 0) w.rebuildBody(record.body);
}

}  // namespace

ColliderId PhysicsWorld::addCollider(BodyId body, const ColliderDesc& desc) {
  Impl& w = *m_impl;
  if (!w.body(body)) {
    Log::error("physics: collider not added: the body handle is not valid");
    return {};
  }
  const ColliderId id = addColliderRecord(w, static_cast<int>(body.index), desc);
  if (!id.isSet()) return id;
  // Listed on the body before the refresh, whose rebuildBody works from the body's slot.
  w.bodies.at(body.index).colliders.push_back(static_cast<int>(id.index));
  refreshCollider(w, static_cast<int>(id.index), false);
  return id;
}

ColliderId PhysicsWorld::addStaticCollider(const ColliderDesc& desc) {
  Impl& w = *m_impl;
  // The -1 marks a collider without a body; the code tests for it as body < 0.
  const ColliderId id = addColliderRecord(w, -1, desc);
  if (id.isSet()) refreshCollider(w, static_cast<int>(id.index), false);
  return id;
}

void PhysicsWorld::removeCollider(ColliderId id) {
  Impl& w = *m_impl;
  ColliderRecord* record = w.collider(id);
  if (!record) return;
  const int slot = static_cast<int>(id.index);
  // Batch membership and body are read while the record is still there, as both are needed further
  // down.
  const bool wasInBatch = record->inBatch();
  const int bodySlot = record->body;
  w.detachStandalone(slot);
  // Pairs naming this slot go before the slot is given up.
  w.dropPairsOf(slot);
  if (wasInBatch) w.batchDirty = true;
  if (bodySlot >= 0) {
    BodyRecord& owner = w.bodies.at(static_cast<std::size_t>(bodySlot));
    std::erase(owner.colliders, slot);
    w.rebuildBody(bodySlot);  // drops the shape from the compound before it is freed
  }
  // Last, after the world, the batch flag and the body have been dealt with.
  w.colliders.remove(id.slot());
}

void PhysicsWorld::setEnabled(ColliderId id, bool enabled) {
  Impl& w = *m_impl;
  ColliderRecord* record = w.collider(id);
  if (!record || record->enabled == enabled) return;
  const int slot = static_cast<int>(id.index);
  // Read before the flag changes, so refreshCollider learns the old state.
  const bool wasInBatch = record->inBatch();
  record->enabled = enabled;
  if (!enabled) w.dropPairsOf(slot);
  refreshCollider(w, slot, wasInBatch);
}

BodyId PhysicsWorld::bodyOf(ColliderId id) const {
  const ColliderRecord* record = m_impl->collider(id);
  return record ? m_impl->bodyId(record->body) : BodyId{};
}

std::vector<ColliderId> PhysicsWorld::collidersOf(BodyId id) const {
  std::vector<ColliderId> result;
  if (const BodyRecord* record = m_impl->body(id)) {
    // In the order the colliders were added to the body.
    for (int slot : record->colliders) result.push_back(m_impl->colliderId(slot));
  }
  return result;
}

void PhysicsWorld::setMaterial(ColliderId id, const PhysicMaterial& material) {
  // Only the record changes; no shape or body is rebuilt.
  if (ColliderRecord* record = m_impl->collider(id)) record->material = material;
}

PhysicMaterial PhysicsWorld::material(ColliderId id) const {
  const ColliderRecord* record = m_impl->collider(id);
  return record ? record->material : PhysicMaterial{};
}

void PhysicsWorld::setTrigger(ColliderId id, bool trigger) {
  Impl& w = *m_impl;
  ColliderRecord* record = w.collider(id);
  if (!record || record->trigger == trigger) return;
  const int slot = static_cast<int>(id.index);
  const bool wasInBatch = record->inBatch();
  w.detachStandalone(slot);
  w.dropPairsOf(slot);
  // Freed only after detachStandalone, as the world would otherwise keep a pointer to it. A new
  // one is made on attaching if the collider still needs its own.
  record->object.reset();
  record->trigger = trigger;
  refreshCollider(w, slot, wasInBatch);
}

void PhysicsWorld::setOwner(ColliderId id, std::uint64_t owner) {
  if (ColliderRecord* record = m_impl->collider(id)) record->owner = owner;
}

std::uint64_t PhysicsWorld::owner(ColliderId id) const {
  const ColliderRecord* record = m_impl->collider(id);
  return record ? record->owner : 0;
}

void PhysicsWorld::setLayer(ColliderId id, int layer) {
  if (ColliderRecord* record = m_impl->collider(id)) record->layer = checkedLayer(layer);
}

void PhysicsWorld::setColliderPose(ColliderId id, const Pose& pose) {
  Impl& w = *m_impl;
  if (refuseNonFinite(isFinite(pose), "collider pose")) return;
  ColliderRecord* record = w.collider(id);
  if (!record) return;
  record->pose = sanitized(pose);
  if (record->inBatch()) {
    record->moves = true;
    // Passing true marks the batch dirty whether or not the collider stays in it.
    refreshCollider(w, static_cast<int>(id.index), true);
  } else if (record->body >= 0 && !record->trigger) {
    // The pose is part of the body's compound shape, so the compound has to be rebuilt.
    w.rebuildBody(record->body);
  } else if (record->objectInWorld) {
    // Without a body the pose is already in world space, so the base is the identity.
    const btTransform base = record->body >= 0
                                 ? w.bodies.at(static_cast<std::size_t>(record->body)).rigidBody->getWorldTransform()
                                 : btTransform::getIdentity();
    record->object->setWorldTransform(base * toBt(pose));
    w.world->updateSingleAabb(record->object.get());
  }
}

}  // namespace engine
