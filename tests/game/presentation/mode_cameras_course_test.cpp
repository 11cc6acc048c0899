// The mode cameras on the first hole of the course, with its real walls, pond, cup and
// ball: through the start orbit, a stroke into the pond, the water orbit, the view from
// above and the score orbit, the camera never stands inside or behind solid geometry as
// seen from what it looks at, and always has it on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/ball/ball_script.h"
#include "game/core/game_config.h"
#include "game/core/hubs.h"
#include "game/presentation/aim_camera.h"
#include "game/presentation/mode_cameras.h"

namespace game {
namespace {

constexpr int FIRST_HOLE_SCENE = 2;

class FirstHole : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::filesystem::path(PUTT_CONTENT_DIR) / "scenes" / "hole_01.json"))
      GTEST_SKIP() << "the first hole is not in the content";
    runtime = std::make_unique<engine::Runtime>(PUTT_CONTENT_DIR);
    runtime->addSystem(std::make_unique<engine::PhysicsSystem>());
    runtime->loadBuildList();
    runtime->loadSceneNow(FIRST_HOLE_SCENE);
    engine::GameObject* main = runtime->scene().findWithTag("MainCamera");
    ASSERT_NE(main, nullptr);
    camera = main->getComponent<engine::Camera>();
    ASSERT_NE(camera, nullptr);
    // Values for this course's scale (a ball of radius 0.1 on holes about 12 long), with a
    // low start orbit and a low chase: views that the course's walls get in the way of. The
    // hole controller announced INIT while the scene came to life, before these existed, so
    // the start orbit starts on, as a scene sets it.
    init = &main->addComponent<InitCamera>();
    init->cameraOffset = {2.0f, 0.4f, 2.0f};
    init->spinSpeed = 20.0f;
    init->m_on = true;
    birdsEye = &main->addComponent<BirdsEyeCamera>();
    birdsEye->cameraOffset = {0.0f, 8.0f, 0.0f};
    roll = &main->addComponent<RollCamera>();
    roll->zOffset = 2.0f;
    roll->yOffset = 0.3f;
    water = &main->addComponent<WaterCamera>();
    water->cameraOffset = {2.0f, 2.0f, 2.0f};
    runtime->frame(0.02f);  // the match flow places the ball and announces it
    ball = runtime->scene().findWithTag("Player")->getComponent<BallScript>();
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(init->ball(), ball);
  }
  void TearDown() override { GameConfig::setPaused(false); }

  ModeCamera* driving() const {
    for (ModeCamera* controller : {static_cast<ModeCamera*>(init), static_cast<ModeCamera*>(birdsEye),
                                   static_cast<ModeCamera*>(roll), static_cast<ModeCamera*>(water)})
      if (controller->on()) return controller;
    return nullptr;
  }
  glm::vec3 lookTarget(const ModeCamera& controller) const {
    return &controller == water ? water->waterPos() : ball->getPos();
  }

  // One frame, then: whichever mode camera drives the view has a clear line from what it
  // looks at to the camera, and that point on screen.
  void frameAndCheck(float dt, const std::string& phase) {
    runtime->frame(dt);
    ModeCamera* controller = driving();
    if (!controller) return;
    ++checkedFrames;
    const glm::vec3 target = lookTarget(*controller);
    const glm::vec3 eye = camera->transform().position();
    const glm::vec3 line = eye - target;
    const auto hit = engine::Physics::raycast(target, line, glm::length(line), CAMERA_OBSTACLE_LAYERS);
    EXPECT_FALSE(hit.has_value()) << phase << ": " << (hit && hit->gameObject ? hit->gameObject->name() : "")
                                  << " between the camera and its target at frame " << runtime->time().frameCount();
    const glm::vec3 toTarget = target - eye;
    ASSERT_GT(glm::length(toTarget), 0.05f) << phase;
    const float off = glm::degrees(std::acos(std::clamp(
        glm::dot(glm::normalize(toTarget), camera->transform().forward()), -1.0f, 1.0f)));
    EXPECT_LT(off, camera->fieldOfView / 2.0f) << phase << ": the target is off screen";
  }

  std::unique_ptr<engine::Runtime> runtime;
  engine::Camera* camera = nullptr;
  InitCamera* init = nullptr;
  BirdsEyeCamera* birdsEye = nullptr;
  RollCamera* roll = nullptr;
  WaterCamera* water = nullptr;
  BallScript* ball = nullptr;
  int checkedFrames = 0;
};

TEST_F(FirstHole, EveryPhaseKeepsTheCameraClearAndTheBallOnScreen) {
  // A whole start orbit around the tee, which stands by the back wall.
  for (int i = 0; i < 72; ++i) frameAndCheck(0.25f, "start orbit");
  EXPECT_GE(init->angle(), 360.0f);

  BaseGameManager::startGame();
  for (int i = 0; i < 60; ++i) frameAndCheck(0.05f, "aiming");
  ASSERT_EQ(ball->mode(), BallMode::AIM);

  // The view from above, and back.
  ball->setMode(BallMode::BIRDS_EYE);
  for (int i = 0; i < 30; ++i) frameAndCheck(0.05f, "bird's-eye");
  EXPECT_TRUE(birdsEye->on());
  ball->setMode(BallMode::AIM);
  for (int i = 0; i < 30; ++i) frameAndCheck(0.05f, "aiming again");

  // A firm stroke towards the pond on the left of the fairway.
  const glm::vec3 pond(-0.9f, 0.0f, 5.75f);
  glm::vec3 way = pond - ball->getPos();
  way.y = 0.0f;
  const glm::quat towards = engine::lookRotation(way);
  ball->transform().setRotation(towards);
  if (engine::GameObject* aimObject = ball->aimObject()) aimObject->transform().setRotation(towards);
  ball->m_currentPower = 0.8f;
  ball->fireBall(ball->m_currentPower * ball->ballForce);
  bool rolled = false;
  bool fell = false;
  for (int i = 0; i < 400 && !(fell && ball->mode() == BallMode::AIM); ++i) {
    frameAndCheck(0.02f, fell ? "water orbit" : "roll");
    rolled = rolled || roll->on();
    fell = fell || water->on();
  }
  EXPECT_TRUE(rolled);
  EXPECT_TRUE(fell) << "the stroke ends in the pond (ball at " << ball->getPos().x << ", " << ball->getPos().z << ")";

  // The score shown: the orbit once more, wherever the ball is.
  GameManager::enterState("SHOWSCORE");
  for (int i = 0; i < 40; ++i) frameAndCheck(0.25f, "score orbit");
  EXPECT_GT(checkedFrames, 72 + 30 + 40) << "the roll and the water orbit were checked too";
}

}  // namespace
}  // namespace game
