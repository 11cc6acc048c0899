// The object kept above the ball: it waits where it is until a ball exists, then stands above
// it pitched down, and a blob it carries shows only while there is a ball to follow.
#include "game/presentation/shadow_follow.h"

#include <gtest/gtest.h>

#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/math/rotation.h"

namespace game {
namespace {

TEST(ShadowFollow, WaitsForABallThenJumpsAboveItPitchedDownAndFollows) {
  engine::Runtime runtime;
  engine::GameObject& shadow = runtime.scene().createObject("Shadow");
  shadow.transform().setPosition({4.0f, 1.0f, 4.0f});
  auto& follow = shadow.addComponent<ShadowFollow>();
  auto& blob = shadow.addComponent<engine::BlobShadowRenderer>();
  runtime.frame(0.02f);
  EXPECT_EQ(shadow.transform().position(), glm::vec3(4.0f, 1.0f, 4.0f)) << "no ball yet: stays";
  EXPECT_FALSE(blob.enabled()) << "no ball to shadow";

  engine::GameObject& ball = runtime.scene().createObject("Ball");
  ball.setTag("Player");
  ball.transform().setPosition({1.0f, 0.1f, -2.0f});
  runtime.frame(0.02f);
  EXPECT_EQ(shadow.transform().position(), glm::vec3(1.0f, 0.1f + follow.shadowHeight, -2.0f));
  const glm::quat pitched = engine::quatFromEuler({88.0f, 0.0f, 0.0f});
  EXPECT_NEAR(std::abs(glm::dot(shadow.transform().rotation(), pitched)), 1.0f, 1e-6f);
  EXPECT_TRUE(blob.enabled());

  follow.shadowHeight = 0.0f;
  ball.transform().setPosition({2.0f, 0.3f, 0.0f});
  runtime.frame(0.02f);
  EXPECT_EQ(shadow.transform().position(), glm::vec3(2.0f, 0.3f, 0.0f));

  // The ball hidden: the last target stays, but its blob goes.
  ball.setActive(false);
  runtime.frame(0.02f);
  EXPECT_EQ(shadow.transform().position(), glm::vec3(2.0f, 0.3f, 0.0f));
  EXPECT_FALSE(blob.enabled());
  ball.setActive(true);
  runtime.frame(0.02f);
  EXPECT_TRUE(blob.enabled());

  // Gone for good: the object stays where it was.
  runtime.scene().destroy(ball);
  runtime.frame(0.02f);
  runtime.frame(0.02f);
  EXPECT_EQ(shadow.transform().position(), glm::vec3(2.0f, 0.3f, 0.0f));
  EXPECT_FALSE(blob.enabled());
  EXPECT_EQ(follow.player(), nullptr);
}

}  // namespace
}  // namespace game
