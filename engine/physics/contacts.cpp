// Contacts: the callback Bullet calls for every contact point it makes (material combine,
// smoothing of the merged static mesh's inner edges, and noting which colliders touch), and
// the comparison of touching pairs after each step that turns them into events.
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btTriangleShape.h>

#include <algorithm>

#include "engine/physics/detail/world_impl.h"

namespace engine {

using namespace physics_detail;

// Which collider a wrapper stands for: the object's own collider, the triangle's collider of
// the merged static mesh, or a compound child (found through the parent wrappers' shapes).
int PhysicsWorld::Impl::colliderOf(const btCollisionObjectWrapper* wrapper) const {
  const btCollisionObject* object = wrapper->getCollisionObject();
  const int tag = object->getUserIndex2();
  if (tag >= 0) return tag;
  if (isBatchTag(tag)) {
    const std::vector<int>& table = batches[static_cast<std::size_t>(TAG_BATCH - tag)].triangleCollider;
    const int triangle = wrapper->m_index;
    if (triangle < 0 || static_cast<std::size_t>(triangle) >= table.size()) return -1;
    return table[static_cast<std::size_t>(triangle)];
  }
  for (const btCollisionObjectWrapper* level = wrapper; level; level = level->m_parent) {
    const int slot = level->getCollisionShape()->getUserIndex();
    if (slot >= 0) return slot;
  }
  return -1;
}

// The same for a query hit, which names the shape part and triangle (or compound child).
int PhysicsWorld::Impl::colliderOfHit(const btCollisionObject* object, int shapePart, int triangleIndex) const {
  const int tag = object->getUserIndex2();
  if (tag >= 0) return tag;
  if (isBatchTag(tag)) {
    const std::vector<int>& table = batches[static_cast<std::size_t>(TAG_BATCH - tag)].triangleCollider;
    if (triangleIndex < 0 || static_cast<std::size_t>(triangleIndex) >= table.size()) return -1;
    return table[static_cast<std::size_t>(triangleIndex)];
  }
  const int bodySlot = object->getUserIndex();
  if (bodySlot < 0 || static_cast<std::size_t>(bodySlot) >= bodies.slotCount()) return -1;
  if (object->getCollisionShape()->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) {
    return object->getCollisionShape()->getUserIndex();  // a body of one collider
  }
  const btCompoundShape* compound = bodies.at(static_cast<std::size_t>(bodySlot)).compound.get();
  if (!compound || compound->getNumChildShapes() == 0) return -1;
  if (shapePart < 0 && triangleIndex >= 0 && triangleIndex < compound->getNumChildShapes()) {
    return compound->getChildShape(triangleIndex)->getUserIndex();
  }
  // A triangle of a mesh child: the hit does not say which child; take the first mesh.
  for (int i = 0; i < compound->getNumChildShapes(); ++i) {
    const btCollisionShape* child = compound->getChildShape(i);
    if (child->getShapeType() == TRIANGLE_MESH_SHAPE_PROXYTYPE) return child->getUserIndex();
  }
  return compound->getChildShape(0)->getUserIndex();
}

namespace {

// Pushes a point out of reach so that Bullet drops it before solving (its manifolds refresh
// after taking new points, and forget points further apart than the breaking distance).
void dropPoint(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper1) {
  point.m_distance1 = BT_LARGE_FLOAT;
  point.m_localPointB =
      wrapper1->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnA - point.m_normalWorldOnB);
  point.m_contactPointFlags &= ~STAMPED_FLAG;
}

}  // namespace

// Speculative contacts (made before the shapes touch) stand for a plane through the point, so
// the solver stops motion towards that plane. For a triangle's face that is right; for one of
// its edges or corners it is not: a ball rolling along a floor towards the edge of the next
// piece, an edge at the height of the floor it rolls on (where pieces meet without sharing
// their corner points, or behind a hidden side face), sees a plane tilted against its motion
// and is stopped or thrown up, though it would pass over the edge. Such a point is kept only if
// the ball, moving on as it does, comes within its radius of the edge's line (or the corner)
// during the step.
bool PhysicsWorld::Impl::sphereMayReachEdge(const btManifoldPoint& point, const btCollisionObjectWrapper* sphereSide,
                                            const btTriangleShape& triangle, const btTransform& meshTransform,
                                            const btVector3& face) const {
  if (point.m_distance1 <= 0.0f) return true;  // already touching
  if (sphereSide->getCollisionShape()->getShapeType() != SPHERE_SHAPE_PROXYTYPE) return true;
  const btVector3 faceNormal = face.normalized();
  if (std::abs(point.m_normalWorldOnB.dot(faceNormal)) > 0.9999f) return true;  // the face itself
  const btRigidBody* body = btRigidBody::upcast(sphereSide->getCollisionObject());
  if (!body) return true;

  const float radius = static_cast<const btSphereShape*>(sphereSide->getCollisionShape())->getRadius();
  const btVector3& centre = sphereSide->getWorldTransform().getOrigin();
  const btVector3& touched = point.m_positionWorldOnB;
  // The edge the point lies on, if any (else a corner).
  btVector3 along(0, 0, 0);
  float nearest = 1e-4f;
  for (int i = 0; i < 3; ++i) {
    const btVector3 a = meshTransform * triangle.m_vertices1[i];
    const btVector3 b = meshTransform * triangle.m_vertices1[(i + 1) % 3];
    const btVector3 edge = b - a;
    const float length2 = edge.length2();
    if (length2 <= 0.0f) continue;
    const float t = std::clamp((touched - a).dot(edge) / length2, 0.0f, 1.0f);
    if (t <= 1e-3f || t >= 1.0f - 1e-3f) continue;  // at a corner
    const float off = (touched - (a + edge * t)).length();
    if (off < nearest) {
      nearest = off;
      along = edge / std::sqrt(length2);
    }
  }
  btVector3 start = centre - touched;
  btVector3 travel = body->getLinearVelocity() * stepLength;
  start -= along * along.dot(start);
  travel -= along * along.dot(travel);
  const float travel2 = travel.length2();
  const float t = travel2 > 0.0f ? std::clamp(-start.dot(travel) / travel2, 0.0f, 1.0f) : 0.0f;
  return (start + travel * t).length() < radius - 1e-4f;
}

bool onContactAdded(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int /*partId0*/,
                    int /*index0*/, const btCollisionObjectWrapper* wrapper1, int partId1, int index1) {
  const auto* world = static_cast<const PhysicsWorld::Impl*>(wrapper0->getCollisionObject()->getUserPointer());
  if (!world) return false;

  // A merged static mesh is always the second object of its manifolds (Bullet puts the
  // convex shape first); its inner edges get the face normals instead of edge normals.
  if (isBatchTag(wrapper1->getCollisionObject()->getUserIndex2()) &&
      wrapper1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE) {
    // Merged triangles face out of their solids and touch only from the front. Bullet treats
    // them as two-sided: a ball beside a deflector standing on the floor gets a contact from the
    // deflector's bottom face, tilted upwards, and is thrown into the air. A point made from
    // behind a triangle is pushed out of reach, so that Bullet drops it before solving.
    const auto* triangle = static_cast<const btTriangleShape*>(wrapper1->getCollisionShape());
    const btTransform& meshTransform = wrapper1->getWorldTransform();
    const btVector3 v0 = meshTransform * triangle->m_vertices1[0];
    const btVector3 face = (meshTransform.getBasis() * (triangle->m_vertices1[1] - triangle->m_vertices1[0]))
                               .cross(meshTransform.getBasis() * (triangle->m_vertices1[2] - triangle->m_vertices1[0]));
    if ((wrapper0->getWorldTransform().getOrigin() - v0).dot(face) < -1e-4f * face.length()) {
      dropPoint(point, wrapper1);
      return false;
    }
    const btManifoldPoint original = point;
    btAdjustInternalEdgeContacts(point, wrapper1, wrapper0, partId1, index1);
    if (wrapper0->getCollisionShape()->getShapeType() == SPHERE_SHAPE_PROXYTYPE &&
        point.m_normalWorldOnB != original.m_normalWorldOnB) {
      // Bullet turns the normal but leaves the point on the sphere where the edge touched it,
      // off to the side of the ball's lowest point; a rolling ball's spin then drives that
      // point into the surface and lifts the ball. Put the point under the centre along the
      // new normal, with the separation measured along it.
      const auto* sphere = static_cast<const btSphereShape*>(wrapper0->getCollisionShape());
      const btVector3& centre = wrapper0->getWorldTransform().getOrigin();
      const btVector3& normal = point.m_normalWorldOnB;
      const float separation = (centre - point.m_positionWorldOnB).dot(normal) - sphere->getRadius();
      if (separation < original.m_distance1 - 0.25f * sphere->getRadius()) {
        // A turn that would sink the ball deep is no smoothing (faces folded back onto each
        // other share the edge): keep what Bullet found.
        point = original;
      } else {
        point.m_distance1 = separation;
        point.m_positionWorldOnA = centre - normal * sphere->getRadius();
        point.m_positionWorldOnB = point.m_positionWorldOnA - normal * separation;
        point.m_localPointA = wrapper0->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnA);
        point.m_localPointB = wrapper1->getCollisionObject()->getWorldTransform().invXform(point.m_positionWorldOnB);
      }
    }
    if (!world->sphereMayReachEdge(point, wrapper0, *triangle, meshTransform, face)) {
      dropPoint(point, wrapper1);
      return false;
    }
  }

  const int collider0 = world->colliderOf(wrapper0);
  const int collider1 = world->colliderOf(wrapper1);
  point.m_index0 = collider0;
  point.m_index1 = collider1;
  point.m_contactPointFlags |= STAMPED_FLAG;
  if (collider0 < 0 || collider1 < 0) return false;
  const ColliderRecord& first = world->colliders.at(static_cast<std::size_t>(collider0));
  const ColliderRecord& second = world->colliders.at(static_cast<std::size_t>(collider1));
  if (!world->touches(first.layer, second.layer)) {
    dropPoint(point, wrapper1);
    return false;
  }

  const CombinedMaterial combined = combineMaterials(first.material, second.material);
  const btRigidBody* body0 = btRigidBody::upcast(wrapper0->getCollisionObject());
  const btRigidBody* body1 = btRigidBody::upcast(wrapper1->getCollisionObject());
  btVector3 relative(0, 0, 0);
  if (body0) relative += body0->getVelocityInLocalPoint(point.getPositionWorldOnA() - body0->getCenterOfMassPosition());
  if (body1) relative -= body1->getVelocityInLocalPoint(point.getPositionWorldOnB() - body1->getCenterOfMassPosition());
  const btVector3& normal = point.m_normalWorldOnB;
  const btVector3 sliding = relative - normal * relative.dot(normal);
  const bool sticking = sliding.length2() < STATIC_SLIP_SPEED * STATIC_SLIP_SPEED;
  point.m_combinedFriction = sticking ? combined.staticFriction : combined.dynamicFriction;
  point.m_combinedRestitution = combined.bounciness;
  point.m_combinedRollingFriction = combined.rollingFriction;
  return true;
}

namespace {

std::uint64_t pairKey(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

ContactSide sideOf(const PhysicsWorld::Impl& w, int slot) {
  const ColliderRecord& record = w.colliders.at(static_cast<std::size_t>(slot));
  ContactSide side;
  side.body = w.bodyId(record.body);
  side.collider = w.colliderId(slot);
  side.owner = record.owner;
  side.layer = record.layer;
  side.trigger = record.trigger;
  return side;
}

// A touching pair as found this step, with the points as seen from the lower slot `a`;
// pointsOnA keeps where each point lies on a's surface (b's events report that).
struct Found {
  PairState state;
  std::array<glm::vec3, MAX_CONTACT_POINTS> pointsOnA{};
};

void addPoint(Found& found, const ContactPoint& point, glm::vec3 onA) {
  if (found.state.pointCount < MAX_CONTACT_POINTS) {
    const auto at = static_cast<std::size_t>(found.state.pointCount++);
    found.state.points[at] = point;
    found.pointsOnA[at] = onA;
    return;
  }
  // Full: replace the shallowest point if this one is deeper.
  std::size_t shallowest = 0;
  for (std::size_t i = 1; i < MAX_CONTACT_POINTS; ++i) {
    if (found.state.points[i].separation > found.state.points[shallowest].separation) shallowest = i;
  }
  if (point.separation < found.state.points[shallowest].separation) {
    found.state.points[shallowest] = point;
    found.pointsOnA[shallowest] = onA;
  }
}

}  // namespace

void PhysicsWorld::Impl::gatherEvents() {
  events.clear();
  std::vector<Found> found;
  const int manifoldCount = dispatcher->getNumManifolds();
  for (int m = 0; m < manifoldCount; ++m) {
    const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
    const bool triggerPair = !manifold->getBody0()->hasContactResponse() || !manifold->getBody1()->hasContactResponse();
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      if ((point.m_contactPointFlags & STAMPED_FLAG) == 0) continue;
      const float separation = point.getDistance();
      if (separation > (triggerPair ? 0.0f : CONTACT_DISTANCE)) continue;
      const int c0 = point.m_index0;
      const int c1 = point.m_index1;
      if (c0 == c1 || !colliderActive(c0) || !colliderActive(c1)) continue;
      const bool firstIsA = c0 < c1;
      const int a = firstIsA ? c0 : c1;
      const int b = firstIsA ? c1 : c0;
      const std::uint64_t key = pairKey(a, b);
      // Points of one pair come in runs (one manifold after another); look at the last first.
      auto it = !found.empty() && found.back().state.key == key
                    ? std::prev(found.end())
                    : std::find_if(found.begin(), found.end(), [key](const Found& f) { return f.state.key == key; });
      if (it == found.end()) {
        found.emplace_back();
        it = std::prev(found.end());
        it->state.key = key;
        it->state.kind = triggerPair ? ContactKind::Trigger : ContactKind::Collision;
      }
      if (triggerPair) continue;
      // Bullet's normal points from body 1 towards body 0.
      const glm::vec3 normal = toGlm(point.m_normalWorldOnB);
      ContactPoint contact;
      contact.separation = separation;
      contact.impulse = point.getAppliedImpulse();
      contact.normal = firstIsA ? normal : -normal;
      contact.point = toGlm(firstIsA ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
      const glm::vec3 onA = toGlm(firstIsA ? point.getPositionWorldOnA() : point.getPositionWorldOnB());
      addPoint(*it, contact, onA);
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.state.key < y.state.key; });
  for (Found& f : found) {
    std::array<std::size_t, MAX_CONTACT_POINTS> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    const auto count = static_cast<std::size_t>(f.state.pointCount);
    std::stable_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count),
                     [&f](std::size_t x, std::size_t y) { return f.state.points[x].separation < f.state.points[y].separation; });
    const PairState unsorted = f.state;
    const auto onA = f.pointsOnA;
    for (std::size_t i = 0; i < count; ++i) {
      f.state.points[i] = unsorted.points[order[i]];
      f.pointsOnA[i] = onA[order[i]];
    }
  }

  auto emit = [this](const PairState& pair, ContactPhase phase, const std::array<glm::vec3, MAX_CONTACT_POINTS>* onA) {
    const int a = static_cast<int>(pair.key >> 32);
    const int b = static_cast<int>(pair.key & 0xFFFFFFFFu);
    ContactEvent forA;
    forA.kind = pair.kind;
    forA.phase = phase;
    forA.self = sideOf(*this, a);
    forA.other = sideOf(*this, b);
    ContactEvent forB = forA;
    std::swap(forB.self, forB.other);
    if (onA && pair.kind == ContactKind::Collision) {
      forA.points = pair.points;
      forA.pointCount = pair.pointCount;
      forB.pointCount = pair.pointCount;
      for (std::size_t i = 0; i < static_cast<std::size_t>(pair.pointCount); ++i) {
        forB.points[i] = pair.points[i];
        forB.points[i].normal = -pair.points[i].normal;
        forB.points[i].point = (*onA)[i];
      }
    }
    events.push_back(forA);
    events.push_back(forB);
  };

  // Walk the old and new pair lists (both sorted) together.
  std::vector<PairState> next;
  next.reserve(found.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < pairs.size() || j < found.size()) {
    if (j == found.size() || (i < pairs.size() && pairs[i].key < found[j].state.key)) {
      emit(pairs[i], ContactPhase::End, nullptr);
      ++i;
    } else if (i == pairs.size() || found[j].state.key < pairs[i].key) {
      emit(found[j].state, ContactPhase::Begin, &found[j].pointsOnA);
      next.push_back(found[j].state);
      ++j;
    } else {
      if (found[j].state.kind == ContactKind::Collision) {
        emit(found[j].state, ContactPhase::Stay, &found[j].pointsOnA);
      }
      next.push_back(found[j].state);
      ++i;
      ++j;
    }
  }
  pairs = std::move(next);
}

}  // namespace engine
