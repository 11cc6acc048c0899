// Many static boxes piled on one another: the merged mesh leaves out faces that are copies of
// another box's, and the pass that smooths joins does work in proportion to the triangles, not
// to their square, while the joins between neighbouring pieces are still smoothed.
#include <gtest/gtest.h>

#include <random>

#include "physics_fixture.h"

namespace physics_test {
namespace {

struct Pile {
  const char* name;
  int boxes;
  float jitter;  // how far each box is moved from the first, at random, in metres
};

class OverlappingBoxes : public ::testing::TestWithParam<Pile> {};

TEST_P(OverlappingBoxes, BuildWithWorkInProportionToTheirTriangles) {
  engine::PhysicsWorld world;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> offset(-GetParam().jitter, GetParam().jitter);
  for (int i = 0; i < GetParam().boxes; ++i)
    addGround(world, {offset(random), offset(random), offset(random)}, {1.0f, 0.1f, 1.0f});
  world.step(DT);

  const auto stats = world.staticMeshStats();
  const std::size_t facesKept = static_cast<std::size_t>(GetParam().boxes) * 6 - stats.duplicateFaces;
  EXPECT_EQ(stats.triangles, facesKept * 2);
  EXPECT_LT(stats.edgeComparisons, 200 * stats.triangles)
      << "the join pass compares each triangle with a bounded number of others";
  EXPECT_EQ(stats.trianglesWithoutEdgeInfo, 0u);
  if (GetParam().jitter == 0.0f) {
    EXPECT_EQ(stats.triangles, 12u) << "copies of one box are one box";
  }
}

INSTANTIATE_TEST_SUITE_P(Piles, OverlappingBoxes,
                         ::testing::Values(Pile{"SamePlace", 8000, 0.0f}, Pile{"Scattered", 2000, 0.5f}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(OverlappingBoxes, ABallRollsAcrossTheJoinOfTwoPilesWithoutHopping) {
  engine::PhysicsWorld world;
  for (int copy = 0; copy < 50; ++copy) {
    addGround(world, {-1.0f, -0.1f, 0.0f}, {1.0f, 0.1f, 1.0f});
    addGround(world, {1.0f, -0.1f, 0.0f}, {1.0f, 0.1f, 1.0f});
  }
  Ball ball = addBall(world, {-1.5f, 0.05f, 0.0f});
  stepFor(world, 5);
  world.setVelocity(ball.body, {2.0f, 0.0f, 0.0f});
  float highest = 0.0f;
  for (int i = 0; i < 60; ++i) {
    world.step(DT);
    highest = std::max(highest, world.pose(ball.body).position.y);
  }
  EXPECT_GT(world.pose(ball.body).position.x, 0.1f) << "the ball crossed the join at x = 0";
  EXPECT_LT(highest, 0.05f + 0.005f) << "no hop at the join";
}

}  // namespace
}  // namespace physics_test
