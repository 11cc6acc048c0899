// The physics world: rigid bodies, colliders, physic materials, triggers, layers, ray casts and
// the contact events of each fixed step. Bullet does the work underneath; none of its types
// appear here. The world knows nothing of scene objects: each body and collider carries an
// `owner` value (the scene layer puts its object id there) and a layer index.
//
// Sections: handles and poses · layers · materials · descriptions · events · the world.
//
// Rules this world keeps (tested in tests/engine/physics):
// - Units: lengths in world units, times in seconds, masses in mass units, angles in radians.
// - Damping is in 1/s: every step, velocity *= 1 / (1 + damping * dt) (linear and angular
//   separately). Bullet's own damping rule is not used.
// - A force added with addForce acts over the next step only: from rest, the speed gained is
//   force * dt / mass. addImpulse changes the velocity at once by impulse / mass.
// - A kinematic body is moved only by code (setPose teleports, movePose moves it over the next
//   step so that what it pushes gets the motion), reports zero velocity and ignores forces.
//   Kinematic and static colliders do not touch each other. A body made dynamic again starts
//   at rest and falls under gravity.
// - Frozen axes are world axes: a frozen position axis keeps its coordinate and has no velocity
//   along it; a frozen rotation axis has no angular velocity about it.
// - Static box and mesh colliders are merged into triangle meshes (floors in one, walls and the
//   rest in another) whose shared edges are smoothed, so that a ball rolling over the joint of
//   two pieces (or along a wall of several boxes) neither hops nor turns. Faces where two boxes
//   meet are dropped; merged triangles touch only from their front. Neighbouring pieces should
//   share their corner points (equal widths and heights at a joint): an edge that ends in the
//   middle of another piece's edge is not smoothed.
// - Contacts are made up to 0.02 apart, before the shapes touch, so that a small ball a few
//   millimetres above the ground is caught in the step it lands, not a step later. Such an
//   early contact with an edge or corner of a static mesh counts only if the ball, moving on
//   as it does, would reach it within the step: a ball rolling onto the next piece is not
//   stopped by that piece's edge.
// - Small fast bodies with continuous collision on are swept along their step and stopped at
//   the first surface they would pass; the next step resolves that contact with the usual
//   bounce.
// - Bounces need an approach speed of at least 0.5 units/s (slower contacts do not bounce).
//   Static friction applies while the surfaces slide slower than 0.05 units/s, dynamic friction
//   above. A wall with grip throws a fast spinning ball upwards, as a real one would: give
//   cushions a slick material.
// - Same calls in the same order give bit-identical results (no threads, no clocks, no
//   randomness).
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/handle.h"
#include "engine/core/layers.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// [SECTION] Handles and poses
// ---------------------------------------------------------------------------------------------

// Handles to bodies and colliders, with the engine's rules for handles (engine/core/handle.h):
// an operation given an unset handle is a no-op (getters return defaults); one given the
// handle of a destroyed body or collider is a programmer error, then the same no-op.
using BodyId = Handle<struct BodyTag>;
using ColliderId = Handle<struct ColliderTag>;

// A position and rotation. Rotations are normalised on the way in; a zero quaternion (as
// `Pose{{x, y, z}, {}}` makes) counts as no rotation.
struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// World axes, as bit flags for frozen position and rotation axes.
enum Axis : std::uint8_t { AXIS_NONE = 0, AXIS_X = 1, AXIS_Y = 2, AXIS_Z = 4, AXIS_ALL = 7 };

// ---------------------------------------------------------------------------------------------
// [SECTION] Layers
// ---------------------------------------------------------------------------------------------

// Layers and the installed table of their names: engine/core/layers.h.
inline constexpr std::uint32_t ALL_LAYERS = 0xFFFFFFFFu;
// What a ray cast sees unless told otherwise: every layer but "Ignore Raycast".
inline constexpr std::uint32_t DEFAULT_RAYCAST_LAYERS = ~layerBit(IGNORE_RAYCAST_LAYER);

// ---------------------------------------------------------------------------------------------
// [SECTION] Physic materials
// ---------------------------------------------------------------------------------------------

// How two values meet at a contact. When the two colliders ask for different rules, the rule
// later in this order wins: Average < Minimum < Multiply < Maximum.
enum class CombineRule : std::uint8_t { Average = 0, Minimum = 1, Multiply = 2, Maximum = 3 };

struct PhysicMaterial {
  float dynamicFriction = 0.6f;  // friction while the surfaces slide over each other
  float staticFriction = 0.6f;   // friction while they (nearly) do not slide
  float bounciness = 0.0f;       // 0: no bounce, 1: no loss of normal speed
  CombineRule frictionCombine = CombineRule::Average;  // for both frictions
  CombineRule bounceCombine = CombineRule::Average;
  // Resistance to rolling: a torque against a body's roll of this many units of length times
  // the contact's normal force (sand slows a rolling ball, a lawn of 0 leaves it to its drag).
  // The larger of the two sides' values applies.
  float rollingFriction = 0.0f;
};

// The rule that applies when one side asks for `a` and the other for `b`.
CombineRule winningRule(CombineRule a, CombineRule b);
float combineValues(CombineRule rule, float a, float b);

struct CombinedMaterial {
  float dynamicFriction = 0.0f;
  float staticFriction = 0.0f;
  float bounciness = 0.0f;
  float rollingFriction = 0.0f;
};
// What a contact between colliders of materials `a` and `b` uses: frictions with the winning
// friction rule, bounciness with the winning bounce rule (each chosen separately), the larger
// rolling friction.
CombinedMaterial combineMaterials(const PhysicMaterial& a, const PhysicMaterial& b);

// ---------------------------------------------------------------------------------------------
// [SECTION] Descriptions
// ---------------------------------------------------------------------------------------------

struct SphereShape {
  float radius = 0.5f;
};
struct BoxShape {
  glm::vec3 halfExtents{0.5f};
};
// A triangle mesh built by the caller: three indices per triangle, wound counter-clockwise
// when seen from the side things touch (a static mesh does not collide from behind). The world
// copies the data. On a moving (dynamic) body a mesh collides with convex shapes only and adds
// no inertia; course pieces and turning obstacles are static or kinematic.
struct MeshShape {
  std::vector<glm::vec3> vertices;
  std::vector<std::uint32_t> indices;
};
using Shape = std::variant<SphereShape, BoxShape, MeshShape>;

struct ColliderDesc {
  Shape shape = SphereShape{};
  // For a body's collider: the pose relative to the body. For a static collider: its world
  // pose. Sizes are final (the caller applies any scale to the shape).
  Pose pose;
  bool trigger = false;  // reports enter and exit, pushes nothing
  PhysicMaterial material;
  std::uint64_t owner = 0;
  int layer = 0;  // 0..31
};

struct BodyDesc {
  Pose pose;
  float mass = 1.0f;  // > 0
  glm::vec3 velocity{0.0f};
  glm::vec3 angularVelocity{0.0f};
  float linearDamping = 0.0f;    // 1/s
  float angularDamping = 0.05f;  // 1/s
  bool useGravity = true;
  bool kinematic = false;
  std::uint8_t frozenPosition = AXIS_NONE;  // Axis flags
  std::uint8_t frozenRotation = AXIS_NONE;  // Axis flags
  bool continuousCollision = false;  // sweep this body along each step (small fast balls)
  std::uint64_t owner = 0;
  int layer = 0;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Events
// ---------------------------------------------------------------------------------------------

enum class ContactKind : std::uint8_t { Collision, Trigger };
// Collisions: Begin, Stay (every further step of touching), End. Triggers: Begin (enter) and
// End (exit) only.
enum class ContactPhase : std::uint8_t { Begin, Stay, End };

// One side of a contact: the collider, the body it belongs to (unset for a static collider),
// and the values the caller stored on the collider.
struct ContactSide {
  BodyId body;
  ColliderId collider;
  std::uint64_t owner = 0;
  int layer = 0;
  bool trigger = false;
};

struct ContactPoint {
  glm::vec3 point{0.0f};   // on the surface of the other collider
  glm::vec3 normal{0.0f};  // unit, from the other collider towards this one
  float separation = 0.0f;  // negative while the two overlap
  float impulse = 0.0f;     // normal impulse the step applied at this point
};

inline constexpr int MAX_CONTACT_POINTS = 4;

// A contact seen from one side (`self`). Each touching pair produces two events, one per side,
// so a body's owner only needs to look at events whose `self` is its own. Collision BEGIN and
// STAY carry the contact points (deepest first); END and trigger events carry none.
//
// The events of a step are the contacts that step resolved: they were found at its start and
// solved in it, so at BEGIN the velocity is already the rebound, and the step that pushes two
// things apart still reports them touching; END comes with the next step, the first to find
// them more than 0.01 apart. Triggers report BEGIN (enter) when shapes overlap and END (exit)
// when they no longer do. Destroying or disabling a collider ends its contacts silently. Two
// triggers never report each other, a static trigger reports bodies only, and a body's own
// colliders never touch each other. Kinematic and static colliders do not collide (no events),
// but a kinematic body enters triggers.
struct ContactEvent {
  ContactKind kind = ContactKind::Collision;
  ContactPhase phase = ContactPhase::Begin;
  ContactSide self;
  ContactSide other;
  std::array<ContactPoint, MAX_CONTACT_POINTS> points{};
  int pointCount = 0;
  std::span<const ContactPoint> contacts() const {
    return {points.data(), static_cast<std::size_t>(pointCount)};
  }
};

struct RayHit {
  glm::vec3 point{0.0f};
  glm::vec3 normal{0.0f};  // of the surface hit, facing the ray's origin side
  float distance = 0.0f;
  BodyId body;  // unset for a static collider
  ColliderId collider;
  std::uint64_t owner = 0;
  int layer = 0;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] The world
// ---------------------------------------------------------------------------------------------

// One physics world. Main thread only. The caller steps it at a fixed rate (0.02 s of scaled
// time) and does not step it while time stands still.
class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Gravity, by default (0, -9.81, 0); settable at any time.
  void setGravity(glm::vec3 gravity);
  glm::vec3 gravity() const;

  // ---- bodies ----
  BodyId createBody(const BodyDesc& desc);
  // Destroys the body and its colliders. Contacts with it end silently: no END or exit event
  // is reported for them.
  void destroyBody(BodyId body);
  bool isValid(BodyId body) const;
  // A disabled body keeps its state but takes no part in the world (no contacts, no motion).
  void setEnabled(BodyId body, bool enabled);
  bool isEnabled(BodyId body) const;

  float mass(BodyId body) const;
  void setVelocity(BodyId body, glm::vec3 velocity);  // ignored while kinematic
  glm::vec3 velocity(BodyId body) const;              // zero while kinematic
  void setAngularVelocity(BodyId body, glm::vec3 angularVelocity);
  glm::vec3 angularVelocity(BodyId body) const;
  void setLinearDamping(BodyId body, float damping);
  void setAngularDamping(BodyId body, float damping);
  void setUseGravity(BodyId body, bool useGravity);
  // Making a body kinematic drops its velocity; making it dynamic again starts it at rest.
  void setKinematic(BodyId body, bool kinematic);
  bool isKinematic(BodyId body) const;
  void setFrozenPosition(BodyId body, std::uint8_t axes);
  void setFrozenRotation(BodyId body, std::uint8_t axes);
  void setContinuousCollision(BodyId body, bool enabled);
  std::uint64_t owner(BodyId body) const;
  void setLayer(BodyId body, int layer);

  // Acts over the next step, then is cleared. Ignored on kinematic bodies.
  void addForce(BodyId body, glm::vec3 force);
  void addTorque(BodyId body, glm::vec3 torque);
  // Changes the velocity at once (impulse / mass). Ignored on kinematic bodies.
  void addImpulse(BodyId body, glm::vec3 impulse);

  // The pose after the last step (or as last set). setPose teleports: no motion in between,
  // no sweep, and the interpolated pose jumps too.
  Pose pose(BodyId body) const;
  void setPose(BodyId body, const Pose& pose);
  void setPosition(BodyId body, glm::vec3 position);
  void setRotation(BodyId body, glm::quat rotation);
  // A kinematic body reaches `pose` at the end of the next step, moving through the bodies in
  // its way; on a dynamic body this is the same as setPose.
  void movePose(BodyId body, const Pose& pose);

  // For drawing between steps: the pose at `alpha` (0..1) of the way from the pose before the
  // last step to the pose after it (positions lerped, rotations slerped). Frames that fall
  // between two fixed steps pass alpha = time since the last step / step length. Physics and
  // game logic read pose(); only presentation reads this.
  Pose interpolatedPose(BodyId body, float alpha) const;
  Pose previousPose(BodyId body) const;

  // ---- colliders ----
  // Attaches a collider to a body (desc.pose relative to the body). Returns an unset handle
  // if the body is not valid or the shape is degenerate (the reason goes to the log).
  ColliderId addCollider(BodyId body, const ColliderDesc& desc);
  // A collider with no body: it never moves unless setStaticPose moves it (desc.pose is its
  // world pose).
  ColliderId addStaticCollider(const ColliderDesc& desc);
  void removeCollider(ColliderId collider);
  bool isValid(ColliderId collider) const;
  void setEnabled(ColliderId collider, bool enabled);
  BodyId bodyOf(ColliderId collider) const;
  std::vector<ColliderId> collidersOf(BodyId body) const;

  // Takes effect for the contacts of the next step.
  void setMaterial(ColliderId collider, const PhysicMaterial& material);
  PhysicMaterial material(ColliderId collider) const;
  void setTrigger(ColliderId collider, bool trigger);
  void setOwner(ColliderId collider, std::uint64_t owner);
  std::uint64_t owner(ColliderId collider) const;
  void setLayer(ColliderId collider, int layer);
  // Body colliders: the pose relative to the body. Static colliders: the world pose; a static
  // box or mesh that is moved leaves the merged mesh (its joints with neighbours are no longer
  // smoothed) and from then on moves cheaply. Moving static colliders push nothing along; for
  // turning obstacles use a kinematic body and movePose.
  void setColliderPose(ColliderId collider, const Pose& pose);

  // ---- stepping and events ----
  // One fixed step of `dt` seconds (dt > 0). The events of the step are kept until the next
  // step and returned. Must not be called from inside dispatchEvents.
  std::span<const ContactEvent> step(float dt);
  std::span<const ContactEvent> events() const;

  // Calls `handler` for each event of the last step, in order, skipping events whose collider
  // on either side has been removed or disabled (also by an earlier handler of this dispatch).
  // Handlers may change bodies and colliders (velocity, kinematic flag, material, pose), create
  // and destroy them; they must not step the world.
  void dispatchEvents(const std::function<void(const ContactEvent&)>& handler);

  // ---- queries ----
  // The closest hit of the ray from `origin` along `direction` (need not be unit length)
  // within `maxDistance`, against enabled colliders whose layer is in `layerMask`; triggers are
  // skipped unless `hitTriggers`. Meshes (and the faces of merged static boxes) are hit from
  // the front only; a ray that starts inside a collider does not hit it.
  std::optional<RayHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                std::uint32_t layerMask = DEFAULT_RAYCAST_LAYERS,
                                bool hitTriggers = false) const;

  // ---- which layers touch ----
  // By default every layer touches every layer. Colliders on layers that do not touch pass
  // through each other: no contacts, no trigger events, no sweep stops. Ray casts use their
  // own mask instead.
  void setLayersCollide(int layerA, int layerB, bool collide);
  bool layersCollide(int layerA, int layerB) const;

  std::size_t bodyCount() const;
  std::size_t colliderCount() const;

  // What the last build of the merged static meshes did (built before a step that follows a
  // change of static boxes or meshes): for tests and benchmarks.
  struct StaticMeshStats {
    std::size_t triangles = 0;
    std::size_t duplicateFaces = 0;            // faces left out: another box has the same one
    std::size_t edgeComparisons = 0;           // work of the pass that smooths joins
    std::size_t trianglesWithoutEdgeInfo = 0;  // left sharp: that pass ran out of budget
  };
  StaticMeshStats staticMeshStats() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace engine
