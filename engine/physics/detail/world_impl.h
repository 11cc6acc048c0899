// Inside the physics world: the Bullet objects behind each body and collider, the merged
// static mesh, and the contact-pair bookkeeping. Only files of engine/physics include this.
//
// How Bullet objects map to ours:
// - A body is one btRigidBody whose shape is a compound of the body's solid colliders (each
//   child shape carries its collider slot in its user index).
// - A trigger collider is its own btCollisionObject without contact response; a body's
//   triggers follow the body's pose after every step and teleport.
// - Static box and mesh colliders are triangles of one merged btBvhTriangleMeshShape (the
//   "static batches": floors in one, walls and the rest in another); a table maps each
//   triangle to its collider. Static spheres are their own objects.
// - Every object points back to the world (user pointer). User index = body slot or -1;
//   user index 2 = collider slot, TAG_BODY (look at the compound child) or TAG_BATCH.
#pragma once

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>
#include <btBulletDynamicsCommon.h>

#include <array>
#include <cmath>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/slot_pool.h"
#include "engine/physics/physics.h"

namespace engine::physics_detail {

inline btVector3 toBt(glm::vec3 v) { return {v.x, v.y, v.z}; }
inline glm::vec3 toGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat toGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
// A rotation fit for Bullet: unit length; a zero quaternion (as `Pose{{x, y, z}, {}}` makes)
// stands for no rotation.
inline glm::quat unitRotation(glm::quat q) {
  const float length = glm::length(q);
  return length > 1e-6f ? q / length : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}
inline Pose sanitized(Pose p) { return {p.position, unitRotation(p.rotation)}; }
inline btTransform toBt(const Pose& p) { return btTransform(toBt(unitRotation(p.rotation)), toBt(p.position)); }
inline Pose toPose(const btTransform& t) { return {toGlm(t.getOrigin()), toGlm(t.getRotation())}; }

// Collision filter groups. Kinematic and static things never pair; triggers pair with bodies.
enum FilterGroup : int {
  GROUP_DYNAMIC = 1,
  GROUP_STATIC = 2,
  GROUP_KINEMATIC = 4,
  GROUP_STATIC_TRIGGER = 16,
  GROUP_BODY_TRIGGER = 32,
};

inline constexpr int TAG_BODY = -1;
// Merged static mesh i carries the tag TAG_BATCH - i.
inline constexpr int TAG_BATCH = -2;
inline constexpr int BATCH_COUNT = 3;
inline bool isBatchTag(int tag) { return tag <= TAG_BATCH && tag > TAG_BATCH - BATCH_COUNT; }

// Marks contact points whose m_index0 / m_index1 hold collider slots (set by our callback).
inline constexpr int STAMPED_FLAG = 1 << 12;

// Points count as touching up to this separation (Bullet keeps points up to 0.02 apart).
inline constexpr float CONTACT_DISTANCE = 0.01f;
// Margin of triangle meshes: without it a flat mesh has a flat bounding box, and a ball resting
// on it (its own box touching that plane exactly) can drop out of the tests that look for
// contacts. Spheres touch meshes without the margin; boxes rest this far above them.
inline constexpr float MESH_MARGIN = 0.001f;
// Below this sliding speed at a contact point the static friction applies.
inline constexpr float STATIC_SLIP_SPEED = 0.05f;

struct ColliderRecord {
  int body = -1;  // body slot, -1 for a static collider
  Shape shape;
  Pose pose;  // relative to the body, or world pose when static
  bool trigger = false;
  bool enabled = true;
  PhysicMaterial material;
  std::uint64_t owner = 0;
  int layer = 0;

  // Bullet side. btShape is unset for static boxes and meshes (they live in the batch).
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
  std::unique_ptr<btCollisionShape> btShape;
  std::unique_ptr<btCollisionObject> object;  // own object: triggers and static spheres
  bool objectInWorld = false;

  // A static collider that has been moved once leaves the merged mesh for an object of its own
  // (moving it is then cheap; rebuilding the merged mesh every step would not be).
  bool moves = false;

  bool inBatch() const {
    return body < 0 && !trigger && !moves && !std::holds_alternative<SphereShape>(shape);
  }
};

struct BodyRecord {
  bool enabled = true;
  float mass = 1.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.0f;
  bool useGravity = true;
  bool kinematic = false;
  bool ccd = false;
  std::uint8_t frozenPosition = AXIS_NONE;
  std::uint8_t frozenRotation = AXIS_NONE;
  std::uint64_t owner = 0;
  int layer = 0;
  std::vector<int> colliders;

  glm::vec3 force{0.0f};
  glm::vec3 torque{0.0f};
  Pose previous;
  Pose current;
  std::optional<Pose> kinematicTarget;

  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigidBody;
  bool inWorld = false;
};

// One merged static mesh: triangles in world space and the collider of each triangle.
struct StaticBatch {
  std::vector<float> vertices;
  std::vector<int> indices;
  std::vector<int> triangleCollider;
  std::unique_ptr<btTriangleIndexVertexArray> arrays;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  std::unique_ptr<btTriangleInfoMap> edgeInfo;
  std::unique_ptr<btCollisionObject> object;
};

// A touching pair of colliders, slots ordered a < b; points as seen from a.
struct PairState {
  std::uint64_t key = 0;
  ContactKind kind = ContactKind::Collision;
  std::array<ContactPoint, MAX_CONTACT_POINTS> points{};
  int pointCount = 0;
};

// The pool handle behind a caller's handle; a body's or collider's slot is its pool slot.

inline bool isFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool isFinite(const Pose& p) {
  return isFinite(p.position) && std::isfinite(p.rotation.w) && std::isfinite(p.rotation.x) &&
         std::isfinite(p.rotation.y) && std::isfinite(p.rotation.z);
}

// Game code mistakes that would poison Bullet (a NaN spreads through the broadphase): the
// call is refused with a log line naming it (world.cpp).
bool refuseNonFinite(bool finite, const char* what);

// A layer index fit for use: outside 0..31 it is logged and taken as 0 (world.cpp).
int checkedLayer(int layer);

// Sphere and box shapes for colliders (shapes.cpp): their bounding boxes are grown by the
// contact breaking distance so that contacts are made before the shapes touch.
std::unique_ptr<btCollisionShape> makeSphereShape(float radius);
std::unique_ptr<btCollisionShape> makeBoxShape(const btVector3& halfExtents);

}  // namespace engine::physics_detail

namespace engine {

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  // Bullet world, in construction order.
  std::unique_ptr<btDefaultCollisionConfiguration> configuration;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btOverlapFilterCallback> pairFilter;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;

  glm::vec3 gravity{0.0f, -9.81f, 0.0f};
  // Records by slot. Slots link records to each other (a collider's body, a body's colliders)
  // and to Bullet (user indices), so a record stays in its slot while it lives.
  SlotPool<physics_detail::BodyRecord> bodies;
  SlotPool<physics_detail::ColliderRecord> colliders;

  // The merged static meshes: one of floors, one of everything else (see static_batch.cpp).
  bool batchDirty = false;
  std::array<physics_detail::StaticBatch, physics_detail::BATCH_COUNT> batches;
  PhysicsWorld::StaticMeshStats lastBatchStats;

  // Bit b of layerTouches[a]: layers a and b touch (kept symmetric).
  std::array<std::uint32_t, MAX_LAYERS> layerTouches{};
  bool touches(int layerA, int layerB) const {
    return (layerTouches[static_cast<std::size_t>(layerA)] >> static_cast<unsigned>(layerB)) & 1u;
  }

  std::vector<physics_detail::PairState> pairs;  // sorted by key
  std::vector<ContactEvent> events;
  bool stepping = false;
  float stepLength = 0.02f;  // of the step being taken
  bool dispatching = false;

  // ---- lookups ----
  // Lookups of a caller's handle: null for an unset handle; a stale one is also reported as a
  // programmer error (engine/log/api_misuse.h). The find* forms are quiet (isValid).
  physics_detail::BodyRecord* findBody(BodyId id);
  physics_detail::ColliderRecord* findCollider(ColliderId id);
  // `where`: the API call given the handle, named in the report of a stale one.
  physics_detail::BodyRecord* body(BodyId id, const char* function = __builtin_FUNCTION());
  physics_detail::ColliderRecord* collider(ColliderId id, const char* function = __builtin_FUNCTION());
  BodyId bodyId(int slot) const;
  ColliderId colliderId(int slot) const;
  bool colliderActive(int slot) const;

  // ---- bodies (world.cpp / bodies.cpp) ----
  void rebuildBody(int slot);
  void removeBodyFromWorld(int slot);
  void applyGravity(int slot);
  void syncTriggers(int slot);
  void dropPairsOf(int colliderSlot);

  // ---- colliders ----
  bool buildColliderShape(physics_detail::ColliderRecord& record);
  void attachStandalone(int slot);
  void detachStandalone(int slot);

  // ---- static batch (static_batch.cpp) ----
  void rebuildBatch();

  // ---- contacts (contacts.cpp) ----
  int colliderOf(const btCollisionObjectWrapper* wrapper) const;
  bool sphereMayReachEdge(const btManifoldPoint& point, const btCollisionObjectWrapper* sphereSide,
                          const btTriangleShape& triangle, const btTransform& meshTransform,
                          const btVector3& face) const;
  int colliderOfHit(const btCollisionObject* object, int shapePart, int triangleIndex) const;
  void gatherEvents();

  // ---- sweeps (queries.cpp) ----
  void sweepContinuous(int slot, const Pose& before);
};

}  // namespace engine
