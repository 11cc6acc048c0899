// Rigidbody and collider components; see physics_components.h.
#include "engine/components/physics_components.h"

#include <nlohmann/json.hpp>

#include "engine/components/render_components.h"
#include "engine/components/physics_system.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"

namespace engine {

// [SECTION] Field codecs

void FieldCodec<glm::bvec3>::read(const nlohmann::json& value, glm::bvec3& out,
                                  FieldContext& context) {
  // Exactly three entries are required; there is no shorthand of a single flag for all axes.
  if (!value.is_array() || value.size() != 3) context.fail("expected [x, y, z] of true / false");
  for (glm::length_t i = 0; i < 3; ++i) {
    bool flag = false;
    // Read into a plain bool first, so the component is assigned only after its entry has been
    // read. The cast is there because glm's index type is signed while json arrays are indexed by
    // std::size_t.
    FieldCodec<bool>::read(value[static_cast<std::size_t>(i)], flag, context);
    out[i] = flag;
  }
}

void FieldCodec<PhysicMaterial>::read(const nlohmann::json& value, PhysicMaterial& out,
                                      FieldContext& context) {
  // One table serves both combine keys, and the names are matched as spelled here. Being static,
  // it is built on the first read only.
  static const std::vector<std::pair<std::string, CombineRule>> RULES = {
      {"Average", CombineRule::Average}, {"Minimum", CombineRule::Minimum},
      {"Multiply", CombineRule::Multiply}, {"Maximum", CombineRule::Maximum}};
  if (!value.is_object()) context.fail("expected a physic material object");
  // Starts from the defaults, so a material that names only "bounciness" gets default frictions
  // and not those of an earlier read.
  out = {};
  for (const auto& [key, item] : value.items()) {
    if (key == "dynamicFriction") FieldCodec<float>::read(item, out.dynamicFriction, context);
    else if (key == "staticFriction") FieldCodec<float>::read(item, out.staticFriction, context);
    else if (key == "bounciness") FieldCodec<float>::read(item, out.bounciness, context);
    else if (key == "rollingFriction") FieldCodec<float>::read(item, out.rollingFriction, context);
    else if (key == "frictionCombine") out.frictionCombine = readEnum(item, RULES, context);
    else if (key == "bounceCombine") out.bounceCombine = readEnum(item, RULES, context);
    else context.fail("unknown physic material key '" + key + "'");
  }
  // Checked once all keys are in. Frictions have no upper limit, so 1.5 passes, while a bounciness
  // of 1 passes and 1.2 fails.
  if (out.dynamicFriction < 0 || out.staticFriction < 0 || out.rollingFriction < 0 || out.bounciness < 0 ||
      out.bounciness > 1)
    context.fail("frictions must be >= 0 and bounciness within 0..1");
}

// [SECTION] Rigidbody

PhysicsSystem* Rigidbody::physics() const { return currentPhysics(); }

// Packs the flags into the bit mask the physics world takes: x and z set give AXIS_X | AXIS_Z,
// none set gives 0.
static std::uint8_t axes(glm::bvec3 flags) {
  return static_cast<std::uint8_t>((flags.x ? AXIS_X : 0) | (flags.y ? AXIS_Y : 0) |
                                   (flags.z ? AXIS_Z : 0));
}

// Gathers the component's fields and its world-space pose into what a body is created from. The
// setters below store into the same fields, so a description made later carries their values.
BodyDesc Rigidbody::describe() const {
  BodyDesc desc;
  desc.pose = {transform().position(), transform().rotation()};
  // A mass of zero or less becomes 1 in the body, while the field keeps what was written; a mass
  // of -2 thus simulates as 1.
  desc.mass = mass > 0.0f ? mass : 1.0f;
  desc.linearDamping = drag;
  desc.angularDamping = angularDrag;
  desc.useGravity = useGravity;
  desc.kinematic = isKinematic;
  desc.frozenPosition = axes(freezePosition);
  desc.frozenRotation = axes(freezeRotation);
  desc.continuousCollision = continuous;
  desc.layer = gameObject().layer();
  return desc;
}

void Rigidbody::onEnable() {
  if (PhysicsSystem* system = physics()) system->addBody(*this);
}

void Rigidbody::onDisable() {
  if (PhysicsSystem* system = physics()) system->removeBody(*this);
}

// Runs `action` only when there is a physics system and the body handle is valid; otherwise the
// call quietly does nothing. The action can use the local name `world`. Commas in it must sit
// inside parentheses, or the preprocessor takes them as further macro arguments. The do/while
// makes each use a single statement.
#define WITH_WORLD(body, action)                     \
  do {                                               \
    if (PhysicsSystem* system = physics()) {         \
      PhysicsWorld& world = system->world();         \
      if (world.isValid(body)) action;               \
    }                                                \
  } while (false)

// Reads the world directly, as velocity has no field in the component; without a physics system it
// is zero.
glm::vec3 Rigidbody::velocity() const {
  PhysicsSystem* system = physics();
  return system ? system->world().velocity(m_body) : glm::vec3(0.0f);
}
// Nothing is stored in the component, so a velocity set while there is no valid body is lost.
void Rigidbody::setVelocity(glm::vec3 v) { WITH_WORLD(m_body, world.setVelocity(m_body, v)); }
glm::vec3 Rigidbody::angularVelocity() const {
  PhysicsSystem* system = physics();
  return system ? system->world().angularVelocity(m_body) : glm::vec3(0.0f);
}
void Rigidbody::setAngularVelocity(glm::vec3 w) {
  WITH_WORLD(m_body, world.setAngularVelocity(m_body, w));
}
// The field is written first and regardless of the body, so a change made while the body does not
// exist is kept for describe(). The gravity, drag and freeze setters work the same way.
void Rigidbody::setKinematic(bool kinematic) {
  isKinematic = kinematic;
  WITH_WORLD(m_body, world.setKinematic(m_body, kinematic));
}
void Rigidbody::setUseGravity(bool gravity) {
  useGravity = gravity;
  WITH_WORLD(m_body, world.setUseGravity(m_body, gravity));
}
void Rigidbody::setDrag(float damping) {
  drag = damping;
  WITH_WORLD(m_body, world.setLinearDamping(m_body, damping));
}
void Rigidbody::setAngularDrag(float damping) {
  angularDrag = damping;
  WITH_WORLD(m_body, world.setAngularDamping(m_body, damping));
}
// Replaces all three flags at once: an axis passed as false is released even if it was frozen
// before.
void Rigidbody::setFreezePosition(bool x, bool y, bool z) {
  freezePosition = {x, y, z};
  WITH_WORLD(m_body, world.setFrozenPosition(m_body, axes(freezePosition)));
}
void Rigidbody::setFreezeRotation(bool x, bool y, bool z) {
  freezeRotation = {x, y, z};
  WITH_WORLD(m_body, world.setFrozenRotation(m_body, axes(freezeRotation)));
}

// Brings the four modes down to the two calls the world has, force and impulse, by multiplying
// with the mass where the mode is meant to ignore it. Without a valid body the request is dropped,
// not queued.
void Rigidbody::addForce(glm::vec3 force, ForceMode mode) {
  PhysicsSystem* system = physics();
  if (!system || !system->world().isValid(m_body)) return;
  PhysicsWorld& world = system->world();
  // Taken from the world and not from the `mass` field, since describe() replaces a mass that is
  // not positive.
  const float bodyMass = world.mass(m_body);
  switch (mode) {
    case ForceMode::Force:
      world.addForce(m_body, force);
      break;
    case ForceMode::Acceleration:
      // Force is mass times acceleration: for a body of mass 2, an acceleration of 5 is passed as
      // a force of 10.
      world.addForce(m_body, force * bodyMass);
      break;
    case ForceMode::Impulse:
      world.addImpulse(m_body, force);
      break;
    case ForceMode::VelocityChange:
      // An impulse changes velocity by impulse / mass, so scaling by the mass gives every body the
      // same change: 3 m/s on a mass of 2 is an impulse of 6.
      world.addImpulse(m_body, force * bodyMass);
      break;
  }
}

// The body's pose in the world takes precedence over the transform, which answers only while there
// is no valid body.
glm::vec3 Rigidbody::position() const {
  PhysicsSystem* system = physics();
  if (!system || !system->world().isValid(m_body)) return transform().position();
  return system->world().pose(m_body).position;
}

glm::quat Rigidbody::rotation() const {
  PhysicsSystem* system = physics();
  if (!system || !system->world().isValid(m_body)) return transform().rotation();
  return system->world().pose(m_body).rotation;
}

// Writes transform and body together so that the two agree straight after the call; with no valid
// body the transform still moves.
void Rigidbody::setPosition(glm::vec3 position) {
  transform().setPosition(position);
  WITH_WORLD(m_body, world.setPosition(m_body, position));
  // Read back after the transform is written, so it records the new pose as the transform reports
  // it, with the rotation it already had.
  m_lastWritten = {transform().position(), transform().rotation()};
}

void Rigidbody::setRotation(glm::quat rotation) {
  transform().setRotation(rotation);
  WITH_WORLD(m_body, world.setRotation(m_body, rotation));
  m_lastWritten = {transform().position(), transform().rotation()};
}

// Goes through movePose with the body's present position, so only the rotation is given a new
// target. Unlike setRotation, it leaves the transform and m_lastWritten untouched and does nothing
// without a valid body.
void Rigidbody::moveRotation(glm::quat rotation) {
  WITH_WORLD(m_body, world.movePose(m_body, Pose{world.pose(m_body).position, rotation}));
}

#undef WITH_WORLD

// [SECTION] Colliders

void Collider::onEnable() {
  if (PhysicsSystem* system = currentPhysics()) system->addCollider(*this);
}

void Collider::onDisable() {
  if (PhysicsSystem* system = currentPhysics()) system->removeCollider(*this);
}

// The field is updated even when the collider is not in the world, and is passed on only when its
// handle is valid.
void Collider::setMaterial(const PhysicMaterial& newMaterial) {
  material = newMaterial;
  if (PhysicsSystem* system = currentPhysics())
    if (system->world().isValid(m_collider)) system->world().setMaterial(m_collider, material);
}

// A sphere cannot be stretched, so the largest axis of the scale decides: radius 0.5 at scale (1,
// -3, 2) gives 1.5. The absolute value keeps a mirrored object from yielding a negative radius.
std::optional<Shape> SphereCollider::shape(glm::vec3 worldScale) const {
  const glm::vec3 scale = glm::abs(worldScale);
  return SphereShape{radius * std::max({scale.x, scale.y, scale.z})};
}

// BoxShape takes half extents, while `size` is the full edge length: size (2, 1, 4) at scale (1,
// -2, 1) gives (1, 1, 2).
std::optional<Shape> BoxCollider::shape(glm::vec3 worldScale) const {
  return BoxShape{glm::abs(size * worldScale) * 0.5f};
}

std::optional<Shape> MeshCollider::shape(glm::vec3 worldScale) const {
  // A copy, so that borrowing the renderer's mesh does not write it into this collider's own
  // `mesh` field.
  MeshDescription description = mesh;
  if (description.empty())
    if (const auto* renderer = gameObject().getComponent<MeshRenderer>()) description = renderer->mesh;
  if (description.empty()) {
    // Neither this component nor a MeshRenderer on the same object names a mesh, so there is no
    // shape to return.
    Log::error("MeshCollider on '" + gameObject().name() + "' has no mesh");
    return std::nullopt;
  }
  const MeshData data = description.build();
  MeshShape shape;
  shape.vertices.reserve(data.vertices.size());
  // The scale is baked into the positions. One position is kept per vertex, in the same order,
  // which is what lets the indices be copied unchanged.
  for (const Vertex& vertex : data.vertices) shape.vertices.push_back(vertex.position * worldScale);
  shape.indices = data.indices;
  return shape;
}

// [SECTION] Queries

namespace Physics {

std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                  std::uint32_t layerMask) {
  PhysicsSystem* system = currentPhysics();
  if (!system) return std::nullopt;
  auto hit = system->world().raycast(origin, direction, maxDistance, layerMask);
  if (!hit) return std::nullopt;
  RaycastHit result;
  result.point = hit->point;
  result.normal = hit->normal;
  result.distance = hit->distance;
  // The world reports an owner, which is mapped back to its component here. When that yields null,
  // the hit is still returned with point, normal and distance, so callers must check `collider`
  // before using it.
  result.collider = system->colliderOf(hit->owner);
  if (result.collider) {
    result.gameObject = &result.collider->gameObject();
    // May differ from a body on the hit object itself: the collider says which rigidbody it is
    // attached to.
    result.rigidbody = result.collider->attachedRigidbody();
  }
  return result;
}

// Without a physics system the value is dropped; gravity() then still answers with its own
// default.
void setGravity(glm::vec3 gravity) {
  if (PhysicsSystem* system = currentPhysics()) system->world().setGravity(gravity);
}

glm::vec3 gravity() {
  PhysicsSystem* system = currentPhysics();
  // The fallback is ordinary downward gravity and not zero, so code that computes with it before
  // physics exists gets a usable number.
  return system ? system->world().gravity() : glm::vec3(0, -9.81f, 0);
}

}  // namespace Physics

// Registers the settings under these names. The body handle and the last written pose are runtime
// state and stay out.
PUTT_COMPONENT(Rigidbody) {
  type.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("continuous", &Rigidbody::continuous)
      .field("interpolate", &Rigidbody::interpolate)
      .field("freezePosition", &Rigidbody::freezePosition)
      .field("freezeRotation", &Rigidbody::freezeRotation);
}

// The fields common to the colliders are listed again for each type, so a new common field has to
// be added to all three blocks.
PUTT_COMPONENT(SphereCollider) {
  type.field("isTrigger", &SphereCollider::isTrigger)
      .field("center", &SphereCollider::center)
      .field("material", &SphereCollider::material)
      .field("radius", &SphereCollider::radius);
}

// `size` is the full box before the object's scale; shape() does the halving.
PUTT_COMPONENT(BoxCollider) {
  type.field("isTrigger", &BoxCollider::isTrigger)
      .field("center", &BoxCollider::center)
      .field("material", &BoxCollider::material)
      .field("size", &BoxCollider::size);
}

// `mesh` may be left out or null, in which case shape() uses the mesh of the object's
// MeshRenderer.
PUTT_COMPONENT(MeshCollider) {
  type.field("isTrigger", &MeshCollider::isTrigger)
      .field("center", &MeshCollider::center)
      .field("material", &MeshCollider::material)
      .field("mesh", &MeshCollider::mesh);
}

}  // namespace engine
