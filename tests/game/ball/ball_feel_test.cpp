// How the ball feels on the real course, with the shipped ball and holes: it slows to a crawl
// before it stops, rolls back down a slope it could not climb instead of freezing on it, gathers
// speed going down one, drops into the cup when it crosses it at a sensible speed, and is
// kicked away by a bumper post where a plain post of the same shape only stops it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/components/mesh_description.h"
#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_file.h"
#include "game/ball/ball_script.h"
#include "game/ball/course_triggers.h"
#include "game/core/game_config.h"

namespace game {
namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;
constexpr float FRAME = 1.0f / 60.0f;

// A hole of the course with its ball placed and rolling under its own controller.
class OnTheCourse {
 public:
  explicit OnTheCourse(int scene) : runtime(CONTENT) {
    runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
    runtime.loadBuildList();
    runtime.loadSceneNow(scene);
    runtime.frame(0.02f);  // the match flow places the ball
    ball = runtime.scene().findWithTag("Player")->getComponent<BallScript>();
    body = ball->getComponent<engine::Rigidbody>();
  }
  ~OnTheCourse() { GameConfig::setPaused(false); }

  // Sends the ball off from `at` at `velocity` as a stroke would (roll timer, damping, modes).
  void roll(glm::vec3 at, glm::vec3 velocity, float power = 0.3f) {
    body->setKinematic(false);
    body->setPosition(at);
    body->setVelocity(glm::vec3(0.0f));
    body->setAngularVelocity(glm::vec3(0.0f));
    ball->m_currentPower = power;
    ball->fireBall(0.0f);
    body->setVelocity(velocity);
  }
  bool rolling() const { return ball->mode() == BallMode::ACTION; }
  // The first slope of the hole (its mesh rises along local +z).
  const engine::MeshRenderer* firstSlope(float minHeight) {
    for (engine::MeshRenderer* renderer : runtime.scene().findObjectsOfType<engine::MeshRenderer>())
      if (renderer->mesh.kind == engine::MeshDescription::Kind::Ramp && renderer->mesh.size.y >= minHeight)
        return renderer;
    return nullptr;
  }

  engine::Runtime runtime;
  BallScript* ball = nullptr;
  engine::Rigidbody* body = nullptr;
};

TEST(BallFeel, ItSlowsToACrawlBeforeItStops) {
  OnTheCourse hole(2);
  hole.roll(hole.ball->getPos(), {0, 0, 2.0f});
  float lastSpeed = 0.0f;
  for (int frame = 0; frame < 900 && hole.rolling(); ++frame) {
    lastSpeed = glm::length(hole.body->velocity());
    hole.runtime.frame(FRAME);
  }
  ASSERT_FALSE(hole.rolling()) << "the ball came to rest";
  EXPECT_LT(lastSpeed, 0.15f) << "it stopped while still rolling along";
}

TEST(BallFeel, ItRollsBackDownASlopeItCouldNotClimbAndGathersSpeedGoingDown) {
  OnTheCourse hole(6);  // a ramp up to a raised green
  const engine::MeshRenderer* ramp = hole.firstSlope(0.3f);
  ASSERT_NE(ramp, nullptr);
  const engine::Transform& t = ramp->transform();
  const glm::vec3 size = ramp->mesh.size;
  const glm::vec3 up = t.rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 foot = t.position() + t.rotation() * glm::vec3(0, -size.y / 2, -size.z / 2);
  // Too slow to reach the top: it climbs a little over half way.
  const float speed = std::sqrt(2.0f * 9.81f * size.y * 0.55f);
  hole.roll(foot - up * 0.4f + glm::vec3(0, 0.105f, 0), up * speed);
  float highest = 0.0f;
  float fastestBack = 0.0f;
  for (int frame = 0; frame < 900 && hole.rolling(); ++frame) {
    hole.runtime.frame(FRAME);
    highest = std::max(highest, hole.ball->getPos().y - foot.y);
    fastestBack = std::max(fastestBack, -glm::dot(hole.body->velocity(), up));
  }
  ASSERT_FALSE(hole.rolling());
  EXPECT_GT(highest, 0.25f * size.y) << "it went up the slope";
  EXPECT_LT(highest, 0.9f * size.y) << "and not over it";
  const glm::vec3 local = glm::inverse(t.rotation()) * (hole.ball->getPos() - t.position());
  EXPECT_LT(local.z, -size.z / 2 + 0.05f) << "it came to rest off the slope, not on it";
  EXPECT_GT(fastestBack, 0.4f * speed) << "it gathered speed coming back down";
}

class CupDrop : public ::testing::TestWithParam<float> {};

TEST_P(CupDrop, ABallCrossingTheCupAtASensibleSpeedDropsIn) {
  OnTheCourse hole(2);
  const glm::vec3 cup = hole.runtime.scene().findWithTag("Hole")->transform().position();
  const glm::vec3 towards{0, 0, 1};
  hole.roll({cup.x, hole.ball->getPos().y, cup.z - 0.5f}, towards * GetParam(), 0.9f);
  for (int frame = 0; frame < 360 && !hole.ball->hasWon(); ++frame) hole.runtime.frame(FRAME);
  EXPECT_TRUE(hole.ball->hasWon()) << "at " << GetParam() << " m/s over the cup's centre";
}

INSTANTIATE_TEST_SUITE_P(Speeds, CupDrop, ::testing::Values(0.4f, 1.0f, 1.7f, 2.0f),
                         [](const ::testing::TestParamInfo<float>& param) {
                           return "Speed" + std::to_string(static_cast<int>(param.param * 10)) + "Tenths";
                         });

// Across the cup's round opening, off its centre line (where the square hole in the course
// floor under the cup does not reach), at a crawl, at a firm pace and fast.
struct Crossing {
  const char* name;
  float offCentre;  // of the line, in units; the opening's radius is 0.25
  float speed;
  bool drops;
};

TEST(CupOpening, ABallCrossingTheRoundOpeningSlowlyDropsInAFastOneRollsOn) {
  const Crossing cases[] = {
      {"1 degree off line, crawling", 0.5f * std::tan(glm::radians(1.0f)), 0.45f, true},
      {"0.2 off the centre, crawling", 0.2f, 0.3f, true},
      {"0.2 off the centre, firm: lips out", 0.2f, 1.3f, false},
      {"0.2 off the centre, fast: rolls over", 0.2f, 4.0f, false},
      {"outside the rim", 0.27f, 0.3f, false},
  };
  for (const Crossing& c : cases) {
    SCOPED_TRACE(c.name);
    OnTheCourse hole(2);
    const glm::vec3 cup = hole.runtime.scene().findWithTag("Hole")->transform().position();
    // Rolled in from 0.3 short of the cup's centre.
    hole.roll({cup.x + c.offCentre, hole.ball->getPos().y, cup.z - 0.3f}, {0, 0, c.speed}, 0.9f);
    // Watched until it is in, has come to rest, or is past the cup (before any wall beyond
    // could send it back).
    for (int frame = 0; frame < 300 && !hole.ball->hasWon() && hole.rolling() &&
                        hole.ball->getPos().z < cup.z + 0.6f;
         ++frame)
      hole.runtime.frame(FRAME);
    EXPECT_EQ(hole.ball->hasWon(), c.drops);
    if (c.drops) {
      EXPECT_LT(hole.ball->getPos().y, cup.y) << "down in the cup";
    }
  }
}

TEST(CupOpening, TheOpeningJudgesByHowFarOffItsCentreTheLinePassesAndHowFast) {
  OnTheCourse hole(2);
  const auto* cup = hole.runtime.scene().findWithTag("Hole")->getComponentInChildren<VictoryTrigger>();
  ASSERT_NE(cup, nullptr);
  const glm::vec3 centre = cup->openingCentre();
  const float r = 0.1f;
  const glm::vec3 on = centre + glm::vec3(0.0f, r, -0.1f);
  using C = VictoryTrigger::Crossing;
  EXPECT_EQ(cup->crossing(on, {0, 0, 1.0f}, r), C::Drops);
  EXPECT_EQ(cup->crossing(on, {0, 0, 1.6f}, r), C::LipsOut);
  EXPECT_EQ(cup->crossing(on, {0, 0, 3.0f}, r), C::HopsOver);
  EXPECT_EQ(cup->crossing(on, {0, 0, 0.0f}, r), C::Drops) << "at rest over the opening";
  // The same speed near the rim, on a line that passes 0.2 off the centre: lips out.
  EXPECT_EQ(cup->crossing(centre + glm::vec3(0.2f, r, -0.1f), {0, 0, 1.0f}, r), C::LipsOut);
  EXPECT_EQ(cup->crossing(centre + glm::vec3(0.26f, r, 0.0f), {0, 0, 0.1f}, r), C::Outside);
  EXPECT_EQ(cup->crossing(on + glm::vec3(0, 0.5f, 0), {0, 0, 0.1f}, r), C::Outside) << "in the air";
}

TEST(FirstAim, OnADogLegTheAimGoesAlongTheRouteNotIntoTheWall) {
  OnTheCourse hole(3);  // hole 2, a dog-leg to the right
  const engine::GameObject* corner = hole.runtime.scene().findByPath("Course/Route/Point 0");
  ASSERT_NE(corner, nullptr);
  hole.ball->lookAtHole();
  const glm::vec3 from = hole.ball->getPos();
  const glm::vec3 aim = hole.ball->aimObject()->transform().rotation() * glm::vec3(0, 0, 1);
  glm::vec3 toCorner = corner->transform().position() - from;
  toCorner.y = 0.0f;
  EXPECT_GT(glm::dot(aim, glm::normalize(toCorner)), 0.999f) << "at the bend";
  const glm::vec3 cup = hole.ball->getHolePos();
  EXPECT_TRUE(engine::Physics::raycast(from, glm::normalize(cup - from), glm::distance(cup, from)).has_value())
      << "the cup itself is out of sight from the tee";
}

// A post as the course tool writes one (tools/course/course.py), on the layer it is given.
nlohmann::json post(const char* layer) {
  return nlohmann::json::parse(R"({"name": "Post", "layer": ")" + std::string(layer) + R"(", "components": [
      {"type": "MeshRenderer", "mesh": {"kind": "bumper", "radius": 0.2, "height": 0.3}, "color": "#e8453c"},
      {"type": "MeshCollider", "material": {"dynamicFriction": 0.1, "staticFriction": 0.1, "bounciness": 0.6,
                                             "bounceCombine": "Maximum"}}]})");
}

// A flat lane of the course's ground, away from the hole, whatever shape the hole has.
nlohmann::json lane() {
  return nlohmann::json::parse(R"({"name": "Lane", "layer": "Ground", "components": [
      {"type": "BoxCollider", "size": [3, 0.2, 8], "center": [0, -0.1, 0],
       "material": {"dynamicFriction": 0.6, "staticFriction": 0.6, "bounciness": 0.1}}]})");
}

engine::GameObject& place(engine::Runtime& runtime, const nlohmann::json& object, glm::vec3 at) {
  return engine::SceneFile::instantiate(runtime.scene(), std::make_shared<const nlohmann::json>(object), "test", nullptr,
                                        engine::SpawnPose{at, glm::quat(1, 0, 0, 0)}, "");
}

TEST(BallFeel, ABumperKicksASlowBallAwayWhereAPlainPostOnlyStopsIt) {
  const struct {
    const char* layer;
    bool kicks;
  } cases[] = {{"Bumper", true}, {"PaperMache", false}};
  for (const auto& c : cases) {
    OnTheCourse hole(2);
    const glm::vec3 origin{200.0f, 0.0f, 0.0f};
    place(hole.runtime, lane(), origin);
    place(hole.runtime, post(c.layer), origin + glm::vec3(0, 0, 0.7f));
    hole.roll(origin + glm::vec3(0, 0.1f, 0), {0, 0, 0.9f});
    float fastestBack = 0.0f;
    float furthest = 0.0f;
    for (int frame = 0; frame < 120 && hole.rolling(); ++frame) {
      hole.runtime.frame(FRAME);
      fastestBack = std::max(fastestBack, -hole.body->velocity().z);
      furthest = std::max(furthest, hole.ball->getPos().z - origin.z);
    }
    EXPECT_GT(furthest, 0.37f) << c.layer << ": the ball reached the post";
    if (c.kicks)
      EXPECT_GT(fastestBack, 0.8f * hole.ball->bumperKick) << c.layer << ": kicked back at a lively pace";
    else
      EXPECT_LT(fastestBack, 0.9f) << c.layer << ": no faster than it came";
  }
}

}  // namespace
}  // namespace game
