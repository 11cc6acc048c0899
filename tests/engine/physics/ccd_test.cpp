// Continuous collision: a small ball at 100 units/s never passes a wall 0.1 thick.
#include <string>

#include "tests/engine/physics/physics_fixture.h"

namespace {

using namespace physics_test;
using engine::PhysicsWorld;

// A ball is fired at 100 units/s at a wall 0.1 thick, and its position is checked after each step
// so that even a brief pass is caught. The parameterized test builds the wall as a static box, a
// static mesh or a kinematic body, then checks that a contact began and that the ball bounced or
// stopped as its material says. The last test switches continuous collision off for the ball and
// expects it to end up behind the same wall, which shows the speed is high enough to need the
// sweep.
enum class WallKind { BOX, MESH, THIN_BODY };

struct CcdCase {
  WallKind wall;
  float radius;
  float bounciness;
  // Need not be unit length; the test normalizes it before scaling to the speed.
  glm::vec3 direction;
};

class Continuous : public ::testing::TestWithParam<CcdCase> {};

TEST_P(Continuous, FastSmallBallStopsAtAThinWall) {
  const CcdCase c = GetParam();
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  // The wall: 0.1 thick, its near face at x = 2.95.
  engine::ColliderDesc wall;
  wall.pose.position = {3.0f, 0.0f, 0.0f};
  if (c.wall == WallKind::MESH) {
    engine::MeshShape slab;
    slab.vertices = {{-0.05f, -2, -2}, {-0.05f, 2, -2}, {-0.05f, 2, 2}, {-0.05f, -2, 2},
                     {0.05f, -2, -2},  {0.05f, 2, -2},  {0.05f, 2, 2},  {0.05f, -2, 2}};
    // The winding makes both faces point outwards, the first two triangles towards -x and the last
    // two towards +x. The narrow rims have no triangles.
    slab.indices = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};  // both big faces
    wall.shape = slab;
  } else {
    // Box sizes are half extents, so 0.05 gives the 0.1 thickness.
    wall.shape = engine::BoxShape{{0.05f, 2.0f, 2.0f}};
  }
  // Ball and wall share this material, so the combined bounciness is simply the case's value.
  engine::PhysicMaterial material;
  material.bounciness = c.bounciness;
  material.bounceCombine = engine::CombineRule::Maximum;
  wall.material = material;
  if (c.wall == WallKind::THIN_BODY) {
    engine::BodyDesc desc;
    desc.kinematic = true;
    desc.pose.position = wall.pose.position;
    // The collider's pose is relative to its body, which now carries the position. Leaving it in
    // place would count the offset twice and put the wall at x = 6.
    wall.pose = {};
    world.addCollider(world.createBody(desc), wall);
  } else {
    world.addStaticCollider(wall);
  }

  const Ball ball = addBall(world, {0.0f, 0.0f, 0.0f}, c.radius, material);
  // Slanted cases approach a little slower along x: {1, 0.2, -0.4} has length 1.095, so x gets
  // about 91. It meets the wall near y = 0.6, z = -1.2, well within its 2 unit half size.
  const glm::vec3 velocity = glm::normalize(c.direction) * 100.0f;
  world.setVelocity(ball.body, velocity);
  bool hit = false;
  for (int step = 0; step < 30; ++step) {
    for (const engine::ContactEvent& event : world.step(DT)) {
      // Each contact is reported for both sides, so this picks the ball's own event.
      if (event.self.body == ball.body && event.phase == engine::ContactPhase::Begin) hit = true;
    }
    ASSERT_LT(world.pose(ball.body).position.x, 2.95f) << "passed the wall at step " << step;
  }
  EXPECT_TRUE(hit);
  if (c.bounciness > 0.5f) {
    // Asks for at least half of the ideal rebound: for 100 along x and bounciness 0.8, x must be
    // below -40, where a perfect bounce gives -80.
    EXPECT_LT(world.velocity(ball.body).x, -0.5f * velocity.x * c.bounciness) << "bounced back";
  } else {
    EXPECT_LT(world.velocity(ball.body).x, 1.0f) << "stopped at the wall";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Continuous,
                         ::testing::Values(CcdCase{WallKind::BOX, 0.05f, 0.0f, {1, 0, 0}},
                                           CcdCase{WallKind::BOX, 0.05f, 0.8f, {1, 0, 0}},
                                           CcdCase{WallKind::BOX, 0.1f, 0.8f, {1, 0, 0.3f}},
                                           CcdCase{WallKind::MESH, 0.05f, 0.8f, {1, 0, 0}},
                                           CcdCase{WallKind::MESH, 0.07f, 0.0f, {1, 0.2f, -0.4f}},
                                           CcdCase{WallKind::THIN_BODY, 0.05f, 0.8f, {1, 0, 0}}));

TEST(Continuous, WithoutItTheSameBallTunnels) {
  // Shows that the wall would be passed: the sweep is what stops the ball.
  PhysicsWorld world;
  world.setGravity(glm::vec3(0.0f));
  addGround(world, {3.0f, 0.0f, 0.0f}, {0.05f, 2.0f, 2.0f});
  const Ball ball = addBall(world, {0.0f, 0.0f, 0.0f});
  // The parameterized cases run with the setting as addBall leaves it; this is the one place that
  // changes it.
  world.setContinuousCollision(ball.body, false);
  world.setVelocity(ball.body, {100.0f, 0.0f, 0.0f});
  stepFor(world, 5);
  // 3.05 is the far face, so the ball's centre is right through and not stuck inside.
  EXPECT_GT(world.pose(ball.body).position.x, 3.05f);
}

}  // namespace
