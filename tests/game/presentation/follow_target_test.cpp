// The two event-free followers: SimpleCamera keeps its starting offset to the ball and eases
// towards it, with axes that can ignore the ball; FollowPlayer copies a named target's position
// axis by axis (an axis not copied goes to 0) and, when asked, its heading.
#include "game/presentation/follow_target.h"

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/math/rotation.h"

namespace game {
namespace {

void expectNear(glm::vec3 actual, glm::vec3 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5f);
  EXPECT_NEAR(actual.y, expected.y, 1e-5f);
  EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST(SimpleCamera, KeepsItsStartingOffsetToTheTaggedTargetAndEasesTowardsIt) {
  const struct {
    bool zeroY;
    glm::vec3 wanted;
  } cases[] = {{false, {1.0f, 8.0f, -3.0f}}, {true, {1.0f, 5.0f, -3.0f}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zeroY ? "height ignored" : "every axis");
    engine::Runtime runtime;
    engine::GameObject& ball = runtime.scene().createObject("Ball");
    ball.setTag("Player");
    ball.transform().setPosition({1.0f, 3.0f, 2.0f});
    engine::GameObject& camera = runtime.scene().createObject("Camera");
    camera.transform().setPosition({0.0f, 5.0f, -5.0f});
    auto& follow = camera.addComponent<SimpleCamera>();
    follow.zeroYOffset = c.zeroY;
    runtime.frame(0.02f);
    ASSERT_EQ(follow.target(), &ball);
    expectNear(follow.m_targetPos, c.wanted);
    // One frame of 0.02 s at lerpSpeed 5 goes a tenth of the way.
    expectNear(camera.transform().position(), glm::mix(glm::vec3(0.0f, 5.0f, -5.0f), c.wanted, 0.1f));
    for (int i = 0; i < 400; ++i) runtime.frame(0.02f);
    expectNear(camera.transform().position(), c.wanted);
  }
}

TEST(SimpleCamera, WithoutATargetItStaysUntilOneIsGiven) {
  engine::Runtime runtime;
  engine::GameObject& camera = runtime.scene().createObject("Camera");
  camera.transform().setPosition({0.0f, 5.0f, -5.0f});
  auto& follow = camera.addComponent<SimpleCamera>();
  runtime.frame(0.02f);
  expectNear(camera.transform().position(), {0.0f, 5.0f, -5.0f});
  engine::GameObject& ball = runtime.scene().createObject("Ball");
  ball.transform().setPosition({2.0f, 0.0f, 0.0f});
  follow.setTransform(&ball);
  expectNear(follow.m_targetPos, {2.0f, 5.0f, -5.0f});
}

TEST(FollowPlayer, CopiesTheNamedTargetAxisByAxisAndItsHeadingWhenAsked) {
  engine::Runtime runtime;
  engine::GameObject& target = runtime.scene().createObject("Player");  // found by name, no tag
  target.transform().setPositionAndRotation({1.0f, 2.0f, 3.0f}, engine::quatFromEuler({0.0f, 90.0f, 0.0f}));
  engine::GameObject& follower = runtime.scene().createObject("Follower");
  follower.transform().setPositionAndRotation({9.0f, 9.0f, 9.0f}, engine::quatFromEuler({30.0f, 0.0f, 0.0f}));
  auto& follow = follower.addComponent<FollowPlayer>();
  follow.useYOffset = false;
  follow.useYaw = true;
  engine::LogCapture log;
  runtime.frame(0.02f);
  EXPECT_EQ(log.count("Startfound"), 1);
  expectNear(follower.transform().position(), {1.0f, 0.0f, 3.0f});  // y is not kept but set to 0
  const glm::quat wanted = engine::quatFromEuler({30.0f, 90.0f, 0.0f});
  EXPECT_NEAR(std::abs(glm::dot(follower.transform().rotation(), wanted)), 1.0f, 1e-4f);
}

TEST(FollowPlayer, WithNoObjectOfThatNameItStaysPut) {
  engine::Runtime runtime;
  engine::GameObject& tagged = runtime.scene().createObject("Ball");
  tagged.setTag("Player");  // a tag is not a name
  engine::GameObject& follower = runtime.scene().createObject("Follower");
  follower.transform().setPosition({4.0f, 4.0f, 4.0f});
  follower.addComponent<FollowPlayer>();
  runtime.frame(0.02f);
  expectNear(follower.transform().position(), {4.0f, 4.0f, 4.0f});
}

}  // namespace
}  // namespace game
