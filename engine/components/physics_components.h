// The scene's side of the physics world: the Rigidbody and Collider components, what a
// contact tells a component (Collision), ray casts, and world gravity.
//
// What game code reads from a moving body's transform. During fixedUpdate and the contact
// and trigger calls of a step, a body's transform holds the pose physics computed for that
// step. After the last step of a frame, the transform of every dynamic body is set to the
// pose interpolated between its last two steps (by how far scaled time has run into the next
// step), so update, lateUpdate, the cameras that follow a ball and the renderer all see smooth
// motion. Rigidbody::position() / rotation() always give the stepped pose. A transform that
// game code changes is taken as a teleport of the body before the next step (kinematic
// bodies are moved there over the step instead, pushing what is in their way).
//
// Colliders belong to the nearest enabled Rigidbody on their object or its ancestors; with
// none they are static. Sizes are scaled by the object's world scale when the collider is
// created. Contact and trigger calls go to the components of the collider's object, and to
// those of its rigidbody's object when that is another one; they arrive after the step (see
// scene.h) and may change anything, destroy included.
#pragma once

#include <optional>
#include <vector>

#include "engine/components/mesh_description.h"
#include "engine/core/component.h"
#include "engine/core/field_codecs.h"
#include "engine/physics/physics.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;
class Collider;

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// What a contact tells each side.
struct Collision {
  GameObject* gameObject = nullptr;  // the other object (its collider's)
  Collider* collider = nullptr;      // the other collider
  Rigidbody* rigidbody = nullptr;    // the other body, null for a static collider
  glm::vec3 relativeVelocity{0.0f};  // own velocity minus the other's, after the step
  std::vector<ContactPoint> contacts;  // normals point from the other collider towards this side
};

struct RaycastHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};
  float distance = 0.0f;
  Collider* collider = nullptr;
  GameObject* gameObject = nullptr;
  Rigidbody* rigidbody = nullptr;
};

class Rigidbody : public Component {
 public:
  // Scene-set values (fields of the same names in files).
  float mass = 1.0f;
  float drag = 0.0f;          // linear damping, 1/s
  float angularDrag = 0.05f;  // angular damping, 1/s
  bool useGravity = true;
  bool isKinematic = false;
  bool continuous = false;   // continuous collision detection (small fast bodies)
  bool interpolate = true;   // draw between steps (see the top of this file)
  glm::bvec3 freezePosition{false};  // world axes x, y, z
  glm::bvec3 freezeRotation{false};

  glm::vec3 velocity() const;
  void setVelocity(glm::vec3 velocity);
  glm::vec3 angularVelocity() const;
  void setAngularVelocity(glm::vec3 angularVelocity);
  void setKinematic(bool kinematic);
  void setUseGravity(bool gravity);
  void setDrag(float damping);
  void setAngularDrag(float damping);
  void setFreezePosition(bool x, bool y, bool z);
  void setFreezeRotation(bool x, bool y, bool z);
  // Force: over the next step (speed gained = force * step / mass); Acceleration: the same
  // without the mass; Impulse: at once, / mass; VelocityChange: at once.
  void addForce(glm::vec3 force, ForceMode mode = ForceMode::Force);
  // The stepped pose; setting it teleports the body (and its transform).
  glm::vec3 position() const;
  glm::quat rotation() const;
  void setPosition(glm::vec3 position);
  void setRotation(glm::quat rotation);
  // Moves a kinematic body over the next step.
  void moveRotation(glm::quat rotation);
  void wakeUp() {}

  BodyId body() const { return m_body; }

  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* physics() const;
  BodyDesc describe() const;
  BodyId m_body;
  Pose m_lastWritten;  // the pose last written to the transform, to notice code moving it
};

class Collider : public Component {
 public:
  bool isTrigger = false;
  glm::vec3 center{0.0f};
  PhysicMaterial material;

  Rigidbody* attachedRigidbody() const { return m_rigidbody.get(); }
  const PhysicMaterial& sharedMaterial() const { return material; }
  // Takes effect for the next contacts.
  void setMaterial(const PhysicMaterial& newMaterial);
  ColliderId id() const { return m_collider; }

  void onEnable() override;
  void onDisable() override;

 protected:
  // The shape in the object's local space, with the world scale applied.
  virtual std::optional<Shape> shape(glm::vec3 worldScale) const = 0;

 private:
  friend class PhysicsSystem;
  ColliderId m_collider;
  Ref<Rigidbody> m_rigidbody;
  Pose m_lastStaticPose;
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;

 protected:
  std::optional<Shape> shape(glm::vec3 worldScale) const override;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};

 protected:
  std::optional<Shape> shape(glm::vec3 worldScale) const override;
};

// Collides with a mesh built in code: its own "mesh" field, or, when that is empty, the mesh
// of a MeshRenderer on the same object.
class MeshCollider : public Collider {
 public:
  MeshDescription mesh;

 protected:
  std::optional<Shape> shape(glm::vec3 worldScale) const override;
};

// Physic materials in files: { "dynamicFriction": 0.6, "staticFriction": 0.6,
// "bounciness": 0, "frictionCombine": "Average", "bounceCombine": "Average" }.
template <>
struct FieldCodec<PhysicMaterial> {
  static void read(const nlohmann::json& value, PhysicMaterial& out, FieldContext& context);
};

template <>
struct FieldCodec<glm::bvec3> {
  static void read(const nlohmann::json& value, glm::bvec3& out, FieldContext& context);
};

// World-wide queries and settings, through the current runtime's physics system.
namespace Physics {
std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  std::uint32_t layerMask = DEFAULT_RAYCAST_LAYERS);
void setGravity(glm::vec3 gravity);
glm::vec3 gravity();
}  // namespace Physics

}  // namespace engine
