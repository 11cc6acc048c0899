// Bodies in motion: the damping rule, forces and impulses, kinematic bodies, frozen axes,
// gravity per body, interpolated poses and stale handles.
#include <cmath>
#include <string>
#include <vector>

#include "engine/log/api_misuse.h"

#include "tests/engine/physics/physics_fixture.h"

namespace {

using namespace physics_test;
using engine::BodyDesc;
using engine::PhysicsWorld;

// Gravity and angular damping are off, so what a test applies is what changes the body's motion.
// Linear damping keeps the BodyDesc default; the tests that set a velocity or force and expect it
// to hold rely on that default being negligible.
engine::BodyId floatingBody(PhysicsWorld& world, float mass = 1.0f) {
  BodyDesc desc;
  desc.mass = mass;
  desc.useGravity = false;
  desc.angularDamping = 0.0f;
  const engine::BodyId body = world.createBody(desc);
  // The stale handle test takes the front of this body's collider list, so the body must own at
  // least one collider.
  engine::ColliderDesc collider;
  collider.shape = engine::SphereShape{0.1f};
  world.addCollider(body, collider);
  return body;
}

struct DampingCase {
  float damping;
  int steps;
};

class DampingRule : public ::testing::TestWithParam<DampingCase> {};

// Linear and angular damping get the same value, so one factor predicts both. Velocities are set
// on two axes, one negative, to show that the rule scales the vector and ignores sign.
TEST_P(DampingRule, VelocityShrinksByOneOverOnePlusDampingTimesStep) {
  const DampingCase c = GetParam();
  PhysicsWorld world;
  const engine::BodyId body = floatingBody(world);
  world.setLinearDamping(body, c.damping);
  world.setAngularDamping(body, c.damping);
  world.setVelocity(body, {10.0f, 0.0f, -4.0f});
  world.setAngularVelocity(body, {0.0f, 6.0f, 0.0f});
  stepFor(world, c.steps);
  // Each step divides the velocity by 1 + damping * DT, so n steps divide it by that to the nth
  // power. For damping 10 over 5 steps the divisor is 1.2^5 = 2.488, which takes x from 10 to
  // about 4.02.
  const float factor = std::pow(1.0f / (1.0f + c.damping * DT), static_cast<float>(c.steps));
  EXPECT_NEAR(world.velocity(body).x, 10.0f * factor, 1e-4f);
  EXPECT_NEAR(world.velocity(body).z, -4.0f * factor, 1e-4f);
  EXPECT_NEAR(world.angularVelocity(body).y, 6.0f * factor, 1e-4f);
}

// Zero damping must leave the velocity alone. The strong case tells the rule from its near
// relatives: damping 49 over 3 steps divides by 1.98^3 = 7.76 and leaves x at about 1.29, where
// exp(-damping * time) would leave about 0.53 and a factor of 1 - damping * DT almost nothing.
INSTANTIATE_TEST_SUITE_P(Cases, DampingRule,
                         ::testing::Values(DampingCase{0.0f, 10}, DampingCase{0.5f, 1}, DampingCase{0.5f, 50},
                                           DampingCase{1.0f, 25}, DampingCase{10.0f, 5}, DampingCase{49.0f, 3}));

// Ground contact must add no drag of its own. Both dampings are equal, so speed and spin shrink
// together and the ball keeps rolling without friction having to correct either one.
TEST(Damping, BallRollingOnAPlaneSlowsByItsDampingRule) {
  PhysicsWorld world;
  addGround(world, {0.0f, -0.5f, 0.0f}, {50.0f, 0.5f, 5.0f});
  const float radius = 0.05f;
  const Ball ball = addBall(world, {-40.0f, radius, 0.0f}, radius);
  stepFor(world, 5);  // settle on the ground
  const float speed = 5.0f;
  world.setVelocity(ball.body, {speed, 0.0f, 0.0f});
  // At 5 units/s and radius 0.05 the spin is -100 rad/s about z. It moves the ball's lowest point
  // at -5 along x, which cancels the forward speed, so the contact point is at rest.
  world.setAngularVelocity(ball.body, {0.0f, 0.0f, -speed / radius});  // rolling, not sliding
  world.setLinearDamping(ball.body, 0.5f);
  world.setAngularDamping(ball.body, 0.5f);
  const int steps = 100;
  stepFor(world, steps);
  // The divisor is 1.01^100 = 2.70, so the speed should fall from 5 to about 1.85. The 2% margin
  // leaves room for small contact effects.
  const float expected = speed * std::pow(1.0f / (1.0f + 0.5f * DT), static_cast<float>(steps));
  EXPECT_NEAR(glm::length(world.velocity(ball.body)), expected, 0.02f * expected);
  EXPECT_LT(glm::length(world.velocity(ball.body)), 0.9f * speed);
}

// With DT = 0.02 the push adds 44 units of momentum, which gives 88, 44 and 11 units/s for the
// three masses. A fresh world for each mass keeps the runs apart.
TEST(Forces, ForceGivesForceTimesStepOverMassAfterOneStep) {
  for (float mass : {0.5f, 1.0f, 4.0f}) {
    PhysicsWorld world;
    const engine::BodyId body = floatingBody(world, mass);
    world.addForce(body, {0.0f, 0.0f, 2200.0f});
    world.step(DT);
    EXPECT_NEAR(world.velocity(body).z, 2200.0f * DT / mass, 1e-3f) << "mass " << mass;
    // Unchanged velocity after a second step shows that the stored force was cleared; a force
    // still in place would double it.
    world.step(DT);  // the force acted for one step only
    EXPECT_NEAR(world.velocity(body).z, 2200.0f * DT / mass, 1e-3f) << "mass " << mass;
  }
}

// The velocity is read without a step in between: an impulse of 3 on mass 2 must already show as
// 1.5, unlike a force, which waits for the step.
TEST(Forces, ImpulseChangesVelocityAtOnce) {
  PhysicsWorld world;
  const engine::BodyId body = floatingBody(world, 2.0f);
  world.addImpulse(body, {3.0f, 0.0f, 0.0f});
  EXPECT_NEAR(world.velocity(body).x, 1.5f, 1e-6f);
}

// One desc serves both bodies, with only the gravity flag changed between the two createBody
// calls. Neither gets a collider, so they can share a position without touching.
TEST(Forces, GravityPullsOnlyBodiesThatUseIt) {
  PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  BodyDesc desc;
  const engine::BodyId pulled = world.createBody(desc);
  desc.useGravity = false;
  const engine::BodyId floating = world.createBody(desc);
  world.step(DT);
  EXPECT_NEAR(world.velocity(pulled).y, -79.0f * DT, 1e-4f);
  EXPECT_EQ(world.velocity(floating).y, 0.0f);
  // The flag takes effect from the next step and nothing is made up for the step missed: the body
  // gains one step's worth, -79 * 0.02 = -1.58, not two.
  world.setUseGravity(floating, true);
  world.step(DT);
  EXPECT_NEAR(world.velocity(floating).y, -79.0f * DT, 1e-4f);
}

TEST(Kinematic, HoldsStillThenFallsWhenMadeDynamic) {
  PhysicsWorld world;
  BodyDesc desc;
  desc.pose.position = {1.0f, 10.0f, 2.0f};
  desc.kinematic = true;
  const engine::BodyId body = world.createBody(desc);
  engine::ColliderDesc collider;
  collider.shape = engine::SphereShape{0.1f};
  world.addCollider(body, collider);

  // Both writes must be dropped, not stored. If either were kept, the body would set off with it
  // when it becomes dynamic below, and the check for a start at rest would fail.
  world.setVelocity(body, {5.0f, 0.0f, 0.0f});  // ignored
  world.addForce(body, {0.0f, 1000.0f, 0.0f});  // ignored
  stepFor(world, 50);
  EXPECT_EQ(world.pose(body).position, desc.pose.position);
  EXPECT_EQ(world.velocity(body), glm::vec3(0.0f));

  world.setKinematic(body, false);
  EXPECT_EQ(world.velocity(body), glm::vec3(0.0f));  // starts at rest
  // Ten steps are 0.2 s, so the speed reaches 9.81 * 0.2 = 1.962 downwards and the drop is about
  // 0.2 units, well past the 0.1 asked for. An unchanged x shows that the earlier sideways
  // velocity left no trace.
  stepFor(world, 10);
  EXPECT_LT(world.pose(body).position.y, 10.0f - 0.1f);
  EXPECT_NEAR(world.velocity(body).y, -9.81f * 10 * DT, 1e-3f);
  EXPECT_FLOAT_EQ(world.pose(body).position.x, 1.0f);

  world.setKinematic(body, true);  // drops its velocity
  EXPECT_EQ(world.velocity(body), glm::vec3(0.0f));
  const glm::vec3 held = world.pose(body).position;
  stepFor(world, 10);
  EXPECT_EQ(world.pose(body).position, held);
}

// The paddle's front face starts at x = 0.1 and the ball's near side at 0.25, so the paddle closes
// the gap before it pushes. With no gravity and no ground, the paddle is the only thing that can
// move the ball.
TEST(Kinematic, MovedBodyReachesItsTargetAndPushesABall) {
  PhysicsWorld world;
  world.setGravity({0.0f, 0.0f, 0.0f});
  BodyDesc desc;
  desc.kinematic = true;
  const engine::BodyId paddle = world.createBody(desc);
  engine::ColliderDesc box;
  box.shape = engine::BoxShape{{0.1f, 1.0f, 1.0f}};
  world.addCollider(paddle, box);
  const Ball ball = addBall(world, {0.3f, 0.0f, 0.0f});
  for (int i = 1; i <= 10; ++i) {
    // Each target is an absolute pose 0.05 further on, to be reached by the end of the next step.
    // That makes 0.05 / 0.02 = 2.5 units/s, so movePose has to come before each step.
    world.movePose(paddle, {{0.05f * static_cast<float>(i), 0.0f, 0.0f}, {}});
    world.step(DT);
  }
  EXPECT_NEAR(world.pose(paddle).position.x, 0.5f, 1e-5f);
  // velocity() reports zero for a kinematic body even right after a step that moved it.
  EXPECT_EQ(world.velocity(paddle), glm::vec3(0.0f));
  EXPECT_GT(world.velocity(ball.body).x, 1.0f);  // pushed along at the paddle's 2.5 units/s
  // 0.5 + 0.1 is where the paddle's front face ends, so the ball's centre must lie ahead of the
  // face, not inside or behind the paddle.
  EXPECT_GT(world.pose(ball.body).position.x, 0.5f + 0.1f);
}

TEST(Kinematic, TurningArmSweepsABallAlong) {
  PhysicsWorld world;
  addGround(world, {0.0f, -0.5f, 0.0f}, {5.0f, 0.5f, 5.0f});
  BodyDesc desc;
  desc.kinematic = true;
  desc.pose.position = {0.0f, 0.1f, 0.0f};
  const engine::BodyId turner = world.createBody(desc);
  // The collider's pose is relative to its body, so the arm covers x from 0 to 2 and turns about
  // its end, not its middle. Its underside is level with the ground's top, and its side towards -z
  // lies at -0.05, clear of the ball, whose near side is at -0.15.
  engine::ColliderDesc arm;
  arm.shape = engine::BoxShape{{1.0f, 0.1f, 0.05f}};
  arm.pose.position = {1.0f, 0.0f, 0.0f};  // from the pivot out along +x
  world.addCollider(turner, arm);
  const Ball ball = addBall(world, {1.5f, 0.05f, -0.2f});
  stepFor(world, 3);
  // Turning about +y at 3 rad/s moves the arm's far side towards -z, into the ball.
  for (int step = 1; step <= 20; ++step) {
    // The angle is worked out from the step number, not added up, so rounding does not build up.
    // Each step turns 0.06 rad and twenty make 1.2 rad; at the ball's starting distance of 1.5 the
    // arm moves at about 4.5 units/s.
    world.movePose(turner, {desc.pose.position, glm::angleAxis(3.0f * DT * static_cast<float>(step), glm::vec3(0, 1, 0))});
    world.step(DT);
  }
  EXPECT_NEAR(glm::angle(world.pose(turner).rotation), 3.0f * DT * 20.0f, 1e-4f);
  EXPECT_LT(world.pose(ball.body).position.z, -0.3f) << "pushed ahead of the arm";
  EXPECT_LT(world.velocity(ball.body).z, -1.0f);
}

// The frozen axes are pushed in four ways: the starting velocity, an impulse, a force and, on y,
// gravity. Exact equality is asked for because a frozen axis must not drift even slightly. The
// free z axis travels 2 units in 0.4 s from its starting velocity of 5 alone.
TEST(FrozenAxes, FrozenPositionAxesHold) {
  PhysicsWorld world;
  BodyDesc desc;
  desc.pose.position = {1.0f, 5.0f, -2.0f};
  desc.frozenPosition = engine::AXIS_Y | engine::AXIS_X;
  desc.velocity = {3.0f, 4.0f, 5.0f};
  const engine::BodyId body = world.createBody(desc);
  world.addImpulse(body, {1.0f, 1.0f, 1.0f});
  world.addForce(body, {100.0f, 100.0f, 0.0f});
  stepFor(world, 20);
  const engine::Pose pose = world.pose(body);
  EXPECT_EQ(pose.position.x, 1.0f);
  EXPECT_EQ(pose.position.y, 5.0f);
  EXPECT_GT(pose.position.z, -2.0f + 1.0f);
  EXPECT_EQ(world.velocity(body).x, 0.0f);
  EXPECT_EQ(world.velocity(body).y, 0.0f);
}

TEST(FrozenAxes, FrozenRotationAxesHold) {
  PhysicsWorld world;
  world.setGravity({0.0f, 0.0f, 0.0f});
  BodyDesc desc;
  desc.angularDamping = 0.0f;
  desc.frozenRotation = engine::AXIS_ALL;
  const engine::BodyId locked = world.createBody(desc);
  // This replaces AXIS_ALL in the reused desc, so the second body has y frozen and x and z free.
  desc.frozenRotation = engine::AXIS_Y;
  const engine::BodyId yLocked = world.createBody(desc);
  for (engine::BodyId body : {locked, yLocked}) {
    engine::ColliderDesc collider;
    collider.shape = engine::BoxShape{{0.5f, 0.2f, 0.3f}};
    world.addCollider(body, collider);
    world.setAngularVelocity(body, {1.0f, 2.0f, 3.0f});
    world.addTorque(body, {5.0f, 5.0f, 5.0f});
  }
  stepFor(world, 30);
  const glm::quat still = world.pose(locked).rotation;
  // glm::quat takes w first, so this is the identity rotation. Checking the pose as well as the
  // velocity shows that no turn slipped in during a step.
  EXPECT_EQ(still, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  EXPECT_EQ(world.angularVelocity(locked), glm::vec3(0.0f));
  EXPECT_EQ(world.angularVelocity(yLocked).y, 0.0f);
  // The free axes must keep spinning, or a world that froze every axis would pass too. The sum is
  // used because x and z may trade spin between them in a body with unequal sides.
  EXPECT_GT(std::abs(world.angularVelocity(yLocked).x) + std::abs(world.angularVelocity(yLocked).z), 0.5f);
}

// previousPose is the pose before the latest step and pose the one after it. A blend of 0 must
// give the first and 1 the second exactly; 0.25 lies 0.25 * 0.02 = 0.005 along the way.
TEST(Interpolation, PoseBetweenStepsLiesBetweenTheLastTwoStepPoses) {
  PhysicsWorld world;
  const engine::BodyId body = floatingBody(world);
  world.setVelocity(body, {1.0f, 0.0f, 0.0f});
  world.setAngularVelocity(body, {0.0f, 3.0f, 0.0f});
  stepFor(world, 3);
  const engine::Pose before = world.previousPose(body);
  const engine::Pose after = world.pose(body);
  EXPECT_NEAR(after.position.x - before.position.x, DT, 1e-6f);
  EXPECT_EQ(world.interpolatedPose(body, 0.0f).position, before.position);
  EXPECT_EQ(world.interpolatedPose(body, 1.0f).position, after.position);
  EXPECT_NEAR(world.interpolatedPose(body, 0.25f).position.x, before.position.x + 0.25f * DT, 1e-6f);
  // Undoing the earlier rotation leaves only the turn made since then. One step turns 3 * 0.02 =
  // 0.06 rad, so halfway is 0.03.
  const float halfAngle = glm::angle(glm::inverse(before.rotation) * world.interpolatedPose(body, 0.5f).rotation);
  EXPECT_NEAR(halfAngle, 0.5f * 3.0f * DT, 1e-3f);

  world.setPosition(body, {10.0f, 0.0f, 0.0f});  // a teleport does not smear
  // The teleport has to replace the earlier pose as well. If only the current one moved, the
  // midpoint would come out near x = 5, between the old place and the new.
  EXPECT_EQ(world.interpolatedPose(body, 0.5f).position, glm::vec3(10.0f, 0.0f, 0.0f));
}

TEST(Handles, DisabledBodyStandsAsideUntilEnabledAgain) {
  PhysicsWorld world;
  addGround(world, {0.0f, -0.5f, 0.0f}, {5.0f, 0.5f, 5.0f});
  const Ball ball = addBall(world, {0.0f, 1.0f, 0.0f});
  world.setEnabled(ball.body, false);
  stepFor(world, 20);
  EXPECT_EQ(world.pose(ball.body).position, glm::vec3(0.0f, 1.0f, 0.0f));
  // The ray stops at y = 0.5, above the ground, so only the ball could be hit; its top at 1.05 is
  // well within reach.
  EXPECT_FALSE(world.raycast({0.0f, 5.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 4.5f).has_value());
  world.setEnabled(ball.body, true);
  EXPECT_TRUE(world.isEnabled(ball.body));
  bool landed = false;
  // Falling 0.95 units from rest takes about 0.44 s, or some 22 steps, so 40 leave time to land
  // and settle.
  for (int step = 0; step < 40; ++step) {
    for (const engine::ContactEvent& event : world.step(DT)) {
      landed = landed || (event.self.body == ball.body && event.phase == engine::ContactPhase::Begin);
    }
  }
  EXPECT_TRUE(landed);
  EXPECT_NEAR(world.pose(ball.body).position.y, 0.05f, 0.002f);
}

// A handle pairs a slot index with a generation. Destroying a body frees its slot for the next
// one, and the changed generation is what lets the world tell an old handle from the new body's.
TEST(Handles, StaleHandlesNeverReachANewBody) {
  PhysicsWorld world;
  const engine::BodyId first = floatingBody(world);
  const engine::ColliderId firstCollider = world.collidersOf(first).front();
  world.destroyBody(first);
  EXPECT_FALSE(world.isValid(first));
  EXPECT_FALSE(world.isValid(firstCollider));
  const engine::BodyId second = floatingBody(world);
  EXPECT_EQ(second.index, first.index);  // the slot is reused ...
  EXPECT_NE(second, first);              // ... under a new generation
  std::vector<std::string> misuses;
  {
    // Using a stale handle is a programmer error: reported, and the call does nothing.
    const engine::ApiMisuseScope scope([&](const std::string& message) { misuses.push_back(message); });
    world.setVelocity(first, {9.0f, 9.0f, 9.0f});
    world.destroyBody(first);
    world.setMaterial(firstCollider, engine::PhysicMaterial{});
  }
  // One report is due for each of the three calls, in call order. ASSERT ends the test on a wrong
  // count, since the lines below index into the list.
  ASSERT_EQ(misuses.size(), 3u);
  EXPECT_NE(misuses[0].find("body handle was used after its body was destroyed"), std::string::npos) << misuses[0];
  EXPECT_NE(misuses[2].find("collider handle was used after its collider was destroyed"), std::string::npos) << misuses[2];
  // The new body sits in the slot the stale handles name. Had the index alone been checked, it
  // would have been given the velocity of 9 and then destroyed.
  EXPECT_TRUE(world.isValid(second));
  EXPECT_EQ(world.velocity(second), glm::vec3(0.0f));
  EXPECT_EQ(world.bodyCount(), 1u);
  EXPECT_FALSE(world.isValid(engine::BodyId{}));
}

}  // namespace
