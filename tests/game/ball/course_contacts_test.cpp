// The ball on the course, with real collisions and trigger volumes: deflectors versus walls,
// overlapping hill areas, water and the respawn, the stroke limit reached in a fall, the cup.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/components/audio_components.h"
#include "engine/log/log.h"
#include "game/ball/course_triggers.h"
#include "game/core/saved_data.h"
#include "tests/game/support/hole_scene.h"

namespace game::test {
namespace {

// Lets a real ball run into boxes and trigger volumes and checks what its controller makes of the
// contact. The helpers lay out the pieces, announce the ball where a match is needed, and fire it
// with a force of speed / STEP, which for a ball of mass 1 gives that speed after one physics
// step. The tests then run frame by frame, noting a fall or a contact as it happens because the
// mode may have moved on by the end. Mode, position, score, log lines and recorded hole states
// show the outcome.
constexpr float STEP = engine::Time::FIXED_DELTA_TIME;

// What the ball's body carries when the first collision begins; placed before the controller
// it sees the engine's rebound, placed after it sees what the controller made of it.
class ContactProbe : public engine::Component {
 public:
  // Latches on the first contact, so later touches cannot overwrite what was recorded.
  bool seen = false;
  glm::vec3 velocity{0.0f};
  glm::vec3 spin{0.0f};
  glm::vec3 normal{0.0f};
  glm::vec3 fireDir{0.0f};

  // Runs in the order the components were added to the ball, which is what lets one probe see the
  // body before the controller acts and the other after it.
  void onCollisionEnter(const engine::Collision& collision) override {
    if (seen) return;
    seen = true;
    auto* body = getComponent<engine::Rigidbody>();
    velocity = body->velocity();
    spin = body->angularVelocity();
    // With no contact points the normal stays zero, and the test's check of the normal then fails
    // instead of comparing nonsense.
    if (!collision.contacts.empty()) normal = collision.contacts[0].normal;
    if (auto* ball = getComponent<BallScript>()) fireDir = ball->fireDirection();
  }
};

// Two types with nothing of their own, so that getComponent() can tell the two probes on one ball
// apart.
class Before : public ContactProbe {};
class After : public ContactProbe {};

// A layer name and the reaction the controller should show to it. The layer is the one thing that
// differs between the cases.
struct ContactCase {
  const char* layer;
  enum { DEFLECT, WALL, NONE } reaction;
};

class Contacts : public ::testing::TestWithParam<ContactCase> {};

// The ball carries Before, its controller and After in that order. Comparing the two records
// separates what the physics engine did from what the controller changed in the same collision.
TEST_P(Contacts, DeflectorsMirrorTheKeptDirectionWallsKeepTheReboundOthersDoNothing) {
  const ContactCase c = GetParam();
  TempContent content;
  // Written before the scene is built on this folder, so the effect the ball names can be found
  // when it hits.
  content.write("resources/Effects/Hit.json", R"({ "name": "Hit" })");
  HoleScene hole(content.dir());
  hole.cup({0, 1, 20});
  // A piece turned 45 degrees across the ball's path: its face looks along (-1, 0, -1).
  hole.box("Piece", {0, 1, 2}, {4, 2, 0.2f}, c.layer,
           glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0)));
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false,
                                           .configure = [](BallScript& b) {
                                             b.onWallHitGO = engine::TemplateRef{"Effects/Hit"};
                                           },
                                           .beforeScript = [](engine::GameObject& o) { o.addComponent<Before>(); },
                                           .afterScript = [](engine::GameObject& o) { o.addComponent<After>(); }});
  hole.run(1);
  // Some spin is given by hand, so that clearing it, scaling it and leaving it alone lead to three
  // different results.
  bodyOf(ball).setAngularVelocity({3, 0, 1});
  ball.fireBall(3.0f / STEP);  // 3 units/s along +z (mass 1)
  // Sixty steps are 1.2 s, or 3.6 units at this speed, well beyond the piece 2 units away. The
  // loop ends at the first contact.
  for (int i = 0; i < 60 && !ball.getComponent<After>()->seen; ++i) hole.runtime.frame(STEP);
  const Before& before = *ball.getComponent<Before>();
  const After& after = *ball.getComponent<After>();
  ASSERT_TRUE(after.seen) << "the ball reached the piece";
  // The face is turned by 45 degrees, so the normal should be near (-0.707, 0, -0.707). The
  // expected directions below hold only for that face and not for an edge of the box.
  ASSERT_GT(before.normal.x, -0.75f);
  ASSERT_LT(before.normal.x, -0.65f) << "the contact normal is the piece's face";
  // This is the speed after the engine's rebound, already reduced by the bounce. A deflector keeps
  // that speed and changes the direction alone.
  const float speed = glm::length(before.velocity);
  ASSERT_GT(speed, 0.5f);

  switch (c.reaction) {
    case ContactCase::DEFLECT: {
      // The kept direction (0, 0, 1) mirrored at the face is (-1, 0, 0), whatever the engine did.
      const glm::vec3 mirrored = before.fireDir - 2.0f * glm::dot(before.fireDir, before.normal) * before.normal;
      // With d = (0, 0, 1) and n = (-0.707, 0, -0.707), d·n is -0.707, so d - 2(d·n)n = (0, 0, 1)
      // + (-1, 0, -1) = (-1, 0, 0).
      EXPECT_NEAR(mirrored.x, -1.0f, 0.05f);
      EXPECT_NEAR(glm::length(after.velocity - mirrored * speed), 0.0f, 1e-4f);
      EXPECT_NEAR(glm::length(after.velocity), speed, 1e-4f) << "unchanged speed";
      // Makes sure the two directions really differ. Otherwise a controller that did nothing could
      // pass the checks above.
      EXPECT_GT(glm::length(after.velocity - before.velocity), 0.1f * speed)
          << "not the engine's rebound (" << before.velocity.x << ", " << before.velocity.z << ")";
      EXPECT_EQ(after.spin, glm::vec3(0.0f));
      // The kept direction has to follow the deflection, since a second deflector would mirror
      // that one.
      EXPECT_NEAR(glm::length(ball.fireDirection() - mirrored), 0.0f, 1e-5f);
      break;
    }
    case ContactCase::WALL:
      EXPECT_EQ(after.velocity, before.velocity) << "the engine's rebound is kept";
      // A wall takes 35 percent of the spin and leaves the velocity to the engine.
      EXPECT_NEAR(glm::length(after.spin - before.spin * 0.65f), 0.0f, 1e-5f);
      // The kept direction becomes that of the rebound, so a deflector met after a wall mirrors
      // the ball's actual path.
      EXPECT_NEAR(glm::length(after.fireDir - glm::normalize(before.velocity)), 0.0f, 1e-5f);
      break;
    case ContactCase::NONE:
      EXPECT_EQ(after.velocity, before.velocity);
      EXPECT_EQ(after.spin, before.spin);
      EXPECT_EQ(after.fireDir, glm::vec3(0, 0, 1)) << "the kept direction is the stroke's";
      break;
  }
  const bool effect = c.reaction != ContactCase::NONE;
  EXPECT_EQ(hole.scene().find("Hit(Clone)") != nullptr, effect);
  if (effect) {
    // 2.1 s is just past the copy's life of 2 s, so the check does not hang on the exact step in
    // which it goes.
    hole.run(static_cast<int>(2.1f / STEP));
    EXPECT_EQ(hole.scene().find("Hit(Clone)"), nullptr) << "the effect copy goes after 2 s";
  }
}

// The layer doubles as the test's name, so a new row needs a layer not used yet, made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Layers, Contacts,
                         ::testing::Values(ContactCase{"triangle", ContactCase::DEFLECT},
                                           ContactCase{"Wall", ContactCase::WALL},
                                           ContactCase{"PaperMache", ContactCase::WALL},
                                           ContactCase{"Default", ContactCase::NONE}),
                         [](const ::testing::TestParamInfo<ContactCase>& row) { return std::string(row.param.layer); });

// Hill A covers x from 1 to 3 and Hill B from 2 to 5, so a ball moving along x enters A, then B,
// leaves A while still in B, and leaves B last.
TEST(HillAreas, LeavingOneOfTwoOverlappingHillsRestoresTheBallsOwnMaterial) {
  HoleScene hole;
  engine::PhysicMaterial first{};
  first.bounciness = 0.7f;
  engine::PhysicMaterial second{};
  second.bounciness = 0.9f;
  hole.triggerWith<HillTrigger>("Hill A", {2, 1, 0}, {2, 2, 2}, [&](HillTrigger& h) { h.hillPhysXMat = first; });
  hole.triggerWith<HillTrigger>("Hill B", {3.5f, 1, 0}, {3, 2, 2}, [&](HillTrigger& h) { h.hillPhysXMat = second; });
  hole.cup({20, 1, 0});
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
  hole.run(1);
  bodyOf(ball).setVelocity({2, 0, 0});
  const engine::Collider& collider = *ball.getComponent<engine::Collider>();

  struct Sample {
    float fromX, toX;
    float bounciness;
    bool onHill;
  };
  // The ranges stay clear of the hill edges, where the ball's own size and the step of the trigger
  // events decide which state holds. The third row shows that leaving any hill ends the hill
  // state, without counting those still entered.
  const Sample samples[] = {
      {1.3f, 1.7f, 0.7f, true},    // in A only
      {2.3f, 2.7f, 0.9f, true},    // in both; B entered last
      {3.4f, 4.6f, 0.35f, false},  // left A, still inside B: the ball's own material
      {5.5f, 6.5f, 0.35f, false},  // outside both
  };
  // Counts the frames that fell in each range. If the ball never got that far, no expectation
  // would run and the test would pass without having checked anything.
  int checked[4] = {0, 0, 0, 0};
  for (int frame = 0; frame < 200 && bodyOf(ball).position().x < 7.0f; ++frame) {
    hole.runtime.frame(STEP);
    const float x = bodyOf(ball).position().x;
    for (int i = 0; i < 4; ++i) {
      // Positions between the ranges are skipped, as either state may be right there.
      if (x < samples[i].fromX || x > samples[i].toX) continue;
      SCOPED_TRACE("at x = " + std::to_string(x));
      EXPECT_FLOAT_EQ(collider.sharedMaterial().bounciness, samples[i].bounciness);
      EXPECT_EQ(ball.isOnHill(), samples[i].onHill);
      ++checked[i];
    }
  }
  for (int count : checked) EXPECT_GT(count, 0);
}

// A ball at rest on the ground facing +z with water ahead of it.
struct WaterHole {
  // With `ballAfterWater` the water has had its first frame before the ball exists; with
  // `otherBallFirst` another player's ball (tagged "Player", its controller off, as an online
  // copy) is in the scene before the one this client plays.
  explicit WaterHole(int maxStrokes = 1000, bool ballAfterWater = false, bool otherBallFirst = false) {
    hole.ground();
    // The water covers z from 2.5 to 3.5 across the ball's path, well before the cup at 20.
    water = &hole.triggerWith<WaterTrigger>("Water", {0, 0.5f, 3}, {4, 1, 1});
    hole.cup({0, 0, 20});
    game = &hole.game([&](GameScript& g) { g.maxNomStrokes = maxStrokes; });
    if (otherBallFirst) {
      BallScript& other = hole.ball({-5, 0.1f, 0});
      // Switched off but still tagged, so a search by tag alone can come upon this ball before the
      // one being played.
      other.setEnabled(false);
    }
    // Gives the water a frame in which there is no ball of this client to find.
    if (ballAfterWater) hole.run(1);
    ball = &hole.ball({0, 0.1f, 0}, {.configure = [](BallScript& b) { b.fallTime = 0.5f; }});
    // Ten frames let the ball settle on the ground, so the position noted before the stroke is a
    // resting one.
    hole.run(10);
    hole.announceBall(*ball);
    BaseGameManager::startGame();
  }
  // Fires along +z at 4 units/s and runs until the ball leaves FALL or `seconds` pass.
  int strokeIntoWater(float seconds = 4.0f) {
    // Noted before the stroke, as this is the place a fall should bring the ball back to. sawFall
    // is not cleared here, so a WaterHole is good for one stroke.
    restPosition = ball->getPos();
    ball->m_currentPower = 0.5f;
    ball->fireBall(4.0f / STEP);
    int frames = 0;
    for (; frames < static_cast<int>(seconds / STEP); ++frames) {
      hole.runtime.frame(STEP);
      // The fall has to be remembered: before it the ball is in ACTION, which is also not FALL,
      // and the loop must not end there.
      sawFall = sawFall || ball->mode() == BallMode::FALL;
      if (sawFall && ball->mode() != BallMode::FALL) break;
    }
    return frames;
  }

  HoleScene hole;
  WaterTrigger* water = nullptr;
  GameScript* game = nullptr;
  BallScript* ball = nullptr;
  glm::vec3 restPosition{0.0f};
  bool sawFall = false;
};

// The stroke itself is counted, so one stroke after the fall means that the water added none.
TEST(Water, AFallPutsTheBallBackWhereTheStrokeWasPlayedAtRestWithoutCostingAStroke) {
  WaterHole hole;
  engine::LogCapture log;
  hole.strokeIntoWater();
  ASSERT_TRUE(hole.sawFall);
  EXPECT_EQ(log.count("EnterWater"), 1);
  EXPECT_EQ(hole.hole.recorder->holeStateCount("WATER_HAZARD"), 1);
  EXPECT_EQ(hole.ball->mode(), BallMode::AIM);
  EXPECT_NEAR(glm::length(hole.ball->getPos() - hole.restPosition), 0.0f, 1e-3f);
  EXPECT_EQ(glm::length(bodyOf(*hole.ball).velocity()), 0.0f);
  EXPECT_FLOAT_EQ(hole.ball->currentPower(), 0.0f);
  EXPECT_EQ(hole.game->getNomStrokes(), 1) << "the fall costs no stroke";
  EXPECT_FALSE(hole.ball->hasWon());
  EXPECT_EQ(hole.game->m_state, State::PLAY);
}

TEST(Water, TheBallGoesBackWhereItsLastStrokeWasPlayedNotToTheTeeAndAimsAtTheCup) {
  WaterHole hole;
  // The last stroke is played from off the tee, to one side.
  const glm::vec3 played{1.5f, 0.1f, 1.0f};
  // Moved by hand instead of by a stroke, so the place it is played from differs from the tee
  // while no stroke has been used.
  bodyOf(*hole.ball).setPosition(played);
  hole.hole.runtime.frame(STEP);
  // Turns the aim and the ball to the cup from the new place. The stroke then still crosses the
  // water, which is 4 units wide.
  hole.ball->lookAtHole();
  hole.hole.runtime.frame(STEP);
  hole.strokeIntoWater();
  ASSERT_TRUE(hole.sawFall);
  ASSERT_EQ(hole.ball->mode(), BallMode::AIM);
  EXPECT_NEAR(glm::distance(hole.ball->getPos(), played), 0.0f, 1e-3f) << "where it was played, not the tee";
  hole.hole.runtime.frame(STEP);
  const glm::vec3 cup{0, 0, 20};
  // Height is left out, since the aim turns on the level. From (1.5, 1) to the cup at (0, 20) this
  // is about (-0.079, 0, 0.997).
  const glm::vec3 toCup = glm::normalize(glm::vec3(cup.x - played.x, 0.0f, cup.z - played.z));
  const glm::vec3 aim = hole.ball->aimObject()->transform().rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 facing = hole.ball->transform().rotation() * glm::vec3(0, 0, 1);
  // 0.9999 allows less than one degree of error. An aim left straight along +z would score 0.997
  // and fail.
  EXPECT_GT(glm::dot(aim, toCup), 0.9999f) << "the aim is on the cup";
  EXPECT_GT(glm::dot(facing, toCup), 0.9999f) << "and so is the ball, which the next stroke follows";
}

TEST(OutOfBounds, PuttingBackABallThatCameToLieOnTheOutOfBoundsGroundIsNoSecondFall) {
  // The ball rolls into the water over out-of-bounds ground and lies on it while it falls;
  // the put-back lifts it off that ground.
  HoleScene hole;
  hole.box("Ground", {0, -0.1f, -3}, {4, 0.2f, 6}, "Ground");
  engine::GameObject& outside = hole.box("Outside", {0, -0.1f, 5}, {4, 0.2f, 10}, "Ground");
  // The tag makes leaving this surface a fall, and lifting the ball off it to put it back is also
  // a way of leaving it.
  outside.setTag("Respawn");
  hole.triggerWith<WaterTrigger>("Water", {0, 0.5f, 2}, {4, 1, 1});
  hole.cup({0, 0, 20});
  GameScript& game = hole.game();
  BallScript& ball = hole.ball({0, 0.1f, -1}, {.configure = [](BallScript& b) { b.fallTime = 0.5f; }});
  hole.run(10);
  hole.announceBall(ball);
  BaseGameManager::startGame();
  engine::LogCapture log;
  ball.m_currentPower = 0.5f;
  ball.fireBall(3.0f / STEP);
  bool fell = false;
  // Runs all 200 frames, 4 s, instead of stopping at the first fall, so that a second one set off
  // by the put-back would show in the counts.
  for (int i = 0; i < 200; ++i) {
    hole.runtime.frame(STEP);
    fell = fell || ball.mode() == BallMode::FALL;
  }
  ASSERT_TRUE(fell);
  EXPECT_EQ(log.count("EnterWater"), 1) << "one fall, one splash";
  EXPECT_EQ(hole.recorder->holeStateCount("WATER_HAZARD"), 1);
  EXPECT_EQ(ball.mode(), BallMode::AIM);
  EXPECT_NEAR(glm::distance(ball.getPos(), glm::vec3(0, 0.1f, -1)), 0.0f, 1e-2f);
  EXPECT_EQ(game.getNomStrokes(), 1);
}

TEST(Water, AWaterTriggerOlderThanTheBallStillCatchesIt) {
  // The match flow manager places the ball in its own first frame, which may come after the
  // water's: the water must not stay inert for the whole hole.
  WaterHole hole(1000, true);
  engine::LogCapture log;
  hole.strokeIntoWater();
  EXPECT_TRUE(hole.sawFall);
  EXPECT_EQ(log.count("EnterWater"), 1);
}

// Both orders are tried, because the water may look for its ball in its first frame or later, and
// the other ball is there to be found in either case.
TEST(Water, CatchesTheBallThisClientPlaysWhenAnotherPlayersBallWasFoundFirst) {
  for (const bool ballAfterWater : {false, true}) {
    SCOPED_TRACE(ballAfterWater ? "water older than the ball" : "water and ball together");
    WaterHole hole(1000, ballAfterWater, true);
    engine::LogCapture log;
    hole.strokeIntoWater();
    EXPECT_TRUE(hole.sawFall);
    EXPECT_EQ(log.count("EnterWater"), 1);
    EXPECT_NEAR(glm::length(hole.ball->getPos() - hole.restPosition), 0.0f, 1e-3f) << "back where it was played";
  }
}

// The limit is one stroke, so the fall after it must do two things: put the ball back, and close
// the hole instead of returning to AIM.
TEST(Water, AFallAtTheStrokeLimitPutsTheBallBackOnceAndEndsTheHoleAsGivenUp) {
  WaterHole hole(1);
  hole.strokeIntoWater();
  ASSERT_TRUE(hole.sawFall);
  EXPECT_TRUE(hole.ball->hasWon());
  EXPECT_EQ(hole.ball->mode(), BallMode::WIN);
  EXPECT_NEAR(glm::length(hole.ball->getPos() - hole.restPosition), 0.0f, 1e-3f);
  EXPECT_TRUE(hole.game->failedToGetInHole());
  EXPECT_EQ(hole.game->m_state, State::SHOWSCORE);
  EXPECT_EQ(hole.hole.recorder->finishHoles, 1);
  EXPECT_EQ(SavedData::totalScore(), 500) << "500 / the stroke limit of 1";
  // Compared with its own value 100 frames later, so the check is about repeats and not about how
  // many announcements one ending makes.
  const int showScores = hole.hole.recorder->holeStateCount("SHOWSCORE");
  hole.hole.run(100);
  EXPECT_EQ(hole.hole.recorder->holeStateCount("SHOWSCORE"), showScores) << "nothing repeats";
  EXPECT_EQ(hole.hole.recorder->finishHoles, 1);
  EXPECT_NEAR(glm::length(hole.ball->getPos() - hole.restPosition), 0.0f, 1e-3f);
}

// Calls fallout() directly, without any water, to reach the three states in which a fall must not
// begin.
TEST(Water, FallingOutIsIgnoredWhileFallingAfterTheWinAndWithoutAHoleController) {
  {
    WaterHole hole;
    engine::LogCapture log;
    hole.ball->fallout();
    ASSERT_EQ(hole.ball->mode(), BallMode::FALL);
    // The second call comes in the middle of the fall. One splash in the log shows that it did not
    // start again.
    hole.ball->fallout();
    EXPECT_EQ(log.count("EnterWater"), 1) << "already falling";
  }
  {
    WaterHole hole;
    hole.ball->victory();
    // Capturing starts after the win, so any splash counted here would come from the call below.
    engine::LogCapture log;
    hole.ball->fallout();
    EXPECT_EQ(hole.ball->mode(), BallMode::WIN);
    EXPECT_EQ(log.count("EnterWater"), 0);
  }
  {
    HoleScene hole;
    hole.cup({0, 0, 5});
    BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false});
    hole.run(1);
    // Set by hand, as there is no match here to bring the ball into AIM.
    ball.setMode(BallMode::AIM);
    ball.fallout();
    EXPECT_EQ(ball.mode(), BallMode::AIM) << "no hole controller";
  }
}

TEST(OutOfBounds, LeavingARespawnSurfaceMakesTheBallFallOut) {
  HoleScene hole;
  engine::GameObject& outside = hole.box("Outside", {0, -0.1f, 0}, {2, 0.2f, 2});
  outside.setTag("Respawn");
  hole.cup({0, 0, 20});
  GameScript& game = hole.game();
  BallScript& ball = hole.ball({0, 0.1f, 0});
  // The ball must first lie on the surface, because it is the end of that contact that makes it
  // fall out.
  hole.run(10);
  hole.announceBall(ball);
  BaseGameManager::startGame();
  engine::LogCapture log;
  // The edge is 1 unit away, so at 3 units per second the ball leaves after about a third of a
  // second, well within the 100 frames.
  ball.fireBall(3.0f / STEP);
  bool fell = false;
  for (int i = 0; i < 100 && !fell; ++i) {
    hole.runtime.frame(STEP);
    fell = ball.mode() == BallMode::FALL;
  }
  EXPECT_TRUE(fell) << "rolled off the edge";
  EXPECT_EQ(log.count("EnterWater"), 1);
  EXPECT_EQ(game.getNomStrokes(), 1);
}

// The tag and the controller's state are varied one at a time, which shows that the cup asks for
// both.
struct CupCase {
  const char* name;
  bool tagged;
  bool controllerEnabled;
  bool wins;
};

TEST(Cup, ABallWithAnEnabledControllerWinsTheHole) {
  const CupCase cases[] = {
      {"the player's ball", true, true, true},
      {"a ball whose controller is off (another player's copy)", true, false, false},
      {"an object not tagged Player", false, true, false},
  };
  for (const CupCase& c : cases) {
    SCOPED_TRACE(c.name);
    HoleScene hole;
    hole.ground();
    hole.triggerWith<VictoryTrigger>("Cup trigger", {0, 0.2f, 2}, {0.6f, 0.4f, 0.6f});
    hole.cup({0, 0, 2});
    GameScript& game = hole.game();
    BallScript& ball = hole.ball({0, 0.1f, 0});
    // Done before the first frame, so nothing in the scene ever runs with this ball tagged as the
    // player's.
    if (!c.tagged) ball.gameObject().setTag("Untagged");
    hole.run(10);
    hole.announceBall(ball);
    BaseGameManager::startGame();
    ball.fireBall(2.0f / STEP);
    // Switched off only after the stroke, so the ball still has its push and rolls to the cup like
    // the others.
    if (!c.controllerEnabled) ball.setEnabled(false);
    // Two seconds at 2 units per second: the trigger starts at z = 1.7, so all three balls have
    // time to get there.
    hole.run(100);
    EXPECT_EQ(ball.hasWon(), c.wins);
    EXPECT_EQ(hole.recorder->gameOvers, c.wins ? 1 : 0);
    EXPECT_EQ(hole.recorder->holeStateCount("SHOWSCORE"), c.wins ? 1 : 0);
    EXPECT_EQ(game.m_state, c.wins ? State::SHOWSCORE : State::PLAY);
    // A win on the first stroke is worth 500. The other two cases must leave the score untouched.
    EXPECT_EQ(SavedData::totalScore(), c.wins ? 500 : 0);
    if (c.wins) {
      EXPECT_EQ(ball.mode(), BallMode::WIN);
      EXPECT_TRUE(bodyOf(ball).isKinematic) << "the ball stops where it is";
      EXPECT_EQ(hole.recorder->finishHoles, 1);
    }
  }
}

}  // namespace
}  // namespace game::test

namespace game::test {
namespace {

// The loudest the mix gets while the ball meets a wall at `speed`, the stroke's own sound muted.
float wallHitLoudness(float speed) {
  HoleScene hole;
  engine::AudioSettings settings;
  settings.headless = true;
  auto& audio = hole.runtime.addSystem(std::make_unique<engine::AudioService>(settings, hole.runtime.resources().contentDir()));
  hole.cup({0, 1, 20});
  hole.box("Wall", {0, 1, 1}, {4, 2, 0.2f}, "Wall");
  BallScript& ball = hole.ball({0, 1, 0}, {.gravity = false,
                                           .configure = [](BallScript& b) {
                                             b.wallHitAC = "synth:wall_hit";
                                             // At the default limit a stroke of 0.6 units per
                                             // second could be ended as too slow before it reached
                                             // the wall.
                                             b.minVelocity = 0.01f;  // rolls on until it hits
                                           },
                                           .beforeScript = [](engine::GameObject& o) { o.addComponent<engine::AudioSource>(); }});
  hole.run(1);
  ball.fireBall(speed / STEP);
  float loudest = 0.0f;
  for (int i = 0; i < 150; ++i) {  // 3 s: the soft ball reaches the wall after 1.4
    // The peak is read after every frame and the highest kept, as the hit is short and its frame
    // depends on the speed.
    hole.runtime.frame(STEP);
    loudest = std::max(loudest, audio.audio().lastMixPeak());
  }
  return loudest;
}

// The box is tall enough to be met side on, while the ball also touches the floor all the way. A
// floor contact that made a sound would push the counts above those expected.
TEST(WallSound, EveryContactSideOnIsHeardWhateverItHitsButNotTheFloorOrATouch) {
  const struct {
    const char* name;
    const char* layer;
    float speed;
    int sounds;
  } cases[] = {
      {"a wall", "Wall", 2.0f, 1},
      {"a step of the lawn", "Ground", 2.0f, 1},
      {"a post of no layer of its own", "Default", 2.0f, 1},
      {"a touch too soft to hear", "Default", 0.3f, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HoleScene hole;
    hole.ground();
    hole.cup({0, 0, 20});
    hole.box("Side", {0, 0.3f, 0.45f}, {4, 0.6f, 0.2f}, c.layer);  // 0.25 ahead of the ball
    BallScript& ball = hole.ball({0, 0.1f, 0}, {.configure = [](BallScript& b) {
                                                  b.wallHitAC = "synth:wall_hit";
                                                  b.minVelocity = 0.01f;
                                                }});
    hole.run(10);
    // A power of 0.9 gives a roll time of 0.9 * 5 = 4.5 s, longer than the 3 s watched, so the
    // slow-down does not interfere with the slowest ball.
    ball.m_currentPower = 0.9f;
    ball.fireBall(c.speed / STEP);
    for (int i = 0; i < 150; ++i) hole.runtime.frame(STEP);
    EXPECT_EQ(ball.contactSoundsPlayed(), c.sounds) << "rolling on the floor made none";
  }
}

// The speeds are about four times apart, so the order should hold despite small differences in the
// mix. The softest is 0.6, above the 0.3 that makes no sound in the test before.
TEST(WallSound, FollowsHowHardTheBallHitsTheWall) {
  const float soft = wallHitLoudness(0.6f);
  const float medium = wallHitLoudness(2.5f);
  const float hard = wallHitLoudness(10.0f);
  EXPECT_GT(soft, 0.0f) << "a soft touch is still heard";
  EXPECT_LT(soft, 0.35f * hard);
  EXPECT_LT(soft, medium);
  EXPECT_LT(medium, hard);
}

}  // namespace
}  // namespace game::test
