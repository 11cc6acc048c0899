// The mode cameras in a small hole: a main camera carrying every view controller, a ball, and
// the hubs raised by hand the way the hole controller and the ball raise them. Covers which
// controller drives the view after each announcement, the motion of each, and keeping the
// camera out of walls.
#include "game/presentation/mode_cameras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "game/ball/ball_script.h"
#include "game/core/game_config.h"
#include "game/core/hubs.h"
#include "game/core/network_manager_hub.h"
#include "game/presentation/aim_camera.h"

namespace game {
namespace {

// For values that should agree up to float rounding; orbit points, which lie much farther out, get
// looser tolerances at their calls.
constexpr float NEAR = 1e-3f;

// Checks each axis on its own and without stopping the test, so one failure can report up to three
// differences under the same label.
void expectNear(glm::vec3 actual, glm::vec3 expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The point is on screen: within the vertical half field of view of the camera's axis, and
// not where the camera is.
::testing::AssertionResult inView(const engine::Camera& camera, glm::vec3 point) {
  const engine::Transform& view = camera.transform();
  const glm::vec3 toPoint = point - view.position();
  const float distance = glm::length(toPoint);
  // Also keeps the division below away from a zero length.
  if (distance < 0.05f) return ::testing::AssertionFailure() << "the camera is at the point";
  const float cosine = glm::dot(toPoint / distance, view.forward());
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN. NaN
  // compares false with the limit below, so without the clamp the check would pass by accident.
  const float degrees = glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f)));
  // fieldOfView spans the whole angle, so half of it lies on either side of the axis. A view 60°
  // high accepts points up to 30° off.
  if (degrees > camera.fieldOfView / 2.0f)
    return ::testing::AssertionFailure() << "the point is " << degrees << "° off the view axis";
  return ::testing::AssertionSuccess();
}

// Puts the view controllers on one camera object, so they compete for a single transform and a
// test can see which one moves it. The usual order is a frame, then announceBall, then a state
// raised on a hub, then more frames. Controllers act on the announced ball, so a test that leaves
// announceBall out is checking what happens without one.
class ModeCameraHole : public ::testing::Test {
 protected:
  ModeCameraHole() {
    // Tests that roll the ball only set a velocity on its body and leave it to this system to
    // carry the ball along.
    runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
    engine::GameObject& main = runtime.scene().createObject("Main Camera");
    main.setTag("MainCamera");
    main.transform().setPosition({0.0f, 5.0f, -10.0f});
    main.transform().lookAt({0.0f, 0.0f, 0.0f});
    camera = &main.addComponent<engine::Camera>();
    aim = &main.addComponent<AimCamera>();
    init = &main.addComponent<InitCamera>();
    birdsEye = &main.addComponent<BirdsEyeCamera>();
    roll = &main.addComponent<RollCamera>();
    water = &main.addComponent<WaterCamera>();
    ball = &makeBall({0.0f, 0.1f, 0.0f});
  }
  // The pause flag is static and outlives the fixture. A test that fails or ends while paused
  // would otherwise leave the next one with game time stopped.
  ~ModeCameraHole() override { GameConfig::setPaused(false); }

  // Builds the ball dormant and wakes it only after collider, body and script are attached, so
  // nothing runs on a half-built ball. The returned reference stays valid after the move because
  // attach takes over the pointer, not the script's address.
  BallScript& makeBall(glm::vec3 at) {
    engine::GameObject& object = runtime.scene().createDormant("Ball", nullptr);
    object.setTag("Player");
    object.setLayer(engine::layerIndex("Ball"));
    object.transform().setPosition(at);
    auto sphere = std::make_unique<engine::SphereCollider>();
    sphere->radius = 0.1f;
    object.attach(std::move(sphere), nullptr);
    auto body = std::make_unique<engine::Rigidbody>();
    // The fixture has no ground, so with gravity the ball would drop out from under every expected
    // position.
    body->useGravity = false;
    body->angularDrag = 0.0f;
    object.attach(std::move(body), nullptr);
    auto script = std::make_unique<BallScript>();
    BallScript& ballScript = *script;
    object.attach(std::move(script), nullptr);
    runtime.scene().bringToLife(object);
    return ballScript;
  }

  // A static box on the "Wall" layer.
  engine::GameObject& wall(glm::vec3 centre, glm::vec3 size) {
    // Layer, place and collider are set while the object is dormant, so the wall comes alive
    // complete.
    engine::GameObject& object = runtime.scene().createDormant("Wall", nullptr);
    object.setLayer(engine::layerIndex("Wall"));
    object.transform().setPosition(centre);
    auto box = std::make_unique<engine::BoxCollider>();
    box->size = size;
    object.attach(std::move(box), nullptr);
    runtime.scene().bringToLife(object);
    return object;
  }

  // Tests with an orbit pass a step that makes round angles: at 10° per second a step of 0.25 s
  // adds 2.5° and one of 0.1 s adds 1°.
  void run(int frames, float dt = 0.02f) {
    for (int i = 0; i < frames; ++i) runtime.frame(dt);
  }
  void announceBall() { NetworkManagerHub::onFindBall.raise(*ball); }
  glm::vec3 cameraPos() const { return camera->transform().position(); }

  // Owns the scene with its objects and components. The pointers below are borrowed from it and
  // must not be used after an object they point into is destroyed.
  engine::Runtime runtime;
  engine::Camera* camera = nullptr;
  AimCamera* aim = nullptr;
  InitCamera* init = nullptr;
  BirdsEyeCamera* birdsEye = nullptr;
  RollCamera* roll = nullptr;
  WaterCamera* water = nullptr;
  BallScript* ball = nullptr;
};

// [SECTION] Hand-over

TEST_F(ModeCameraHole, EachAnnouncementHandsTheViewToTheControllerOfThatPhase) {
  // Tells the loop which hub an event goes to: HOLE to the hole's states, MODE to the ball's
  // modes, START to the game start, which carries no name.
  enum Hub { HOLE, MODE, START };
  struct Row {
    // Raised in this order with no frame between them, so a row also checks that the last event
    // does not undo the one before.
    std::vector<std::pair<Hub, std::string>> events;
    // The complete set expected afterwards; an empty one means that no controller may be on.
    std::set<std::string> driving;
  };
  // The rows form one continuous run: each starts from what the row before left on, so moving or
  // removing a row changes what the later ones test. AIM with PLAY appears in both orders because
  // the two hubs may speak in either order.
  const std::vector<Row> hole = {
      {{{HOLE, "INIT"}}, {"init"}},
      {{{START, ""}}, {"aim"}},
      {{{MODE, "AIM"}, {HOLE, "PLAY"}}, {"aim"}},
      {{{MODE, "ACTION"}, {HOLE, "ROLL"}}, {"roll"}},
      {{{HOLE, "PLAY"}, {MODE, "AIM"}}, {"aim"}},
      {{{MODE, "BIRDS_EYE"}}, {"birdsEye"}},
      {{{MODE, "AIM"}}, {"aim"}},
      {{{MODE, "ACTION"}, {HOLE, "ROLL"}}, {"roll"}},
      {{{MODE, "FALL"}, {HOLE, "WATER_HAZARD"}}, {"water"}},
      {{{MODE, "AIM"}, {HOLE, "PLAY"}}, {"aim"}},
      {{{HOLE, "PAUSE"}}, {"aim"}},
      {{{MODE, "WIN"}, {HOLE, "SHOWSCORE"}}, {"init"}},
      {{{HOLE, "SUBMTSCORE"}}, {"init"}},
      {{{HOLE, "Roll"}}, {}},  // names are exact: no controller takes it, every hole one stops
      {{{MODE, "INIT"}, {HOLE, "INIT"}}, {"init"}},  // the ball's INIT is not the hole's
  };

  run(1);
  announceBall();
  for (std::size_t i = 0; i < hole.size(); ++i) {
    for (const auto& [hub, name] : hole[i].events) {
      if (hub == HOLE) GameManager::enterState(name);
      if (hub == MODE) BallManager::enterState(name);
      if (hub == START) BaseGameManager::startGame();
    }
    // 25 frames of 0.05 s make 1.25 s.
    run(25, 0.05f);  // past the aiming fly-in
    std::set<std::string> driving;
    if (aim->m_on) driving.insert("aim");
    if (init->on()) driving.insert("init");
    if (birdsEye->on()) driving.insert("birdsEye");
    if (roll->on()) driving.insert("roll");
    if (water->on()) driving.insert("water");
    // Comparing whole sets catches two controllers driving at once as well as the wrong one or
    // none.
    EXPECT_EQ(driving, hole[i].driving) << "after row " << i;
    // Holds for the row without a driver too: there the camera stays where the last controller
    // left it, with the ball still in view.
    EXPECT_TRUE(inView(*camera, ball->getPos())) << "after row " << i;
  }
}

TEST_F(ModeCameraHole, DisabledControllersLeaveTheHubsAndIgnoreAnnouncements) {
  // Only the differences are checked, since other listeners, such as the aiming camera, can share
  // these hubs.
  const std::size_t holeListeners = GameManager::onEnterState.size();
  const std::size_t modeListeners = BallManager::onEnterState.size();
  const std::size_t ballListeners = NetworkManagerHub::onFindBall.size();
  for (ModeCamera* controller : std::vector<ModeCamera*>{init, birdsEye, roll, water})
    controller->setEnabled(false);
  // Three of the four listen for hole states. The bird's-eye view listens for the ball's modes
  // instead, which accounts for the single listener lost on the next hub, while all four listen
  // for the ball.
  EXPECT_EQ(GameManager::onEnterState.size(), holeListeners - 3);
  EXPECT_EQ(BallManager::onEnterState.size(), modeListeners - 1);
  EXPECT_EQ(NetworkManagerHub::onFindBall.size(), ballListeners - 4);

  announceBall();
  GameManager::enterState("ROLL");
  BallManager::enterState("BIRDS_EYE");
  EXPECT_FALSE(roll->on());
  EXPECT_FALSE(birdsEye->on());
  // The announcement came while the controller was disabled, so it never learned of the ball.
  EXPECT_EQ(roll->ball(), nullptr);

  // Enabling subscribes again but replays nothing, so the state has to be announced once more.
  roll->setEnabled(true);
  GameManager::enterState("ROLL");
  EXPECT_TRUE(roll->on());
}

// [SECTION] Start orbit

TEST_F(ModeCameraHole, StartOrbitTurnsAtSpinSpeedAndResumesAtItsAngle) {
  // Off the origin, so an orbit around the world's centre instead of the ball would fail.
  ball->transform().setPosition({1.0f, 0.1f, 2.0f});
  run(1);
  announceBall();
  GameManager::enterState("INIT");
  run(36, 0.25f);  // 9 s at 10°/s
  // A frame places the camera at the current angle and only then advances it. After 36 frames the
  // angle reads 90°, but the last view shown was at 87.5°, which is why one more frame runs before
  // the position is checked.
  EXPECT_NEAR(init->angle(), 90.0f, NEAR);

  run(1, 0.25f);  // this frame shows the orbit at 90°: (30, 30, 30) turned to (30, 30, -30)
  const glm::vec3 centre = ball->getPos();
  expectNear(cameraPos(), centre + glm::vec3(30.0f, 30.0f, -30.0f), 1e-2f, "orbit point at 90°");
  expectNear(camera->transform().forward(), glm::normalize(centre - cameraPos()), 1e-3f, "looks at the ball");

  GameManager::enterState("PLAY");
  const glm::vec3 stoppedAt = cameraPos();
  run(8, 0.25f);
  // 90° plus the 2.5° of the frame that showed 90°. Had the orbit kept running, the eight frames
  // since would have brought it to 112.5°.
  EXPECT_NEAR(init->angle(), 92.5f, NEAR) << "off: the angle stands still";
  expectNear(cameraPos(), stoppedAt, NEAR, "off: the camera is left alone");

  GameManager::enterState("SHOWSCORE");
  run(1, 0.25f);
  EXPECT_NEAR(init->angle(), 95.0f, NEAR) << "resumes where it stopped";
  // The frame after resuming shows 92.5° and leaves the angle at 95°, so the position is worked
  // out from the smaller number.
  const glm::vec3 resumed = glm::angleAxis(glm::radians(92.5f), glm::vec3(0, 1, 0)) * init->cameraOffset;
  expectNear(cameraPos(), centre + resumed, 1e-2f, "resumed orbit point");
}

TEST_F(ModeCameraHole, StartOrbitWithoutABallKeepsTheCameraButTheAngleRuns) {
  // The fixture's ball is in the scene but is not announced here, and this orbit does not go
  // looking for one.
  const glm::vec3 placed = cameraPos();
  GameManager::enterState("INIT");
  run(10, 0.1f);
  EXPECT_NEAR(init->angle(), 10.0f, NEAR);
  expectNear(cameraPos(), placed, NEAR, "no ball known");

  BaseGameManager::startGame();
  EXPECT_FALSE(init->on()) << "the game start turns the orbit off";
}

// [SECTION] Chase

TEST_F(ModeCameraHole, ChaseSettlesBehindAndAboveTheRollingBallLookingAlongItsTravel) {
  run(1);
  announceBall();
  // Starts to the side of the ball and facing elsewhere, so both the place and the heading have to
  // be earned.
  camera->transform().setPosition({6.0f, 3.0f, 0.0f});
  camera->transform().lookAt({-4.0f, 0.0f, 3.0f});
  const float speed = 2.0f;
  ball->getComponent<engine::Rigidbody>()->setVelocity({0.0f, 0.0f, speed});
  GameManager::enterState("ROLL");
  run(250);  // 5 s: the heading closes on the travel while the camera glides after the ball

  const glm::vec3 at = ball->getPos();
  EXPECT_GT(at.z, 9.5f) << "the ball rolls on";
  // Gliding after the ball, the camera trails its place by the distance the ball covers in
  // 1 / GLIDE_RATE seconds.
  const glm::vec3 place = at + glm::vec3(0.0f, roll->yOffset, -roll->zOffset);
  // A glide closes its gap at GLIDE_RATE times the gap per second. The gap settles where that
  // equals the ball's speed, at speed / GLIDE_RATE, and it lies along z because the ball travels
  // that way.
  expectNear(cameraPos(), place - glm::vec3(0.0f, 0.0f, speed / RollCamera::GLIDE_RATE), 0.05f, "behind and above");
  const glm::vec3 forward = camera->transform().forward();
  EXPECT_NEAR(forward.x, 0.0f, 0.01f) << "along the travel";
  // Allows a downward pitch of up to about 37°, whose cosine is 0.8.
  EXPECT_GT(forward.z, 0.8f);
  EXPECT_LT(forward.y, 0.0f) << "looking down at the ball";
  EXPECT_TRUE(inView(*camera, at));
}

TEST_F(ModeCameraHole, ChaseOfABallAtRestUnderTheCameraDoesNothingThatFrame) {
  run(1);
  announceBall();
  const glm::quat turned = engine::quatFromEuler({60.0f, 20.0f, 0.0f});
  // Straight above a resting ball, neither the velocity nor the level direction from camera to
  // ball gives a heading, so there is nothing to turn towards.
  camera->transform().setPositionAndRotation(ball->getPos() + glm::vec3(0.0f, 4.0f, 0.0f), turned);
  GameManager::enterState("ROLL");
  run(3);
  expectNear(cameraPos(), ball->getPos() + glm::vec3(0.0f, 4.0f, 0.0f), NEAR, "position kept");
  // A quaternion and its negative are the same rotation, hence the absolute value.
  EXPECT_NEAR(std::abs(glm::dot(camera->transform().rotation(), turned)), 1.0f, 1e-5f) << "rotation kept";
}

TEST_F(ModeCameraHole, TheChaseViewTurnsNoFasterThanItsLimitAndNeverPastItsLook) {
  run(1);
  announceBall();
  // The identity rotation looks along +z. The ball comes back at 4 units per second and passes z =
  // -5, where the camera starts, after 1.25 s of the 2 s run, which calls for a large turn.
  camera->transform().setPositionAndRotation({0.0f, 2.0f, -5.0f}, glm::quat(1, 0, 0, 0));
  // A rebound: the ball now goes back towards the camera.
  ball->getComponent<engine::Rigidbody>()->setVelocity({0.0f, 0.0f, -4.0f});
  GameManager::enterState("ROLL");
  glm::vec3 before = camera->transform().forward();
  float fastest = 0.0f;
  for (int frame = 0; frame < 120; ++frame) {
    run(1, 1.0f / 60.0f);
    const glm::vec3 after = camera->transform().forward();
    const float degrees = glm::degrees(std::acos(std::clamp(glm::dot(before, after), -1.0f, 1.0f)));
    // Degrees turned in one frame of 1/60 s, scaled to degrees per second.
    fastest = std::max(fastest, degrees * 60.0f);
    before = after;
  }
  EXPECT_LE(fastest, CAMERA_MAX_TURN_DEGREES_PER_SECOND + 1.0f);
  // Without this a camera that never turned would meet the limit above.
  EXPECT_GT(fastest, 30.0f) << "it did turn after the ball";
  EXPECT_TRUE(inView(*camera, ball->getPos())) << "and has the ball in view again";

  // A long frame turns by the limit's share of it, not past the look.
  camera->transform().setPositionAndRotation(ball->getPos() + glm::vec3(0.0f, 2.0f, -5.0f), glm::quat(1, 0, 0, 0));
  GameManager::enterState("ROLL");
  const glm::vec3 from = camera->transform().forward();
  // Called directly instead of through a frame, so only the look changes and neither ball nor
  // camera moves. The ball lies 5 ahead and 2 below, about 22° under the starting view.
  roll->updateLookAt(2.0f);
  const glm::vec3 to = camera->transform().forward();
  EXPECT_LE(glm::degrees(std::acos(std::clamp(glm::dot(from, to), -1.0f, 1.0f))), 2.0f * CAMERA_MAX_TURN_DEGREES_PER_SECOND);
  EXPECT_TRUE(inView(*camera, ball->getPos()));
}

TEST_F(ModeCameraHole, APauseStopsTheChaseAndResumingBringsItBackUnlessAskedNotTo) {
  for (bool resumeAfterPause : {true, false}) {
    SCOPED_TRACE(resumeAfterPause ? "resumeAfterPause" : "stay off after a pause");
    roll->resumeAfterPause = resumeAfterPause;
    run(1);
    announceBall();
    GameManager::enterState("ROLL");
    run(2);
    // A pause arrives as two signals: the hole state switches the chase off, and the flag set next
    // stops game time. Clearing the flag is what brings the chase back, as no new hole state is
    // announced.
    GameManager::enterState("PAUSE");
    GameConfig::setPaused(true);
    run(5);
    EXPECT_FALSE(roll->on()) << "paused";
    GameConfig::setPaused(false);
    // The return is noticed during a frame, so one has to run after the flag clears.
    run(1);
    EXPECT_EQ(roll->on(), resumeAfterPause) << "game time runs again";
  }

  // A hole state announced during the pause settles the matter.
  roll->resumeAfterPause = true;
  GameManager::enterState("ROLL");
  GameManager::enterState("PAUSE");
  GameConfig::setPaused(true);
  // This replaces the chase that was waiting to come back, so clearing the flag must not revive it
  // even though resumeAfterPause is set.
  GameManager::enterState("PLAY");
  GameConfig::setPaused(false);
  run(2);
  EXPECT_FALSE(roll->on());
}

// [SECTION] Water orbit

TEST_F(ModeCameraHole, WaterOrbitCirclesThePointWhereTheBallMetTheWaterAtHeightZero) {
  run(1);
  announceBall();
  // Below the surface, to show that the point takes x and z from the ball but always 0 for the
  // height.
  ball->transform().setPosition({3.0f, -0.2f, 4.0f});
  run(1);
  GameManager::enterState("WATER_HAZARD");
  expectNear(water->waterPos(), {3.0f, 0.0f, 4.0f}, NEAR, "water point");
  run(18, 0.25f);  // 45°
  EXPECT_NEAR(water->angle(), 45.0f, NEAR);
  run(1, 0.25f);
  const glm::vec3 centre(3.0f, 0.0f, 4.0f);
  // The last frame showed 45° and then advanced the angle to 47.5°.
  const glm::vec3 expected = centre + glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)) * water->cameraOffset;
  expectNear(cameraPos(), expected, 1e-2f, "orbit point");
  EXPECT_TRUE(inView(*camera, centre));

  // The ball moves on (respawned); a new fall takes a new point, the angle runs on.
  GameManager::enterState("PLAY");
  ball->transform().setPosition({-2.0f, 0.1f, 1.0f});
  run(1);
  GameManager::enterState("WATER_HAZARD");
  expectNear(water->waterPos(), {-2.0f, 0.0f, 1.0f}, NEAR, "second water point");
  // 19 frames of 2.5° each; the frame run under PLAY adds nothing because the orbit was off.
  EXPECT_NEAR(water->angle(), 47.5f, NEAR) << "the angle runs on from where it stopped";
}

TEST_F(ModeCameraHole, WaterOrbitWithoutAnAnnouncedBallUsesTheFallingBallOrKeepsItsPoint) {
  run(1);  // no find-ball event reaches the water camera
  // Created after the fixture's ball, so a search that simply took the first ball would give the
  // wrong point below.
  BallScript& other = makeBall({5.0f, 0.1f, 5.0f});
  ball->transform().setPosition({-3.0f, 0.1f, 2.0f});
  other.m_ballMode = BallMode::FALL;
  run(1);

  // With the search off and no ball announced, the point keeps its starting value.
  water->findFallenBall = false;
  GameManager::enterState("WATER_HAZARD");
  expectNear(water->waterPos(), {0.0f, 0.0f, 0.0f}, NEAR, "keeps the world origin");
  EXPECT_TRUE(water->on());
  run(2);
  EXPECT_TRUE(inView(*camera, {0.0f, 0.0f, 0.0f})) << "still circles it";

  water->findFallenBall = true;
  // The orbit is already on here: announcing the state again still takes a new point.
  GameManager::enterState("WATER_HAZARD");
  expectNear(water->waterPos(), {5.0f, 0.0f, 5.0f}, NEAR, "the falling ball, not the first one");

  other.m_ballMode = BallMode::AIM;
  GameManager::enterState("WATER_HAZARD");
  expectNear(water->waterPos(), {-3.0f, 0.0f, 2.0f}, NEAR, "none falling: the first ball");
}

// [SECTION] Bird's-eye view

TEST_F(ModeCameraHole, BirdsEyeRisesByShrinkingStepsStopsShortAndRestartsOnReentry) {
  run(1);
  announceBall();
  const glm::vec3 start(8.0f, 2.0f, -6.0f);
  camera->transform().setPosition(start);
  BallManager::enterState("BIRDS_EYE");
  // The ball is at rest, so this goal stays fixed and the remaining distance can be compared as a
  // plain fraction.
  const glm::vec3 destination = ball->getPos() + birdsEye->cameraOffset;

  run(4, 0.25f);  // t = 0, 0.25, 0.5, 0.75
  EXPECT_NEAR(birdsEye->time(), 1.0f, NEAR);
  const float left = glm::length(destination - cameraPos()) / glm::length(destination - start);
  // Each frame closes the fraction t of the distance still left, then advances t. That leaves 1 ×
  // 0.75 × 0.5 × 0.25 = 0.09375 of the way, so the view stops short of its destination.
  EXPECT_NEAR(left, 0.09375f, 1e-4f);
  EXPECT_TRUE(inView(*camera, ball->getPos()));
  // Within about 8° of straight down.
  EXPECT_LT(camera->transform().forward().y, -0.99f) << "looking down";

  const glm::vec3 stopped = cameraPos();
  run(4, 0.25f);
  expectNear(cameraPos(), stopped, NEAR, "still once the time is up");

  BallManager::enterState("AIM");
  BallManager::enterState("BIRDS_EYE");
  EXPECT_FLOAT_EQ(birdsEye->time(), 0.0f);
  // Two frames are needed to see movement: the first has t = 0 and closes nothing, the second
  // closes a quarter of what is left.
  run(2, 0.25f);
  EXPECT_LT(glm::length(destination - cameraPos()), glm::length(destination - stopped)) << "rises again";
}

TEST(LookAtSteady, AViewStraightDownKeepsTheHeadingItHad) {
  engine::Runtime runtime;
  engine::GameObject& object = runtime.scene().createObject("Camera");
  // A yaw of 90° heads along +x, pitched 30° down. The target below lies directly underneath,
  // where the view direction is parallel to world up and the roll has to come from this old
  // heading.
  object.transform().setPositionAndRotation({2.0f, 10.0f, 0.0f}, engine::quatFromEuler({30.0f, 90.0f, 0.0f}));
  lookAtSteady(object.transform(), {2.0f, 0.0f, 0.0f});
  expectNear(object.transform().forward(), {0.0f, -1.0f, 0.0f}, 1e-4f, "down");
  expectNear(object.transform().up(), {1.0f, 0.0f, 0.0f}, 1e-3f, "top of the view: the old heading");

  object.transform().lookAt({3.0f, 0.0f, 0.0f});
  const glm::vec3 before = object.transform().position();
  lookAtSteady(object.transform(), before);  // nothing to look at: unchanged
  expectNear(object.transform().position(), before, NEAR, "position");
}

// [SECTION] Walls

TEST_F(ModeCameraHole, TheChaseNeverStandsBehindAWallItBacksInto) {
  // The wall fills z from -2.1 to -1.9, between the ball at 0 and the chase's place 5 behind it.
  wall({0.0f, 1.5f, -2.0f}, {10.0f, 3.0f, 0.2f});  // 3 high, across the way back
  for (bool avoidWalls : {true, false}) {
    SCOPED_TRACE(avoidWalls ? "avoiding walls" : "walls ignored");
    roll->avoidWalls = avoidWalls;
    // The ball rolled on in the previous pass; both passes must start from the same layout.
    ball->transform().setPosition({0.0f, 0.1f, 0.0f});
    camera->transform().setPositionAndRotation({0.0f, 2.0f, -1.5f}, glm::quat(1, 0, 0, 0));
    run(1);
    announceBall();
    // Slow enough that the ball covers only 0.1 in the ten frames, so the chase's place stays
    // beyond the wall.
    ball->getComponent<engine::Rigidbody>()->setVelocity({0.0f, 0.0f, 0.5f});
    GameManager::enterState("ROLL");
    run(10);
    if (avoidWalls) {
      EXPECT_TRUE(cameraPos().z > -2.0f + 0.1f || cameraPos().y > 3.0f) << "in front of the wall or over it";
      // Pulling the camera in front of the wall must not push it into the ball.
      EXPECT_GE(glm::distance(cameraPos(), ball->getPos()), CAMERA_MIN_DISTANCE - 1e-3f);
      EXPECT_FALSE(engine::Physics::raycast(ball->getPos(), cameraPos() - ball->getPos(),
                                            glm::length(cameraPos() - ball->getPos())))
          << "clear line to the ball";
      EXPECT_TRUE(inView(*camera, ball->getPos()));
    } else {
      // The control case: it shows that the wall really stands in the way of the unadjusted chase.
      EXPECT_LT(cameraPos().z, -4.0f) << "the plain chase stands 5 behind";
    }
    // Switches the chase off, so it does not drive the camera placed for the next pass before ROLL
    // is announced again.
    GameManager::enterState("PLAY");
  }
}

TEST_F(ModeCameraHole, TheStartOrbitRisesOverAWallBesideTheBall) {
  // The plain line from the ball at height 0.1 to this point crosses x = 1 at about 0.43, far
  // below the wall's top at 3.
  init->cameraOffset = {3.0f, 1.0f, 0.0f};
  wall({1.0f, 1.5f, 0.0f}, {0.2f, 3.0f, 10.0f});  // 3 high, 1 to the side of the ball
  run(1);
  announceBall();
  GameManager::enterState("INIT");
  run(1);
  const glm::vec3 offset = cameraPos() - ball->getPos();
  // The camera swings up around the ball rather than moving closer or farther.
  EXPECT_NEAR(glm::length(offset), glm::length(init->cameraOffset), 1e-3f) << "same distance";
  EXPECT_GT(offset.y, 2.0f) << "raised over the wall";
  EXPECT_FALSE(engine::Physics::raycast(ball->getPos(), offset, glm::length(offset)));
  EXPECT_TRUE(inView(*camera, ball->getPos()));

  run(90, 0.1f);  // 90° on, the wall is out of the way: the plain orbit again
  // Each 0.1 s frame adds 1° after placing the camera, so the view shown is 1° behind the angle.
  // It reads 91° here and the offset is turned by 90°, to (0, 1, -3), which runs alongside the
  // wall.
  const glm::vec3 plain = ball->getPos() + glm::angleAxis(glm::radians(init->angle() - 1.0f), glm::vec3(0, 1, 0)) *
                                                init->cameraOffset;
  expectNear(cameraPos(), plain, 1e-2f, "plain orbit");
}

TEST_F(ModeCameraHole, ClearViewpointTable) {
  wall({0.0f, 1.0f, 2.0f}, {4.0f, 2.0f, 0.2f});  // front face at z = 1.9, top at 2
  // Stands on the line from the target to the wall, for the case showing that a ball does not
  // block the view.
  BallScript& between = makeBall({0.0f, 0.5f, 1.0f});
  engine::GameObject& trigger = runtime.scene().createDormant("Trigger", nullptr);
  trigger.transform().setPosition({0.0f, 0.5f, -1.0f});
  auto volume = std::make_unique<engine::BoxCollider>();
  volume->size = {4.0f, 2.0f, 0.5f};
  // Lies across the line towards -z, where only this flag keeps it from counting as a wall.
  volume->isTrigger = true;
  trigger.attach(std::move(volume), nullptr);
  runtime.scene().bringToLife(trigger);
  run(1);

  const glm::vec3 target(0.0f, 0.5f, 0.0f);
  struct Case {
    const char* what;
    glm::vec3 desired;
    // Chooses the remedy for a blocked line: true lets the point swing up at the same distance,
    // false only pulls it in.
    bool mayRise;
    const engine::GameObject* ignore;
    glm::vec3 expected;
  };
  // Clearance kept from the wall's face: 1.9 - 0.15 puts a pulled-in camera at z = 1.75. A wish
  // for 1.85 is in front of the wall but only 0.05 from it, so it is pulled back to 1.75 as well.
  const float c = 0.15f;
  // The raised case keeps its distance of 4 and climbs to 40°. There the line meets the front face
  // at 0.5 + 1.9 × tan 40° ≈ 2.09, just over the top at 2; at 30° it would meet it at about 1.60
  // and still be blocked.
  const std::vector<Case> cases = {
      {"clear line", {3.0f, 0.5f, 0.0f}, false, nullptr, {3.0f, 0.5f, 0.0f}},
      {"a trigger never blocks", {0.0f, 0.5f, -3.0f}, false, nullptr, {0.0f, 0.5f, -3.0f}},
      {"a ball on the line", {0.0f, 0.5f, 1.5f}, false, nullptr, {0.0f, 0.5f, 1.5f}},
      {"behind the wall: pulled in", {0.0f, 0.5f, 4.0f}, false, nullptr, {0.0f, 0.5f, 1.9f - c}},
      {"within the clearance of it", {0.0f, 0.5f, 1.85f}, false, nullptr, {0.0f, 0.5f, 1.9f - c}},
      {"behind the wall: raised", {0.0f, 0.5f, 4.0f}, true, nullptr,
       target + 4.0f * glm::vec3(0.0f, std::sin(glm::radians(40.0f)), std::cos(glm::radians(40.0f)))},
      {"the ignored object", {0.0f, 0.5f, 4.0f}, false, runtime.scene().find("Wall"), {0.0f, 0.5f, 4.0f}},
  };
  (void)between;
  for (const Case& test : cases)
    expectNear(clearViewpoint(target, test.desired, c, test.ignore, test.mayRise), test.expected, 2e-3f, test.what);
}

// [SECTION] Registration

TEST(ModeCameraRegistry, SceneFilesNameTheFieldsOfEveryController) {
  // These strings are lookup keys and must match the registered spelling exactly, m_initalRotX
  // included; renaming a field in code without its key here or in the registry breaks the match.
  const std::vector<std::pair<const char*, std::vector<const char*>>> types = {
      {"InitCamera", {"spinSpeed", "cameraOffset", "m_on", "avoidWalls", "wallClearance"}},
      {"BirdsEyeCamera", {"m_on", "rotateTowardsTime", "cameraOffset", "avoidWalls", "wallClearance"}},
      {"RollCamera", {"m_on", "lookSlerp", "zOffset", "yOffset", "resumeAfterPause", "avoidWalls", "wallClearance"}},
      {"WaterCamera", {"spinSpeed", "cameraOffset", "m_on", "findFallenBall", "avoidWalls", "wallClearance"}},
      {"ShadowFollow", {"shadowHeight", "m_initalRotX"}},
  };
  for (const auto& [name, fields] : types) {
    const engine::ComponentType* type = engine::ComponentRegistry::instance().find(name);
    // Stops the test at an unknown type, because the next line dereferences it. Missing fields
    // only fail softly, so one run lists them all.
    ASSERT_NE(type, nullptr) << name;
    for (const char* field : fields) EXPECT_NE(type->findField(field), nullptr) << name << "." << field;
  }
}

}  // namespace
}  // namespace game
