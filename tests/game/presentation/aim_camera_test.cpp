// The aim camera: the fly-in to the aiming view in steps of the frame time, the attached view,
// waiting for the ball, and stopping when the ball leaves aiming.
#include <gtest/gtest.h>

#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

constexpr glm::vec3 START{0, 5, -12};  // far enough that the fly-in takes its whole time
constexpr glm::vec3 BALL{0, 0.5f, 0};
// With the ball facing +z (the cup straight ahead) and the default offsets:
constexpr glm::vec3 CAMERA_POINT = BALL + glm::vec3(4, 4, 0);
// The point the attached camera looks at; only the direction from CAMERA_POINT to it is checked.
constexpr glm::vec3 TARGET_POINT = BALL + glm::vec3(-2, 2, 0);

// Builds a hole with the cup, the aim camera and the ball, then runs one frame before the ball is
// announced. With announce false the camera is left not knowing its ball. The pointers refer to
// objects made through hole, so they are good only while it lives.
struct AimHole {
  explicit AimHole(float rotateTowardsTime, bool announce = true, glm::vec3 start = START) {
    hole.cup({0, 0, 10});
    camera = &hole.aimCamera(rotateTowardsTime, start);
    // Without gravity the ball stays at BALL, which CAMERA_POINT and TARGET_POINT are worked out
    // from.
    ball = &hole.ball(BALL, {.gravity = false});
    hole.run(1);
    if (announce) hole.announceBall(*ball);
  }
  engine::Transform& view() { return camera->transform(); }

  HoleScene hole;
  AimCamera* camera = nullptr;
  BallScript* ball = nullptr;
};

float distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }

// The three starts give the three outcomes: 5 units away the time is distance over speed, half a
// unit away the minimum holds, and START, about 12.7 units away, is capped at the 1 s passed in.
TEST(AimCamera, AFlyInFromNearbyIsShorterButNeverUnderItsMinimum) {
  const struct {
    glm::vec3 start;
    float seconds;
  } cases[] = {
      {CAMERA_POINT + glm::vec3(0, 0, -5), 5.0f / AimCamera::FLY_IN_SPEED},
      {CAMERA_POINT + glm::vec3(0.5f, 0, 0), AimCamera::MIN_FLY_IN},
      {START, 1.0f},
  };
  for (const auto& c : cases) {
    AimHole aim(1.0f, true, c.start);
    BaseGameManager::startGame();
    EXPECT_NEAR(aim.camera->flyInTime(), c.seconds, 1e-4f);
    int frames = 0;
    // isNotAiming() reads against its name here: it is false during the fly-in and turns true when
    // aiming opens. The 200 frames make 2 s, twice the longest case, so a fly-in that never ends
    // fails the test instead of hanging it.
    while (!aim.ball->isNotAiming() && frames < 200) {
      aim.hole.runtime.frame(0.01f);
      ++frames;
    }
    EXPECT_NEAR(static_cast<float>(frames) * 0.01f, c.seconds, 0.0101f) << "aiming once the fly-in is over";
  }
}

TEST(AimCamera, FliesInOverRotateTowardsTimeAndAttachesOnTheFrameAfter) {
  AimHole aim(1.0f);
  BaseGameManager::startGame();
  // Each frame places the view from the time before that frame and then advances it, so the first
  // frame still draws START and the fourth draws 0.75 while time() reads 1.0. Only a fifth frame
  // reaches CAMERA_POINT.
  const float fractions[] = {0.0f, 0.25f, 0.5f, 0.75f};
  for (int frame = 0; frame < 4; ++frame) {
    SCOPED_TRACE("fly-in frame " + std::to_string(frame + 1));
    EXPECT_FALSE(aim.ball->isNotAiming()) << "no aiming during the fly-in";
    aim.hole.runtime.frame(0.25f);
    EXPECT_LT(distance(aim.view().position(), glm::mix(START, CAMERA_POINT, fractions[frame])), 1e-4f);
    EXPECT_FLOAT_EQ(aim.camera->time(), 0.25f * static_cast<float>(frame + 1));
  }
  EXPECT_TRUE(aim.ball->isNotAiming()) << "the fly-in has ended";
  aim.hole.runtime.frame(0.25f);
  EXPECT_LT(distance(aim.view().position(), CAMERA_POINT), 1e-4f);
  const glm::vec3 forward = aim.view().rotation() * glm::vec3(0, 0, 1);
  EXPECT_LT(distance(forward, glm::normalize(TARGET_POINT - CAMERA_POINT)), 1e-4f);
}

TEST(AimCamera, TheFirstFlyInFrameKeepsTheStartRotation) {
  AimHole aim(1.0f);
  const glm::quat start = aim.view().rotation();
  BaseGameManager::startGame();
  aim.hole.runtime.frame(0.25f);
  EXPECT_LT(glm::length(glm::vec4(aim.view().rotation().x - start.x, aim.view().rotation().y - start.y,
                                  aim.view().rotation().z - start.z, aim.view().rotation().w - start.w)),
            1e-5f);
}

TEST(AimCamera, WithNoFlyInTimeTheViewAttachesOnTheFirstFrame) {
  AimHole aim(0.0f);
  BaseGameManager::startGame();
  aim.hole.runtime.frame(0.25f);
  EXPECT_LT(distance(aim.view().position(), CAMERA_POINT), 1e-4f);
}

TEST(AimCamera, BeforeTheBallIsKnownTheCameraWaits) {
  AimHole aim(1.0f, false);
  BaseGameManager::startGame();
  // Four frames of 0.25 s would be a whole fly-in if the wait counted.
  aim.hole.run(4, 0.25f);
  EXPECT_LT(distance(aim.view().position(), START), 1e-6f);
  EXPECT_EQ(aim.camera->time(), 0.0f) << "the fly-in does not advance";
  aim.hole.announceBall(*aim.ball);
  aim.hole.runtime.frame(0.25f);
  EXPECT_EQ(aim.camera->time(), 0.25f);
}

TEST(AimCamera, LeavingAimStopsTheViewAndAimingAgainRestartsTheFlyInTowardsTheCup) {
  AimHole aim(0.0f);
  aim.camera->rotateTowardsTime = 0.5f;
  BaseGameManager::startGame();
  // Two frames use up the 0.5 s fly-in and the third attaches the view.
  aim.hole.run(3, 0.25f);
  ASSERT_LT(distance(aim.view().position(), CAMERA_POINT), 1e-4f);

  BallManager::enterState("ACTION");
  EXPECT_FALSE(aim.camera->m_on);
  // A camera still following would move 3 along z with the ball.
  bodyOf(*aim.ball).setPosition(BALL + glm::vec3(0, 0, 3));
  aim.hole.runtime.frame(0.25f);
  EXPECT_LT(distance(aim.view().position(), CAMERA_POINT), 1e-4f) << "no longer follows the ball";

  engine::Transform& aimObject = aim.ball->aimObject()->transform();
  // Turns the aim from +z to +x. No frame runs before the checks below, so entering AIM itself has
  // to turn it back and reset the time. The moved ball still has x = 0, so the cup remains along
  // +z.
  aimObject.setRotation(engine::quatFromEuler({0, 90, 0}));
  BallManager::enterState("AIM");
  EXPECT_TRUE(aim.camera->m_on);
  EXPECT_EQ(aim.camera->time(), 0.0f);
  const glm::vec3 aimForward = aimObject.rotation() * glm::vec3(0, 0, 1);
  EXPECT_LT(distance(aimForward, glm::vec3(0, 0, 1)), 1e-4f) << "the aim turned back to the cup";
}

}  // namespace
}  // namespace game::test
