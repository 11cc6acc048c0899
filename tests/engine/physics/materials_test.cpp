// Physic materials: how two materials combine, and what the combined values do to bounces
// and slides, also after a material is swapped at run time.
#include <cmath>
#include <optional>

#include "tests/engine/physics/physics_fixture.h"

namespace {

using namespace physics_test;
using engine::CombineRule;
using engine::PhysicMaterial;
using engine::PhysicsWorld;

// One row of the table: two rules, the rule that must win, and two values with the result of
// combining them under the winner.
struct CombineCase {
  CombineRule ruleA;
  CombineRule ruleB;
  CombineRule winner;
  float a;
  float b;
  float expected;
};

class Combine : public ::testing::TestWithParam<CombineCase> {};

// Each row is used twice at once, for friction with the first material holding a, and for bounce
// with the first material holding b. For Average against Minimum with 0.9 and 0.1, Minimum wins
// and both results are 0.1.
TEST_P(Combine, WinningRuleAppliesToFrictionAndBounceSeparately) {
  const CombineCase c = GetParam();
  EXPECT_EQ(engine::winningRule(c.ruleA, c.ruleB), c.winner);
  EXPECT_EQ(engine::winningRule(c.ruleB, c.ruleA), c.winner);

  PhysicMaterial first;
  first.dynamicFriction = c.a;
  // Static friction is offset by 0.1 so that it cannot be confused with dynamic friction in the
  // result.
  first.staticFriction = c.a + 0.1f;
  first.frictionCombine = c.ruleA;
  first.bounciness = c.b;  // the bounce uses the values the other way round
  first.bounceCombine = c.ruleB;
  PhysicMaterial second;
  second.dynamicFriction = c.b;
  second.staticFriction = c.b + 0.1f;
  second.frictionCombine = c.ruleB;
  second.bounciness = c.a;
  second.bounceCombine = c.ruleA;

  const engine::CombinedMaterial combined = engine::combineMaterials(first, second);
  EXPECT_NEAR(combined.dynamicFriction, c.expected, 1e-6f);
  // The row's expected value does not fit the offset inputs, so this one is computed from the
  // winning rule. For Multiply with 0.5 and 0.6 it is 0.6 * 0.7 = 0.42, not 0.3.
  EXPECT_NEAR(combined.staticFriction, engine::combineValues(c.winner, c.a + 0.1f, c.b + 0.1f), 1e-6f);
  EXPECT_NEAR(combined.bounciness, c.expected, 1e-6f);
  const engine::CombinedMaterial swapped = engine::combineMaterials(second, first);
  // Compared exactly, not within a tolerance: the order of the two materials must not change even
  // the last bit.
  EXPECT_EQ(swapped.dynamicFriction, combined.dynamicFriction);
  EXPECT_EQ(swapped.bounciness, combined.bounciness);
}

// The first four rows pair a rule with itself. The others fix which rule wins: Minimum over
// Average, Multiply over Minimum, and Maximum over both Multiply and Average.
INSTANTIATE_TEST_SUITE_P(
    Table, Combine,
    ::testing::Values(CombineCase{CombineRule::Average, CombineRule::Average, CombineRule::Average, 0.2f, 0.6f, 0.4f},
                      CombineCase{CombineRule::Minimum, CombineRule::Minimum, CombineRule::Minimum, 0.2f, 0.6f, 0.2f},
                      CombineCase{CombineRule::Maximum, CombineRule::Maximum, CombineRule::Maximum, 0.2f, 0.6f, 0.6f},
                      CombineCase{CombineRule::Multiply, CombineRule::Multiply, CombineRule::Multiply, 0.5f, 0.6f, 0.3f},
                      CombineCase{CombineRule::Average, CombineRule::Minimum, CombineRule::Minimum, 0.9f, 0.1f, 0.1f},
                      CombineCase{CombineRule::Minimum, CombineRule::Multiply, CombineRule::Multiply, 0.5f, 0.5f, 0.25f},
                      CombineCase{CombineRule::Multiply, CombineRule::Maximum, CombineRule::Maximum, 0.1f, 0.7f, 0.7f},
                      CombineCase{CombineRule::Average, CombineRule::Maximum, CombineRule::Maximum, 1.0f, 0.0f, 1.0f}));

// Drops a ball onto the ground and returns (speed just before the bouncing step, upward speed
// reported at the collision's begin).
struct Bounce {
  // Downward speed as a positive number, so that rebound / impact is the bounciness directly.
  float impact = 0.0f;
  float rebound = 0.0f;
};

// Puts the ball at the given height at rest, then steps until a contact of the ball begins. Gives
// nullopt if none begins within 200 steps. The height is that of the centre: from 1 m a ball of
// radius 0.05 falls 0.95 m and lands at about 4.3 m/s.
std::optional<Bounce> dropAndBounce(PhysicsWorld& world, const Ball& ball, float height) {
  world.setPose(ball.body, {{0.0f, height, 0.0f}, {}});
  world.setVelocity(ball.body, glm::vec3(0.0f));
  world.setAngularVelocity(ball.body, glm::vec3(0.0f));
  for (int i = 0; i < 200; ++i) {
    // Must be read before the step, because by the time Begin is seen the velocity is already the
    // rebound.
    const float before = world.velocity(ball.body).y;
    for (const engine::ContactEvent& event : world.step(DT)) {
      if (event.phase == engine::ContactPhase::Begin && event.self.body == ball.body) {
        return Bounce{-before, world.velocity(ball.body).y};
      }
    }
  }
  return std::nullopt;
}

struct BounceCase {
  float ballBounce;
  CombineRule ballRule;
  float groundBounce;
  float expected;  // combined bounciness
};

class BounceCombine : public ::testing::TestWithParam<BounceCase> {};

// The ground keeps its default combine rule, so the ball's rule decides the row. The first row,
// where 1 and 0 give 0.5, depends on that default being Average.
TEST_P(BounceCombine, ReboundSpeedIsTheCombinedBouncinessOfTheImpactSpeed) {
  const BounceCase c = GetParam();
  PhysicsWorld world;
  PhysicMaterial groundMaterial;
  groundMaterial.bounciness = c.groundBounce;
  addGround(world, {0.0f, -0.5f, 0.0f}, {5.0f, 0.5f, 5.0f}, groundMaterial);
  PhysicMaterial ballMaterial;
  ballMaterial.bounciness = c.ballBounce;
  ballMaterial.bounceCombine = c.ballRule;
  const Ball ball = addBall(world, {0.0f, 1.0f, 0.0f}, 0.05f, ballMaterial);
  const std::optional<Bounce> bounce = dropAndBounce(world, ball, 1.0f);
  ASSERT_TRUE(bounce.has_value());
  // Makes sure of a real fall; at a very low impact speed the fixed part of the tolerance below
  // would accept almost any rebound.
  EXPECT_GT(bounce->impact, 3.0f);
  // The tolerance is 8 percent of the impact plus 0.05 m/s. At 4.3 m/s, the Multiply row, 0.8 *
  // 0.5 = 0.4, expects about 1.7 m/s, give or take 0.4.
  EXPECT_NEAR(bounce->rebound, c.expected * bounce->impact, 0.08f * bounce->impact + 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Table, BounceCombine,
                         ::testing::Values(BounceCase{1.0f, CombineRule::Average, 0.0f, 0.5f},
                                           BounceCase{1.0f, CombineRule::Maximum, 0.0f, 1.0f},
                                           BounceCase{1.0f, CombineRule::Minimum, 0.0f, 0.0f},
                                           BounceCase{0.8f, CombineRule::Multiply, 0.5f, 0.4f},
                                           BounceCase{0.0f, CombineRule::Average, 0.0f, 0.0f}));

// Slides a box over the ground and returns how far it went before stopping.
float slideDistance(const PhysicMaterial& boxMaterial, const PhysicMaterial& groundMaterial) {
  PhysicsWorld world;
  addGround(world, {0.0f, -0.5f, 0.0f}, {50.0f, 0.5f, 5.0f}, groundMaterial);
  engine::BodyDesc desc;
  desc.pose.position = {-40.0f, 0.1f, 0.0f};
  // Without rotation the box cannot tip or tumble, so friction on the sliding face is what stops
  // it.
  desc.frozenRotation = engine::AXIS_ALL;
  const engine::BodyId box = world.createBody(desc);
  engine::ColliderDesc collider;
  collider.shape = engine::BoxShape{{0.1f, 0.1f, 0.1f}};
  collider.material = boxMaterial;
  world.addCollider(box, collider);
  // Lets the box settle first, so the start position is taken from a box at rest on the ground.
  stepFor(world, 10);
  const float start = world.pose(box).position.x;
  world.setVelocity(box, {3.0f, 0.0f, 0.0f});
  stepFor(world, 300);
  // The distance means something only if the box has stopped. At a friction of 0.2 it needs about
  // 1.5 s, well within the 300 steps.
  EXPECT_LT(glm::length(world.velocity(box)), 0.01f);
  return world.pose(box).position.x - start;
}

// Sliding from speed v stops after v * v / (2 * mu * g). With v = 3 that is 9 / (2 * 0.4 * 9.81) =
// 1.15 m for the average of 0.2 and 0.6, and 2.29 m when the slick side's Minimum wins and mu is
// 0.2. Each is allowed 15 percent.
TEST(Friction, SlideLengthFollowsTheCombinedDynamicFriction) {
  PhysicMaterial rough;
  rough.dynamicFriction = 0.6f;
  rough.staticFriction = 0.8f;
  PhysicMaterial slick;
  slick.dynamicFriction = 0.2f;
  slick.staticFriction = 0.3f;
  const float g = 9.81f;
  const float average = slideDistance(slick, rough);  // mu 0.4
  EXPECT_NEAR(average, 9.0f / (2.0f * 0.4f * g), 0.15f * 9.0f / (2.0f * 0.4f * g));
  slick.frictionCombine = CombineRule::Minimum;  // mu 0.2
  const float minimum = slideDistance(slick, rough);
  EXPECT_NEAR(minimum, 9.0f / (2.0f * 0.2f * g), 0.15f * 9.0f / (2.0f * 0.2f * g));
}

// Rolls a ball of radius 0.1 over the ground at 3 m/s and returns how far it went in 6 s.
float rollDistance(float groundRolling, float ballRolling) {
  PhysicsWorld world;
  PhysicMaterial ground;
  ground.rollingFriction = groundRolling;
  addGround(world, {0.0f, -0.5f, 0.0f}, {60.0f, 0.5f, 5.0f}, ground);
  PhysicMaterial ballMaterial;
  ballMaterial.rollingFriction = ballRolling;
  // The ground reaches from x = -60 to 60, so even a ball that never slows, covering 18 m, stays
  // on it.
  const Ball ball = addBall(world, {-50.0f, 0.1f, 0.0f}, 0.1f, ballMaterial);
  stepFor(world, 10);
  const float start = world.pose(ball.body).position.x;
  world.setVelocity(ball.body, {3.0f, 0.0f, 0.0f});
  world.setAngularVelocity(ball.body, {0.0f, 0.0f, -30.0f});  // rolling, not sliding
  stepFor(world, 300);
  return world.pose(ball.body).position.x - start;
}

// The distances tell the larger value from other ways of combining: 0.02 with 0.01 must roll as
// far as 0.02 with 0, where a sum would act like 0.03 and an average like 0.015.
TEST(RollingFriction, SlowsARollingBallByTheLargerSidesValue) {
  const float free = rollDistance(0.0f, 0.0f);
  // At 3 m/s for 6 s an unslowed ball covers 18 m, so 15 leaves room for small losses.
  EXPECT_GT(free, 15.0f) << "a ball with no rolling friction keeps rolling";
  const float sand = rollDistance(0.02f, 0.0f);
  EXPECT_LT(sand, 0.5f * free);
  // A lower bound, so that a ball stopped dead at once does not pass as a slowed one.
  EXPECT_GT(sand, 0.5f);
  EXPECT_LT(rollDistance(0.05f, 0.0f), sand) << "more rolling friction, a shorter roll";
  EXPECT_NEAR(rollDistance(0.0f, 0.02f), sand, 0.05f * sand) << "either side's value applies";
  EXPECT_NEAR(rollDistance(0.02f, 0.01f), sand, 0.05f * sand) << "the larger value applies";
}

// Drops the same ball twice in one world, with the material replaced in between, so any combined
// value kept from the first contact would show up in the second rebound.
TEST(MaterialSwap, TheNextContactsUseTheNewMaterial) {
  PhysicsWorld world;
  addGround(world, {0.0f, -0.5f, 0.0f}, {5.0f, 0.5f, 5.0f});
  PhysicMaterial dead;
  dead.bounceCombine = CombineRule::Maximum;
  const Ball ball = addBall(world, {0.0f, 1.0f, 0.0f}, 0.05f, dead);

  const std::optional<Bounce> first = dropAndBounce(world, ball, 1.0f);
  ASSERT_TRUE(first.has_value());
  EXPECT_LT(first->rebound, 0.1f);

  // Copied from the first material to keep its Maximum rule, which lets the ball's 0.9 stand
  // whatever the ground has; under Average the ground's low value would pull it down.
  PhysicMaterial lively = dead;
  lively.bounciness = 0.9f;
  world.setMaterial(ball.collider, lively);
  EXPECT_EQ(world.material(ball.collider).bounciness, 0.9f);
  stepFor(world, 5);  // resting on the ground, then lifted for a second drop
  const std::optional<Bounce> second = dropAndBounce(world, ball, 1.0f);
  ASSERT_TRUE(second.has_value());
  // From an impact of about 4.3 m/s the rebound should be near 3.9 m/s, against less than 0.1 on
  // the first drop.
  EXPECT_NEAR(second->rebound, 0.9f * second->impact, 0.1f * second->impact);
}

}  // namespace
