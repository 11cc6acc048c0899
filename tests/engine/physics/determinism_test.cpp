// Two runs of the same scripted world give the same positions, bit for bit.
#include <cstring>
#include <vector>

#include "tests/engine/physics/physics_fixture.h"

namespace {

using namespace physics_test;
using engine::PhysicsWorld;

// A small course: fairway pieces, walls, a deflector, a hill trigger and a kinematic turner;
// three balls struck, bounced, frozen and released on a fixed script.
std::vector<float> runScript() {
  // The world is built afresh on each call, so nothing carries over between runs. All that happens
  // depends on the step number alone, with no clock or random source; keep it so, or the
  // comparison loses its meaning.
  PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  // Ten pieces laid end to end from x = 0 to 10 with their tops at y = 0, so the balls cross the
  // joins between colliders. The side walls have their inner faces at z = 1 and -1.
  for (int i = 0; i < 10; ++i) {
    addGround(world, {static_cast<float>(i) + 0.5f, -0.1f, 0.0f}, {0.5f, 0.1f, 1.0f});
    engine::PhysicMaterial wallMaterial;
    wallMaterial.bounciness = 0.7f;
    addGround(world, {static_cast<float>(i) + 0.5f, 0.1f, 1.05f}, {0.5f, 0.1f, 0.05f}, wallMaterial, 8);
    addGround(world, {static_cast<float>(i) + 0.5f, 0.1f, -1.05f}, {0.5f, 0.1f, 0.05f}, wallMaterial, 8);
  }
  engine::ColliderDesc deflector;
  deflector.shape = engine::BoxShape{{0.3f, 0.1f, 0.05f}};
  deflector.pose = {{6.0f, 0.1f, 0.2f}, glm::angleAxis(0.7f, glm::vec3(0, 1, 0))};
  // Not layer 8, so the spin loss in the event handler below doesn't apply to it.
  deflector.layer = 10;
  world.addStaticCollider(deflector);
  engine::ColliderDesc hill;
  hill.shape = engine::BoxShape{{1.0f, 0.5f, 1.0f}};
  hill.pose.position = {4.0f, 0.5f, 0.0f};
  hill.trigger = true;
  world.addStaticCollider(hill);
  engine::BodyDesc turnerDesc;
  turnerDesc.kinematic = true;
  turnerDesc.pose.position = {8.0f, 0.15f, 0.0f};
  const engine::BodyId turner = world.createBody(turnerDesc);
  engine::ColliderDesc arm;
  arm.shape = engine::BoxShape{{0.6f, 0.1f, 0.05f}};
  world.addCollider(turner, arm);

  std::vector<Ball> balls;
  for (int i = 0; i < 3; ++i) {
    balls.push_back(addBall(world, {0.5f, 0.05f, -0.5f + 0.5f * static_cast<float>(i)}));
  }
  std::vector<float> trace;
  for (int step = 0; step < 400; ++step) {
    // The angle is worked out from the step and not added up: step 100 gives 5 radians. The turner
    // has no part in the physics result, being kinematic, but it can strike the balls.
    world.movePose(turner, {turnerDesc.pose.position, glm::angleAxis(0.05f * static_cast<float>(step), glm::vec3(0, 1, 0))});
    if (step == 5) {
      for (std::size_t i = 0; i < balls.size(); ++i) {
        // The forces along x differ per ball, 660, 1100 and 1540, so the three take different
        // paths.
        world.addForce(balls[i].body, {2200.0f * (0.3f + 0.2f * static_cast<float>(i)), 0.0f, 300.0f});
      }
    }
    if (step == 150) world.setKinematic(balls[0].body, true);
    if (step == 200) {
      // Made dynamic again before the impulse, so that the impulse acts on a free ball.
      world.setKinematic(balls[0].body, false);
      world.addImpulse(balls[0].body, {-5.0f, 0.0f, 1.0f});
    }
    if (step == 250) world.setLinearDamping(balls[1].body, 1.0f);
    world.step(DT);
    world.dispatchEvents([&](const engine::ContactEvent& event) {
      // Self is the wall here, so the ball is slowed once per new wall contact and not again for
      // its own side's event. The body check covers a partner that is a static collider.
      if (event.self.layer == 8 && event.phase == engine::ContactPhase::Begin && world.isValid(event.other.body)) {
        world.setAngularVelocity(event.other.body, world.angularVelocity(event.other.body) * 0.65f);
      }
    });
    for (const Ball& ball : balls) {
      const engine::Pose pose = world.pose(ball.body);
      // Five floats per ball and step, 3 * 5 * 400 = 6000 in all. The last check of the test
      // relies on this layout.
      trace.insert(trace.end(), {pose.position.x, pose.position.y, pose.position.z, pose.rotation.w, pose.rotation.x});
    }
  }
  return trace;
}

TEST(Determinism, TwoRunsOfTheSameScriptAreBitIdentical) {
  const std::vector<float> first = runScript();
  const std::vector<float> second = runScript();
  // Must stop the test on a mismatch, since memcmp below reads the first size from both buffers.
  ASSERT_EQ(first.size(), second.size());
  // Compares bytes and not values, so even 0.0 against -0.0 counts as a difference.
  EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
  // The script does move the balls (the comparison is not of three resting balls).
  EXPECT_GT(std::abs(first[first.size() - 5] - first[0]), 1.0f);
}

}  // namespace
