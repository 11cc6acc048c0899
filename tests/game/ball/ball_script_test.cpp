// The ball controller: its mode machine, the power meter, the stroke, and the roll / slow-down
// / stop rules, in small scenes with real physics.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/log/log.h"
#include "engine/math/rotation.h"
#include "game/core/saved_data.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// Plays the ball controller in scenes holding little more than a cup and a ball, driven by direct
// calls or by input fed frame by frame. Tests that play through input share one order: cup, camera
// and game, then the ball, one frame, announceBall() and startGame(), after which the ball is in
// AIM. Results are read back from the ball, its body, the game's stroke count and the recorder,
// which collects mode and hole-state announcements. Several tests write m_currentPower directly so
// that the meter or the roll time starts from a known value.
constexpr float STEP = engine::Time::FIXED_DELTA_TIME;

// Feeds input into the frame after the input system has started it (which clears the edges
// and axes of the frame before).
class InputFeed : public engine::System {
 public:
  // Holds input for one coming frame. It is emptied once delivered, so a movement or a press is
  // not repeated in the frames after it.
  std::function<void(engine::Input&)> next;
  void beginFrame(engine::Runtime& runtime) override {
    if (!next) return;
    next(runtime.system<engine::InputSystem>()->input());
    next = nullptr;
  }
};

// A ball aiming at a cup straight ahead (+z), with the fly-in already over.
struct AimingBall {
  // The camera, game, ball and feed all exist before the first frame runs. The ball is announced
  // and the game started only after that frame, which leaves the ball in AIM for the tests.
  explicit AimingBall(const std::function<void(BallScript&)>& configure = {}, int invertedX = 0) {
    hole.cup({0, 0, 10});
    hole.aimCamera(0.0f);
    game = &hole.game();
    ball = &hole.ball({0, 1, 0}, {.gravity = false, .configure = configure});
    feed = &hole.runtime.addSystem(std::make_unique<InputFeed>());
    // Written for 0 as well as for 1, so a test does not depend on what the store held before.
    savedStore().setInt(keys::GOLF_X_AXIS, invertedX);
    hole.run(1);
    hole.announceBall(*ball);
    BaseGameManager::startGame();
  }
  // Runs exactly one frame with this input. A press and its release need two calls, so that the
  // controller meets them in separate frames.
  void frameWith(std::function<void(engine::Input&)> input) {
    feed->next = std::move(input);
    hole.runtime.frame(1.0f / 60.0f);
  }
  // The heading in degrees, where a turn to the left of straight ahead reads just under 360. Tests
  // comparing against 0 have to wrap it first.
  float aimYaw() const { return engine::eulerFromQuat(ball->aimObject()->transform().rotation()).y; }

  HoleScene hole;
  // These three point at objects that live in `hole`, so they must not be used after it is gone.
  GameScript* game = nullptr;
  BallScript* ball = nullptr;
  InputFeed* feed = nullptr;
};

// There is no GameScript in this scene: setMode() and victory() are called on the ball directly,
// and the recorder shows what was announced.
TEST(BallModes, SetModeAfterTheWinAnnouncesTheNameButTheModeStaysWin) {
  HoleScene hole;
  hole.cup({0, 0, 5});
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  ball.setMode(BallMode::AIM);
  EXPECT_EQ(ball.mode(), BallMode::AIM);
  ball.victory();
  ASSERT_EQ(ball.mode(), BallMode::WIN);
  ASSERT_TRUE(ball.hasWon());

  for (BallMode requested : {BallMode::AIM, BallMode::ACTION, BallMode::FALL, BallMode::ON_TEE,
                             BallMode::BIRDS_EYE}) {
    SCOPED_TRACE(ballModeName(requested));
    // Emptied for each request, so the comparison below demands exactly one announcement and not
    // merely the right last one.
    hole.recorder->ballModes.clear();
    // Released by hand first. Without this the kinematic check below would pass on what victory()
    // left behind, and would say nothing about setMode() itself.
    bodyOf(ball).setKinematic(false);
    ball.setMode(requested);
    EXPECT_EQ(hole.recorder->ballModes, std::vector<std::string>{ballModeName(requested)});
    EXPECT_EQ(ball.mode(), BallMode::WIN);
    EXPECT_TRUE(bodyOf(ball).isKinematic) << "a won ball is held by code, not physics";
  }
}

// Both cases start from a ball that is ready to aim, so the win or the pause is the one thing that
// can hold the input back.
TEST(BallModes, AWonOrPausedBallTakesNoInput) {
  for (const bool won : {false, true}) {
    SCOPED_TRACE(won ? "won" : "paused");
    HoleScene hole;
    hole.cup({0, 0, 5});
    hole.aimCamera(0.0f);
    GameScript& game = hole.game();
    BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
    hole.run(1);
    hole.announceBall(ball);
    BaseGameManager::startGame();
    ASSERT_EQ(ball.mode(), BallMode::AIM);
    if (won)
      ball.victory();
    else
      GameConfig::setPaused(true);
    // Press and release get three frames apiece, enough for a controller that still listened to
    // move the meter and fire.
    hole.input().pointerButtonDown(engine::PointerButton::Primary);
    hole.run(3, 1.0f / 60.0f);
    hole.input().pointerButtonUp(engine::PointerButton::Primary);
    hole.run(3, 1.0f / 60.0f);
    EXPECT_FALSE(ball.fireHeld());
    EXPECT_EQ(game.getNomStrokes(), 0) << "nothing was fired";
    // The test never sets the power, so 0.5 is the value a new ball starts with.
    EXPECT_FLOAT_EQ(ball.currentPower(), 0.5f) << "the meter did not move";
  }
}

TEST(BallModes, ASwingThePauseCameUnderIsDroppedNotFiredOnResume) {
  // Pressed in the aim, then the game paused (the pause button, or Escape) and the button let
  // go under the pause panel: resuming, by the panel or by Escape, putts nothing.
  HoleScene hole;
  hole.cup({0, 0, 5});
  hole.aimCamera(0.0f);
  GameScript& game = hole.game();
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  hole.announceBall(ball);
  BaseGameManager::startGame();
  ball.m_currentPower = 0.0f;
  hole.input().pointerButtonDown(engine::PointerButton::Primary);
  // Ten frames at 10 power units a second move the meter by 1.667, up over the top and back to
  // about 0.33. The later check for 0 therefore shows that the dropped swing also resets the
  // power.
  hole.run(10, 1.0f / 60.0f);
  ASSERT_TRUE(ball.fireHeld());
  GameConfig::setPaused(true);
  // The pause is in force for two frames before the button goes up, so the release falls wholly
  // inside it.
  hole.run(2, 1.0f / 60.0f);
  hole.input().pointerButtonUp(engine::PointerButton::Primary);
  hole.run(3, 1.0f / 60.0f);
  GameConfig::setPaused(false);
  hole.run(10, 1.0f / 60.0f);
  EXPECT_EQ(game.getNomStrokes(), 0) << "no stroke was lost";
  EXPECT_EQ(ball.mode(), BallMode::AIM);
  EXPECT_FALSE(ball.fireHeld());
  EXPECT_FLOAT_EQ(ball.currentPower(), 0.0f);
  // A press still held when the game resumes is the pause's, not a new swing.
  hole.input().pointerButtonDown(engine::PointerButton::Primary);
  // No frame runs between the press and the pause, so the controller first meets this press in a
  // paused frame. It must not count as a swing once play goes on with the button still down.
  GameConfig::setPaused(true);
  hole.run(2, 1.0f / 60.0f);
  GameConfig::setPaused(false);
  hole.run(5, 1.0f / 60.0f);
  EXPECT_FALSE(ball.fireHeld());
  hole.input().pointerButtonUp(engine::PointerButton::Primary);
  // Letting go of that press after the resume must not fire either, which is why the strokes are
  // counted again.
  hole.run(5, 1.0f / 60.0f);
  EXPECT_EQ(game.getNomStrokes(), 0);
}

// The meter moves 10 units a second between 0.001 and 1. A step that would pass an end is
// reflected there rather than cut off.
TEST(PowerMeter, TheMeterTurnsBackAtEitherEndWithTheRestOfTheStep) {
  HoleScene hole;
  hole.cup({0, 0, 5});
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  ball.m_currentPower = 0.95f;
  ball.changePower(0.01f);  // 0.1 over the top: back down by 0.05
  EXPECT_NEAR(ball.currentPower(), 0.95f, 1e-5f);
  // The power ends where it began, at 0.95, so the direction is what shows that the meter went up
  // and came back.
  EXPECT_EQ(ball.powerDirection(), -1.0f);
  ball.m_currentPower = 0.0f;  // as after a stop, still going down
  ball.changePower(1.0f / 60.0f);
  // From 0 going down, the step reaches -0.1667. Reflected at the minimum of 0.001, that is 2 *
  // 0.001 + 0.1667 = 0.1687.
  EXPECT_NEAR(ball.currentPower(), 0.002f + 10.0f / 60.0f, 1e-5f) << "turned up at the minimum";
  EXPECT_EQ(ball.powerDirection(), 1.0f);
}

// A meter that stopped at the top and dropped the rest of the step would give a different power at
// each frame rate. Here 0.137 s is handed over in 1, 3, 7 or 40 pieces and must end the same.
TEST(PowerMeter, OneHoldGivesOnePowerHoweverItIsCutIntoFrames) {
  for (const int pieces : {1, 3, 7, 40}) {
    SCOPED_TRACE(std::to_string(pieces) + " pieces");
    HoleScene hole;
    hole.cup({0, 0, 5});
    BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
    hole.run(1);
    ball.m_currentPower = 0.001f;
    for (int i = 0; i < pieces; ++i) ball.changePower(0.137f / static_cast<float>(pieces));
    // 0.137 s at 10 units a second is 1.37, so the meter would reach 1.371 and is reflected to
    // 0.629. In three pieces it passes 0.458 and 0.914 before the last one turns it.
    EXPECT_NEAR(ball.currentPower(), 2.0f - (0.001f + 1.37f), 1e-4f) << "over the top and back";
    EXPECT_EQ(ball.powerDirection(), -1.0f);
  }
}

TEST(PowerMeter, AHeldButtonSwingsTheMeterAcrossTheRangeInSixPassesAtSixtyFps) {
  HoleScene hole;
  hole.cup({0, 0, 5});
  hole.aimCamera(0.0f);  // the fly-in is over at once: aiming is possible
  hole.game();
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  hole.announceBall(ball);
  BaseGameManager::startGame();
  ASSERT_EQ(ball.mode(), BallMode::AIM);
  ball.m_currentPower = 0.001f;
  hole.input().pointerButtonDown(engine::PointerButton::Primary);

  const float dt = 1.0f / 60.0f;
  // A frame of 1/60 s moves the meter by a sixth, so five frames bring it from 0.001 to 0.834,
  // still short of the top.
  hole.run(5, dt);
  EXPECT_LT(ball.currentPower(), 1.0f);
  EXPECT_EQ(ball.powerDirection(), 1.0f);
  hole.run(1, dt);
  // The sixth frame would reach 1.001 and is turned back to 0.999, so the direction has already
  // changed although the power is nearly full.
  EXPECT_NEAR(ball.currentPower(), 1.0f, 0.002f) << "the top after six passes";
  EXPECT_EQ(ball.powerDirection(), -1.0f);
  hole.run(5, dt);
  EXPECT_GT(ball.currentPower(), 0.01f);
  hole.run(1, dt);
  // Six steps down from 0.999 would end at -0.001, which the minimum of 0.001 reflects to 0.003.
  // The tolerance leaves room for that small drift over one full swing.
  EXPECT_NEAR(ball.currentPower(), 0.001f, 0.003f) << "and back in six more";
  EXPECT_EQ(ball.powerDirection(), 1.0f);
  EXPECT_TRUE(ball.fireHeld());
  EXPECT_EQ(ball.mode(), BallMode::AIM) << "held, not fired";
  EXPECT_TRUE(bodyOf(ball).isKinematic) << "the ball holds still while aiming";
}

// With 400 as the ball's force and a mass of 2, a power of 0.501 should give about 0.501 * 400 *
// 0.02 / 2 = 2.0 units per second.
TEST(Stroke, ReleasingTheButtonFiresWithThePowerReached) {
  HoleScene hole;
  hole.cup({0, 0, 5});
  hole.aimCamera(0.0f);
  GameScript& game = hole.game();
  BallScript& ball = hole.ball({0, 1, 0}, {.mass = 2.0f, .gravity = false,
                                           .configure = [](BallScript& b) { b.ballForce = 400.0f; }});
  hole.run(1);
  hole.announceBall(ball);
  BaseGameManager::startGame();
  ball.m_currentPower = 0.001f;
  hole.input().pointerButtonDown(engine::PointerButton::Primary);
  hole.run(3, 1.0f / 60.0f);  // power 0.001 + 3 * 10/60
  // Read before the release on purpose: the frame that fires must use this power and not move the
  // meter once more.
  const float power = ball.currentPower();
  hole.input().pointerButtonUp(engine::PointerButton::Primary);
  hole.runtime.frame(STEP);  // the release pass fires; the step comes in the next frame
  ASSERT_EQ(ball.mode(), BallMode::ACTION);
  EXPECT_EQ(game.getNomStrokes(), 1);
  hole.runtime.frame(STEP);
  EXPECT_NEAR(glm::length(bodyOf(ball).velocity()), power * 400.0f * STEP / 2.0f, 0.02f);
}

// The pointer's 30 pixels count as 3 units, and the expected yaw follows at 10 degrees a unit.
// Turning the other way gives 360 - 30 = 330.
TEST(Aiming, ThePointerTurnsTheAimByRotateSpeedDegreesPerUnitUnlessAimingIsDisabled) {
  const struct {
    const char* name;
    int invertedX;
    bool aimDisabled;
    float expectedYaw;
  } cases[] = {
      {"30 px = 3 units = 30 degrees", 0, false, 30.0f},
      {"GolfXAxis 1 turns the other way", 1, false, 330.0f},
      {"aimDisabled: no turn", 0, true, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AimingBall aim([&](BallScript& b) { b.aimDisabled = c.aimDisabled; }, c.invertedX);
    ASSERT_EQ(aim.ball->mode(), BallMode::AIM);
    aim.frameWith([](engine::Input& input) { input.pointerMovedBy({30, 0}); });
    // Adding 0.5 before the wrap and taking it off afterwards lets a yaw of 359.9998 read as
    // -0.0002 instead of failing against 0. A yaw of 330 passes through unchanged.
    EXPECT_NEAR(std::fmod(aim.aimYaw() + 0.5f, 360.0f) - 0.5f, c.expectedYaw, 1e-3f);
    if (c.aimDisabled) {
      aim.frameWith([](engine::Input& input) { input.pointerButtonDown(engine::PointerButton::Primary); });
      aim.frameWith([](engine::Input& input) { input.pointerButtonUp(engine::PointerButton::Primary); });
      EXPECT_EQ(aim.ball->mode(), BallMode::AIM) << "the pointer does not fire either";
      EXPECT_EQ(aim.game->getNomStrokes(), 0);
    }
  }
}

TEST(Aiming, TabSwitchesToTheBirdsEyeViewWhereNothingIsAimedOrFiredAndBack) {
  AimingBall aim;
  aim.frameWith([](engine::Input& input) { input.keyDown(engine::Key::Tab); });
  EXPECT_EQ(aim.ball->mode(), BallMode::BIRDS_EYE);
  EXPECT_EQ(aim.hole.recorder->ballModes.back(), "BIRDS_EYE");
  // Taken before the click, so the later comparison shows that the press in this view left the
  // meter alone.
  const float power = aim.ball->currentPower();
  // Tab goes up in the same frame as the click, so that the Tab press near the end is a fresh one.
  aim.frameWith([](engine::Input& input) {
    input.keyUp(engine::Key::Tab);
    input.pointerMovedBy({30, 0});
    input.pointerButtonDown(engine::PointerButton::Primary);
  });
  aim.frameWith([](engine::Input& input) { input.pointerButtonUp(engine::PointerButton::Primary); });
  EXPECT_EQ(aim.ball->mode(), BallMode::BIRDS_EYE);
  EXPECT_FLOAT_EQ(aim.ball->currentPower(), power);
  EXPECT_NEAR(std::fmod(aim.aimYaw() + 0.5f, 360.0f) - 0.5f, 0.0f, 1e-3f);
  EXPECT_EQ(aim.game->getNomStrokes(), 0);
  aim.frameWith([](engine::Input& input) { input.keyDown(engine::Key::Tab); });
  EXPECT_EQ(aim.ball->mode(), BallMode::AIM);
}

// One stroke with what it should give. The force goes to fireBall() as it is, so here the power
// decides the roll time and not the speed.
struct StrokeCase {
  float power;
  float force;
  float mass;
  float expectedRollTime;  // clamp(power * maxRollTime, minRollTime, maxRollTime)
};

// The first row works out as 100 * 0.02 / 1 = 2 units per second. Its power of 0.1 asks for a roll
// of 0.1 * 5 = 0.5 s, which is raised to the minimum of 1.2 s.
TEST(Stroke, GivesForceTimesStepOverMassAndSetsUpTheRoll) {
  const StrokeCase cases[] = {
      {0.1f, 100.0f, 1.0f, 1.2f},  // below the shortest roll: minRollTime
      {0.5f, 200.0f, 2.0f, 2.5f},
      {1.0f, 50.0f, 0.5f, 5.0f},
      {3.0f, 80.0f, 1.0f, 5.0f},  // above the longest roll: maxRollTime
  };
  for (const StrokeCase& c : cases) {
    SCOPED_TRACE("power " + std::to_string(c.power));
    HoleScene hole;
    hole.cup({0, 0.5f, 10});  // straight ahead: the aim keeps the ball facing +z
    GameScript& game = hole.game();
    BallScript& ball = hole.ball({0, 0.5f, 0}, {.mass = c.mass, .drag = 0.0f, .angularDrag = 0.05f,
                                                .gravity = false});
    hole.run(1);
    hole.announceBall(ball);
    engine::Rigidbody& body = bodyOf(ball);
    body.setKinematic(true);  // as while aiming
    body.setDrag(1.5f);       // as after the last slow-down
    body.setAngularDrag(0.9f);
    const glm::vec3 firedAt = ball.getPos();
    // Capturing starts just before the stroke, so the count below covers this stroke alone.
    engine::LogCapture log;

    ball.m_currentPower = c.power;
    ball.fireBall(c.force);
    EXPECT_EQ(ball.mode(), BallMode::ACTION);
    EXPECT_FALSE(body.isKinematic);
    EXPECT_FLOAT_EQ(body.drag, 0.0f) << "damping restored";
    EXPECT_FLOAT_EQ(body.angularDrag, 0.05f);
    EXPECT_FLOAT_EQ(ball.currentMaxRollTime(), c.expectedRollTime);
    EXPECT_EQ(ball.defaultPosition(), firedAt) << "a fall brings the ball back here";
    EXPECT_NEAR(glm::length(ball.fireDirection() - glm::vec3(0, 0, 1)), 0.0f, 1e-5f);
    EXPECT_EQ(log.count("Adding Force"), 1);
    EXPECT_EQ(game.getNomStrokes(), 1);
    EXPECT_EQ(hole.recorder->holeStateCount("ROLL"), 1);
    EXPECT_EQ(hole.recorder->ballModes.back(), "ACTION");

    hole.runtime.frame(STEP);
    const glm::vec3 velocity = body.velocity();
    EXPECT_NEAR(velocity.z, c.force * STEP / c.mass, 1e-3f * c.force * STEP / c.mass);
    EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
    // A second frame with no new call: with drag at 0 the speed must stay as it was, which it
    // would not if the force were applied again.
    hole.runtime.frame(STEP);
    EXPECT_NEAR(body.velocity().z, velocity.z, 1e-4f) << "a force, not a lasting push";
  }
}

// The roll rules, with the ball's speed set before every frame (no gravity, no contacts):
// maxRollTime 1, minRollTime 0.5 and power 0.5 give a roll time of 0.5 s; frames of 0.12 s,
// six physics steps each (the roll runs on the physics steps).
struct RollCase {
  const char* name;
  bool onHill;
  // The spells need not adjoin: the slow time of separate frames is added together.
  std::vector<int> slowFrames;  // frames (from 1) in which the ball moves below minVelocity
  bool slowThroughout;
  int stopFrame;
};

// The limit is 2 * 1 s, and 16 frames make 1.92 s while 17 make 2.04 s, hence frame 17. Slow time
// counts only once the 0.5 s roll time is over, so a ball slow from the start has about 0.1 s by
// frame 5 and passes 0.15 s in frame 6.
TEST(Rolling, SlowsAfterTheRollTimeAndStopsBySlowTimeOrTwiceTheLongestRoll) {
  const RollCase cases[] = {
      {"never slow: stops after 2 x maxRollTime", false, {}, false, 17},
      {"two slow spells of 0.12 s add up past 0.15 s", false, {7, 10}, false, 10},
      {"slow from the start: not before the roll time", false, {}, true, 6},
      {"on a hill, slow: the stop test still runs", true, {}, true, 6},
      {"on a hill, never slow: still stops at the limit", true, {}, false, 17},
  };
  constexpr float DT = 0.12f;
  for (const RollCase& c : cases) {
    SCOPED_TRACE(c.name);
    HoleScene hole;
    hole.cup({0, 0.5f, 50});
    GameScript& game = hole.game();
    BallScript& ball = hole.ball({0, 0.5f, 0}, {.drag = 0.0f, .angularDrag = 0.05f, .gravity = false,
                                                .configure = [](BallScript& b) {
                                                  b.maxRollTime = 1.0f;
                                                  b.minRollTime = 0.5f;
                                                  b.slowDownDrag = 0.9f;
                                                  b.slowDownAngularDrag = 0.8f;
                                                }});
    hole.run(1);
    hole.announceBall(ball);
    const engine::PhysicMaterial hill{};
    if (c.onHill) ball.onHill(true, hill);
    ball.m_currentPower = 0.5f;
    // A stroke without force starts the roll timer and leaves the speed to the loop below.
    ball.fireBall(0.0f);
    ASSERT_FLOAT_EQ(ball.currentMaxRollTime(), 0.5f);
    engine::Rigidbody& body = bodyOf(ball);

    int stoppedAt = 0;
    // The bound of 30 lies well past the latest expected stop. A ball that never stopped would
    // leave stoppedAt at 0 and fail the comparison.
    for (int frame = 1; frame <= 30 && stoppedAt == 0; ++frame) {
      bool slow = c.slowThroughout;
      for (int f : c.slowFrames) slow = slow || f == frame;
      // Set again before each frame, because the slow-down drag would otherwise change the speed
      // that the case asks for.
      body.setVelocity({0, 0, slow ? 0.5f : 5.0f});
      hole.runtime.frame(DT);
      // Four frames make 0.48 s, just inside the roll time of 0.5 s, and the fifth makes 0.60 s,
      // just beyond it.
      if (frame == 4) {
        EXPECT_FALSE(ball.slowingDown()) << "within the roll time";
      }
      if (frame == 5) {
        EXPECT_TRUE(ball.slowingDown());
        // On a hill the slow-down begins as well but leaves the body's own damping alone, so the
        // slope and not the drag decides how the ball moves.
        EXPECT_FLOAT_EQ(body.drag, c.onHill ? 0.0f : 0.9f);
        EXPECT_FLOAT_EQ(body.angularDrag, c.onHill ? 0.05f : 0.8f);
      }
      if (ball.mode() != BallMode::ACTION) stoppedAt = frame;
    }
    EXPECT_EQ(stoppedAt, c.stopFrame);
    EXPECT_EQ(ball.mode(), BallMode::AIM);
    EXPECT_FLOAT_EQ(ball.currentPower(), 0.0f);
    EXPECT_FALSE(ball.slowingDown());
    EXPECT_EQ(glm::length(body.velocity()), 0.0f);
    EXPECT_EQ(hole.recorder->holeStateCount("PLAY"), 1) << "one stroke end";
    EXPECT_EQ(game.getNomStrokes(), 1);
  }
}

// The stroke has no force and the cup is 50 units off, so the ball is sure to stop outside it with
// its single stroke used.
TEST(Rolling, TheLastStrokeTheLimitAllowsEndsTheHoleWhenItStopsOutsideTheCup) {
  HoleScene hole;
  hole.cup({0, 0.5f, 50});
  GameScript& game = hole.game();
  game.maxNomStrokes = 1;
  BallScript& ball = hole.ball({0, 0.5f, 0}, {.drag = 0.0f, .angularDrag = 0.05f, .gravity = false,
                                              .configure = [](BallScript& b) { b.maxRollTime = 0.5f; }});
  hole.run(1);
  hole.announceBall(ball);
  game.startGame();
  ball.m_currentPower = 0.5f;
  ball.fireBall(0.0f);
  for (int frame = 0; frame < 20 && !ball.hasWon(); ++frame) hole.runtime.frame(0.125f);
  // hasWon() is true for a hole that was given up too. failedToGetInHole() is what tells the two
  // endings apart.
  EXPECT_TRUE(ball.hasWon()) << "the hole ended as given up";
  EXPECT_TRUE(game.failedToGetInHole());
  EXPECT_EQ(game.m_state, State::SHOWSCORE);
  EXPECT_EQ(hole.recorder->finishHoles, 1);
}

}  // namespace
}  // namespace game::test
