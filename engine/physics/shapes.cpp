// Sphere and box shapes whose bounding boxes reach a little past them.
//
// Bullet's narrow phase makes contact points only for shapes whose bounding boxes overlap
// (triangles and compound children are culled by them), so a ball a few millimetres above the
// ground gets no contact and drops up to a step's fall into it: under strong gravity more than
// half its radius. Boxes grown by the contact breaking distance give the solver the gap in time
// (speculative contacts).
// Bullet's inline box code, emitted here for the grown box, trips GCC's may-be-uninitialized
// analysis inside Bullet's header; the pragma must come before that header.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <algorithm>

#include "engine/physics/detail/world_impl.h"

namespace engine::physics_detail {

namespace {

template <class Base>
class Padded final : public Base {
 public:
  using Base::Base;
  void getAabb(const btTransform& transform, btVector3& aabbMin, btVector3& aabbMax) const override {
    Base::getAabb(transform, aabbMin, aabbMax);
    const btVector3 pad(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    aabbMin -= pad;
    aabbMax += pad;
  }
};

}  // namespace

std::unique_ptr<btCollisionShape> makeSphereShape(float radius) {
  return std::make_unique<Padded<btSphereShape>>(radius);
}

std::unique_ptr<btCollisionShape> makeBoxShape(const btVector3& halfExtents) {
  auto shape = std::make_unique<Padded<btBoxShape>>(halfExtents);
  const float smallest = std::min({halfExtents.x(), halfExtents.y(), halfExtents.z()});
  shape->setMargin(std::min(0.01f, 0.2f * smallest));
  return shape;
}

}  // namespace engine::physics_detail
