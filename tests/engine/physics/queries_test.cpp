// Ray casts and the layer table.
#include <cmath>
#include <limits>
#include <vector>

#include "engine/log/log.h"
#include "tests/engine/physics/physics_fixture.h"

namespace {

using namespace physics_test;
using engine::PhysicsWorld;

// A single NaN or infinite component makes the whole vector fail.
bool isFinite(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST(Layers, ATableLooksUpNamesBothWays) {
  EXPECT_EQ(TEST_LAYERS.layerIndex("Default"), 0);
  EXPECT_EQ(TEST_LAYERS.layerIndex("Ignore Raycast"), 2);
  EXPECT_EQ(TEST_LAYERS.layerIndex("Water"), 4);
  EXPECT_EQ(TEST_LAYERS.layerIndex("UI"), 5);
  EXPECT_EQ(TEST_LAYERS.layerIndex("Wall"), 8);
  EXPECT_EQ(TEST_LAYERS.layerIndex("PaperMache"), 9);
  EXPECT_EQ(TEST_LAYERS.layerIndex("triangle"), 10);
  // Lookup is case-sensitive: "Wall" is slot 8, but "wall" is unknown and gives -1.
  EXPECT_EQ(TEST_LAYERS.layerIndex("wall"), -1);
  EXPECT_EQ(TEST_LAYERS.layerIndex(""), -1);
  EXPECT_EQ(TEST_LAYERS.layerName(9), "PaperMache");
  // Slot 31 carries no name and 32 is beyond the last bit of a 32-bit mask; both give an empty
  // name.
  EXPECT_EQ(TEST_LAYERS.layerName(31), "");
  EXPECT_EQ(TEST_LAYERS.layerName(32), "");
  // An unknown name adds no bit and does not spoil the rest, so the mask is 256 + 1024 = 1280.
  EXPECT_EQ(TEST_LAYERS.layerMask({"Wall", "triangle", "nope"}), (1u << 8) | (1u << 10));
  EXPECT_TRUE(TEST_LAYERS.keepsEngineLayers());
  EXPECT_TRUE(TEST_LAYERS.isKnownTag("Untagged"));
  EXPECT_TRUE(TEST_LAYERS.isKnownTag("MainCamera"));
  EXPECT_FALSE(TEST_LAYERS.isKnownTag("Player"));
  EXPECT_EQ(engine::DEFAULT_RAYCAST_LAYERS, ~(1u << 2));
}

class RayFixture : public ::testing::Test {
 protected:
  // The targets stand in a row along +x at height 0.5: trigger sphere at x = 1, pane at 2, wall at
  // 3, ball at 5. A ray from x = 0 therefore reports the nearest one its mask and trigger flag let
  // through, and each filter can be told apart by which collider comes back. Moving one of them
  // changes the distances the tests expect.
  void SetUp() override {
    ground = addGround(world, {0.0f, -0.5f, 0.0f}, {10.0f, 0.5f, 10.0f});
    wall = addGround(world, {3.0f, 0.5f, 0.0f}, {0.05f, 0.5f, 2.0f}, {}, TEST_LAYERS.layerIndex("Wall"));
    engine::ColliderDesc glass;
    glass.shape = engine::BoxShape{{0.05f, 0.5f, 2.0f}};
    glass.pose.position = {2.0f, 0.5f, 0.0f};
    glass.layer = TEST_LAYERS.layerIndex("Ignore Raycast");
    pane = world.addStaticCollider(glass);
    engine::ColliderDesc area;
    area.shape = engine::SphereShape{0.5f};
    area.pose.position = {1.0f, 0.5f, 0.0f};
    area.trigger = true;
    trigger = world.addStaticCollider(area);
    ball = addBall(world, {5.0f, 0.5f, 0.0f}, 0.1f);
    // Gravity off keeps the ball at y = 0.5, on the line of the rays, even if a test steps the
    // world.
    world.setUseGravity(ball.body, false);
    world.setOwner(ball.collider, 42);
  }

  PhysicsWorld world;
  engine::ColliderId ground, wall, pane, trigger;
  Ball ball;
};

TEST_F(RayFixture, ClosestHitHonoursTheLayerMask) {
  const glm::vec3 origin{0.0f, 0.5f, 0.0f};
  const glm::vec3 along{1.0f, 0.0f, 0.0f};
  auto hit = world.raycast(origin, along, 100.0f);  // skips "Ignore Raycast" and triggers
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, wall);
  EXPECT_FALSE(hit->body.isSet());
  EXPECT_EQ(hit->layer, TEST_LAYERS.layerIndex("Wall"));
  // The wall's centre is at 3 and its half thickness is 0.05, so its near face is at 2.95.
  EXPECT_NEAR(hit->distance, 2.95f, 1e-3f);
  EXPECT_NEAR(hit->point.x, 2.95f, 1e-3f);
  EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);

  // With every layer allowed, the pane at x = 2 comes before the wall. The trigger at x = 1 is
  // nearer still but stays skipped, because layers and triggers are filtered separately.
  hit = world.raycast(origin, along, 100.0f, engine::ALL_LAYERS);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, pane);

  hit = world.raycast(origin, along, 100.0f, engine::DEFAULT_RAYCAST_LAYERS, true);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, trigger);

  // The direction has length 3, yet the distance must come back as 5 - 0.1 = 4.9: it is measured
  // in world units, not in multiples of the direction. The mask leaves out the wall and the pane
  // in front of the ball.
  hit = world.raycast(origin, along * 3.0f, 100.0f, TEST_LAYERS.layerMask({"Default"}));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, ball.collider);
  EXPECT_EQ(hit->body, ball.body);
  EXPECT_EQ(hit->owner, 42u);
  EXPECT_NEAR(hit->distance, 4.9f, 1e-3f);

  // The length limit of 2.5 ends the ray before the wall's face at 2.95.
  EXPECT_FALSE(world.raycast(origin, along, 2.5f, TEST_LAYERS.layerMask({"Wall"})).has_value());
  EXPECT_FALSE(world.raycast(origin, along, 100.0f, TEST_LAYERS.layerMask({"Water"})).has_value());
  // A zero direction has no line to follow and counts as a miss.
  EXPECT_FALSE(world.raycast(origin, glm::vec3(0.0f), 100.0f).has_value());
}

TEST_F(RayFixture, RaysFollowChangesToCollidersAndBodies) {
  const glm::vec3 down{0.0f, -1.0f, 0.0f};
  auto hit = world.raycast({0.0f, 5.0f, 0.0f}, down, 10.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, ground);
  EXPECT_NEAR(hit->point.y, 0.0f, 1e-4f);

  world.setEnabled(ground, false);
  EXPECT_FALSE(world.raycast({0.0f, 5.0f, 0.0f}, down, 10.0f).has_value());
  // The ground has to come back here, since the last check of this test expects the ray to reach
  // it again.
  world.setEnabled(ground, true);
  world.setLayer(wall, TEST_LAYERS.layerIndex("Water"));
  hit = world.raycast({0.0f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, TEST_LAYERS.layerMask({"Wall", "Default"}));
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, ball.collider);  // the wall is no longer on a masked layer

  // A static wall moved twice: it leaves the merged mesh and is found where it now stands.
  world.setLayer(wall, TEST_LAYERS.layerIndex("Wall"));
  // The second pass moves a wall that has already been moved once, which is a different case from
  // the first move. The near face should be found at 3.95, then at 5.95.
  for (float x : {4.0f, 6.0f}) {
    world.setColliderPose(wall, {{x, 0.5f, 0.0f}, {}});
    hit = world.raycast({0.0f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.0f}, 100.0f, TEST_LAYERS.layerMask({"Wall"}));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider, wall);
    EXPECT_NEAR(hit->point.x, x - 0.05f, 1e-4f);
  }

  // No step runs between the move and the ray, so queries must see a new body position at once.
  // The top of the ball is at 3 + 0.1 = 3.1.
  world.setPosition(ball.body, {0.0f, 3.0f, 0.0f});
  hit = world.raycast({0.0f, 5.0f, 0.0f}, down, 10.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, ball.collider);
  EXPECT_NEAR(hit->point.y, 3.1f, 1e-4f);
  // Destroying the body takes its collider along, so the same ray now falls through to the ground.
  world.destroyBody(ball.body);
  hit = world.raycast({0.0f, 5.0f, 0.0f}, down, 10.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, ground);
}

TEST(Colliders, CompoundBodyReportsEachColliderAndFallsFlat) {
  PhysicsWorld world;
  const engine::ColliderId ground = addGround(world, {0.0f, -0.5f, 0.0f}, {5.0f, 0.5f, 5.0f});
  engine::BodyDesc desc;
  desc.pose.position = {0.0f, 1.0f, 0.0f};
  const engine::BodyId dumbbell = world.createBody(desc);
  engine::ColliderDesc end;
  end.shape = engine::SphereShape{0.1f};
  // A collider's pose on a body is relative to that body: the two ends sit 0.5 to either side of
  // its centre.
  end.pose.position = {-0.5f, 0.0f, 0.0f};
  const engine::ColliderId left = world.addCollider(dumbbell, end);
  end.pose.position = {0.5f, 0.0f, 0.0f};
  // The description is reused, and the owner is set only after the left end was added, so just the
  // right end carries 9.
  end.owner = 9;
  const engine::ColliderId right = world.addCollider(dumbbell, end);
  engine::ColliderDesc sensor;  // a trigger on the body: follows it, never touches its own body
  sensor.shape = engine::SphereShape{0.05f};
  sensor.trigger = true;
  const engine::ColliderId aura = world.addCollider(dumbbell, sensor);
  // Colliders are listed in the order they were added, triggers included.
  EXPECT_EQ(world.collidersOf(dumbbell), (std::vector<engine::ColliderId>{left, right, aura}));
  EXPECT_EQ(world.bodyOf(right), dumbbell);

  bool leftTouched = false;
  bool rightTouched = false;
  bool auraEntered = false;
  // The ends fall 0.9 before touching, which takes about 0.43 s under 9.81 gravity; 100 steps give
  // 2 s, leaving time to settle.
  for (int step = 0; step < 100; ++step) {
    for (const engine::ContactEvent& event : world.step(DT)) {
      if (event.phase != engine::ContactPhase::Begin) continue;
      if (event.kind == engine::ContactKind::Trigger) {
        if (event.self.collider == aura) {
          auraEntered = true;
          EXPECT_EQ(event.other.collider, ground);
        }
        continue;
      }
      if (event.self.collider == left) leftTouched = true;
      if (event.self.collider == right) {
        rightTouched = true;
        EXPECT_EQ(event.self.owner, 9u);
        EXPECT_EQ(event.self.body, dumbbell);
      }
    }
  }
  EXPECT_TRUE(leftTouched);
  EXPECT_TRUE(rightTouched);
  EXPECT_FALSE(auraEntered) << "the aura stays 0.05 above the ground";
  EXPECT_NEAR(world.pose(dumbbell).position.y, 0.1f, 0.01f);
  const auto hit = world.raycast({0.5f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 5.0f);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->collider, right);
  // At y = 0.02 the aura spans -0.03 to 0.07, so it overlaps the ground and its top is what the
  // ray meets. The ray at x = 0 passes between the two ends.
  world.setPosition(dumbbell, {0.0f, 0.02f, 0.0f});  // the aura follows a teleport
  const auto sensed = world.raycast({0.0f, 2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 5.0f, engine::ALL_LAYERS, true);
  ASSERT_TRUE(sensed.has_value());
  EXPECT_EQ(sensed->collider, aura);
  EXPECT_NEAR(sensed->point.y, 0.07f, 1e-3f);
  // The overlap made by the teleport is reported by the next step; events() is then read in place
  // of the step's return value.
  world.step(DT);
  bool entered = false;
  for (const engine::ContactEvent& event : world.events()) {
    entered = entered || (event.self.collider == aura && event.phase == engine::ContactPhase::Begin);
  }
  EXPECT_TRUE(entered);
}

TEST(Colliders, MeshesAreSolidFromTheFrontOnly) {
  PhysicsWorld world;
  // Without gravity, only a contact can change the velocities set below.
  world.setGravity(glm::vec3(0.0f));
  engine::ColliderDesc deck;
  engine::MeshShape quad;
  quad.vertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  // The winding decides the front: for 0, 2, 1 the edges (2, 0, 2) and (2, 0, 0) have the cross
  // product (0, 4, 0), which points up. Swapping two indices would turn the solid side downwards.
  quad.indices = {0, 2, 1, 0, 3, 2};  // faces up
  deck.shape = quad;
  const engine::ColliderId mesh = world.addStaticCollider(deck);
  const auto fromAbove = world.raycast({0.2f, 1.0f, 0.1f}, {0.0f, -1.0f, 0.0f}, 5.0f);
  ASSERT_TRUE(fromAbove.has_value());
  EXPECT_EQ(fromAbove->collider, mesh);
  EXPECT_NEAR(fromAbove->normal.y, 1.0f, 1e-5f);
  EXPECT_FALSE(world.raycast({0.2f, -1.0f, 0.1f}, {0.0f, 1.0f, 0.0f}, 5.0f).has_value());

  // A ball coming up from below passes; one coming down from above lands.
  const Ball rising = addBall(world, {0.0f, -0.5f, 0.0f});
  world.setVelocity(rising.body, {0.0f, 20.0f, 0.0f});
  const Ball falling = addBall(world, {0.5f, 0.5f, 0.5f});
  world.setVelocity(falling.body, {0.0f, -20.0f, 0.0f});
  // At speed 20, ten steps cover 4.0. The rising ball would reach about 3.5 unhindered, while the
  // falling one would end near -3.5 if the quad did not stop it.
  stepFor(world, 10);
  EXPECT_GT(world.pose(rising.body).position.y, 1.0f);
  EXPECT_GT(world.pose(falling.body).position.y, 0.0f);
  EXPECT_GE(world.velocity(falling.body).y, 0.0f);
}

TEST(Colliders, BadShapesAreRefusedWithTheReason) {
  PhysicsWorld world;
  // The capture has to exist before the refused calls, so that their messages can be looked up
  // afterwards.
  engine::LogCapture log;
  engine::ColliderDesc desc;
  desc.shape = engine::SphereShape{0.0f};
  EXPECT_FALSE(world.addStaticCollider(desc).isSet());
  engine::MeshShape mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}};
  // Two vertices allow the indices 0 and 1, so 2 is the first one out of range.
  mesh.indices = {0, 1, 2};
  desc.shape = mesh;
  EXPECT_FALSE(world.addStaticCollider(desc).isSet());
  EXPECT_TRUE(log.contains("physics: collider not added: sphere radius must be above 0"));
  EXPECT_TRUE(log.contains("physics: collider not added: mesh index 2 is past the 2 vertices"));
  EXPECT_FALSE(world.addCollider(engine::BodyId{}, engine::ColliderDesc{}).isSet());
  // Each refusal returns an unset id and must also leave nothing behind in the world.
  EXPECT_EQ(world.colliderCount(), 0u);

  // Values that would poison the simulation are refused at the door.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Only the pose is set here, so the refusal can be traced to the NaN alone.
  engine::ColliderDesc lost;
  lost.pose.position = {nan, 0.0f, 0.0f};
  EXPECT_FALSE(world.addStaticCollider(lost).isSet());
  const Ball ball = addBall(world, {0.0f, 1.0f, 0.0f});
  world.setVelocity(ball.body, {nan, 0.0f, 0.0f});
  world.addForce(ball.body, {0.0f, std::numeric_limits<float>::infinity(), 0.0f});
  world.setPosition(ball.body, {0.0f, nan, 0.0f});
  world.step(DT);
  EXPECT_TRUE(isFinite(world.pose(ball.body).position));
  // One step of gravity from rest gives -9.81 * 0.02 = -0.1962. Getting just that shows that
  // neither the NaN velocity nor the infinite force was taken in.
  EXPECT_NEAR(world.velocity(ball.body).y, -9.81f * DT, 1e-4f);
  EXPECT_TRUE(log.contains("physics: velocity is not finite; ignored"));
  EXPECT_TRUE(log.contains("physics: force is not finite; ignored"));
  EXPECT_TRUE(log.contains("physics: pose is not finite; ignored"));
  EXPECT_TRUE(log.contains("physics: collider not added: pose is not finite"));
}

}  // namespace
