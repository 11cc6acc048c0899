// One stroke played from one input timeline at the frame rates players' displays run at: the
// ball is drawn a little further on every frame while it rolls (poses between physics steps
// are interpolated on every frame, also while the ball turns toward its aim), and the hold
// and the pointer movement give the same power and direction whatever the frame rate.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

constexpr float STEP = engine::Time::FIXED_DELTA_TIME;
constexpr float POWER_SPEED = 1.2f;

// Turn the aim, wait for the ball to follow, hold the button for 0.6324 s and let go: times
// that fall between the frames of every rate below.
constexpr const char* TIMELINE =
    "0.41 pointer_move 25 0\n"
    "0.47 pointer_move -7 0\n"
    "1.9005 pointer_down left\n"
    "2.5329 pointer_up left\n";

struct Played {
  bool fired = false;
  float power = 0.0f;
  glm::vec3 direction{0.0f};
  int rollingFrames = 0;
  int stalledFrames = 0;  // frames in which a moving ball was drawn where it was the frame before
  std::string firstStall;
};

Played playAt(int fps) {
  HoleScene hole;
  hole.ground();
  hole.cup({0, 0, 30});
  hole.aimCamera(0.0f);
  hole.game();
  BallScript& ball = hole.ball({0, 0.1f, 0}, {.drag = 0.35f, .angularDrag = 0.6f,
                                              .configure = [](BallScript& b) {
                                                b.ballForce = 520.0f;
                                                b.powerSpeedChange = POWER_SPEED;
                                                b.m_currentPower = 0.0f;
                                              }});
  engine::InputScript script;
  std::string error;
  EXPECT_TRUE(engine::InputScript::parse(TIMELINE, "stroke.txt", script, error)) << error;
  hole.runtime.system<engine::InputSystem>()->setScript(std::move(script));

  const float dt = 1.0f / static_cast<float>(fps);
  hole.runtime.frame(dt);
  hole.announceBall(ball);
  BaseGameManager::startGame();

  Played played;
  glm::vec3 drawnBefore = ball.getPos();
  for (int frame = 0; static_cast<float>(frame) * dt < 6.0f; ++frame) {
    const float speedBefore = glm::length(bodyOf(ball).velocity());
    hole.runtime.frame(dt);
    if (!played.fired && ball.mode() == BallMode::ACTION) {
      played.fired = true;
      played.power = ball.currentPower();
      played.direction = ball.fireDirection();
    }
    const glm::vec3 drawn = ball.getPos();
    const float speedAfter = glm::length(bodyOf(ball).velocity());
    if (played.fired && speedBefore > 0.05f && speedAfter > 0.05f) {
      ++played.rollingFrames;
      // Drawn at least a quarter of the way the ball's speed carries it in a frame.
      if (glm::length(drawn - drawnBefore) < 0.25f * std::min(speedBefore, speedAfter) * dt) {
        if (played.stalledFrames++ == 0)
          played.firstStall = "frame " + std::to_string(frame) + " at speed " + std::to_string(speedAfter);
      }
    }
    drawnBefore = drawn;
  }
  return played;
}

TEST(FrameRate, TheRollingBallIsDrawnFurtherOnEveryFrame) {
  for (int fps : {30, 60, 75, 144}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    const Played played = playAt(fps);
    ASSERT_TRUE(played.fired);
    EXPECT_GT(played.rollingFrames, fps) << "the stroke rolls for more than a second";
    EXPECT_EQ(played.stalledFrames, 0) << played.firstStall;
  }
}

TEST(FrameRate, OneTimelineGivesOneStrokeAtAnyFrameRate) {
  const Played reference = playAt(60);
  ASSERT_TRUE(reference.fired);
  // The hold is 0.6324 s from a meter at 0, before it reaches the top.
  EXPECT_NEAR(reference.power, 0.6324f * POWER_SPEED, 0.005f);
  for (int fps : {30, 144}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    const Played played = playAt(fps);
    ASSERT_TRUE(played.fired);
    // One physics step of timing moves the meter by POWER_SPEED x STEP.
    EXPECT_NEAR(played.power, reference.power, POWER_SPEED * STEP);
    const float degrees = glm::degrees(std::acos(std::clamp(glm::dot(played.direction, reference.direction), -1.0f, 1.0f)));
    EXPECT_LT(degrees, 0.5f) << "the stroke goes the same way";
    EXPECT_GT(std::abs(played.direction.x), 0.2f) << "the turned aim, not straight ahead";
  }
}

}  // namespace
}  // namespace game::test
