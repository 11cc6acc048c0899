// Every wall of every hole, hit head-on by a ball at the speed of a full-power stroke: the
// contact must be raised (the wall sound and hit effect hang on it), however fast the ball.
// And every hole's tee holds the spawn points online play needs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "game/game_layers.h"
#include "engine/core/runtime.h"
#include "engine/math/rotation.h"
#include "game/ball/ball_script.h"
#include "game/core/game_config.h"
#include "game/presentation/motion_components.h"

namespace game {
namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;

// Notes the objects the ball's collisions began with.
class WallProbe : public engine::Component {
 public:
  std::vector<const engine::GameObject*> touched;
  void onCollisionEnter(const engine::Collision& collision) override { touched.push_back(collision.gameObject); }
};

// The speed a full-power stroke of the ball template gives: the stroke's force acts for one step.
float fullPowerSpeed() {
  std::ifstream in(CONTENT / "resources" / "Offline" / "Ball 1.json");
  const nlohmann::json ball = nlohmann::json::parse(in);
  float force = 0.0f;
  float mass = 1.0f;
  for (const auto& component : ball["components"]) {
    if (component["type"] == "BallScript") force = component.value("ballForce", 2200.0f);
    if (component["type"] == "Rigidbody") mass = component.value("mass", 1.0f);
  }
  return force * engine::Time::FIXED_DELTA_TIME / mass;
}

std::vector<int> holeScenes() {
  std::ifstream in(CONTENT / "build.json");
  const nlohmann::json build = nlohmann::json::parse(in);
  std::vector<int> scenes;
  for (int index = 2; index < static_cast<int>(build["scenes"].size()); ++index) scenes.push_back(index);
  return scenes;
}

struct Face {
  const engine::GameObject* wall;
  glm::vec3 centre;
  glm::vec3 normal;  // out of the wall, level
};

// The upright faces of the box walls that are wide enough to be aimed at.
std::vector<Face> wallFaces(engine::Scene& scene) {
  std::vector<Face> faces;
  const int wall = engine::layerIndex("Wall");
  const int paper = engine::layerIndex("PaperMache");
  for (engine::BoxCollider* box : scene.findObjectsOfType<engine::BoxCollider>()) {
    const engine::GameObject& object = box->gameObject();
    if ((object.layer() != wall && object.layer() != paper) || box->isTrigger) continue;
    const engine::Transform& transform = object.transform();
    const glm::vec3 half = 0.5f * box->size * transform.lossyScale();
    const glm::vec3 centre = transform.transformPoint(box->center);
    for (int axis : {0, 2}) {
      const float across = axis == 0 ? half.z : half.x;
      if (across < 0.15f) continue;
      for (float sign : {-1.0f, 1.0f}) {
        glm::vec3 local(0.0f);
        local[axis] = sign;
        glm::vec3 normal = transform.rotation() * local;
        normal.y = 0.0f;
        if (glm::length(normal) < 0.5f) continue;
        normal = glm::normalize(normal);
        faces.push_back({&object, centre + normal * half[axis], normal});
      }
    }
  }
  return faces;
}

class CourseWalls : public ::testing::TestWithParam<int> {};

TEST_P(CourseWalls, AFullPowerBallRaisesAContactOnEveryWall) {
  const float speed = fullPowerSpeed();
  ASSERT_GT(speed, 5.0f);
  engine::Runtime runtime(CONTENT);
  runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
  runtime.loadBuildList();
  runtime.loadSceneNow(GetParam());
  runtime.frame(0.02f);  // the match flow places the ball
  engine::GameObject* ballObject = runtime.scene().findWithTag("Player");
  ASSERT_NE(ballObject, nullptr);
  auto* body = ballObject->getComponent<engine::Rigidbody>();
  // The controller stays on: it turns the ball toward its aim every frame, as after a stroke.
  WallProbe& probe = ballObject->addComponent<WallProbe>();
  // Moving obstacles (windmills, paddle wheels, turnstiles) are held where they stand, so that
  // the ball meets the face it was aimed at rather than the gap the obstacle turned to.
  for (auto* turner : runtime.scene().findObjectsOfType<Rotate>()) turner->setEnabled(false);
  for (auto* turner : runtime.scene().findObjectsOfType<Qelt::Rotator>()) turner->setEnabled(false);

  int aimed = 0;
  for (const Face& face : wallFaces(runtime.scene())) {
    // Stand 0.8 in front of the face, on whatever floor is there; faces with no floor in front
    // (the outer side of a border) or with something else in between are no shot a player has.
    const glm::vec3 front = face.centre + face.normal * 0.8f;
    const auto floor = engine::Physics::raycast({front.x, front.y + 1.5f, front.z}, {0, -1, 0}, 3.0f);
    if (!floor || floor->normal.y < 0.95f || !floor->gameObject ||
        floor->gameObject->layer() != engine::layerIndex("Ground"))
      continue;
    const glm::vec3 start = floor->point + glm::vec3(0, 0.1f, 0);
    if (start.y > face.centre.y + 0.1f) continue;  // the face is below the ball here
    const auto ahead = engine::Physics::raycast(start, -face.normal, 1.2f);
    if (!ahead || ahead->gameObject != face.wall) continue;

    body->setKinematic(false);
    body->setPosition(start);
    ballObject->transform().setRotation(engine::lookRotation(-face.normal));
    body->setVelocity(-face.normal * speed);
    body->setAngularVelocity(glm::vec3(0.0f));
    probe.touched.clear();
    for (int frame = 0; frame < 20; ++frame) runtime.frame(1.0f / 60.0f);
    ++aimed;
    EXPECT_NE(std::find(probe.touched.begin(), probe.touched.end(), face.wall), probe.touched.end())
        << face.wall->name() << " hit at " << speed << " m/s from (" << start.x << ", " << start.y << ", "
        << start.z << ") raised no contact";
  }
  EXPECT_GE(aimed, 2) << "every hole has walls a ball can be putted at";
  GameConfig::setPaused(false);
}

INSTANTIATE_TEST_SUITE_P(EveryHole, CourseWalls, ::testing::ValuesIn(holeScenes()),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Hole" + std::to_string(param.param - 1);
                         });

// Online play places each player on a spawn point of its own: every hole has two or more, each
// just above the floor of the tee (on a terrace too), apart from the others.
class CourseTees : public ::testing::TestWithParam<int> {};

TEST_P(CourseTees, EveryHoleHasTwoSpawnPointsStandingOnTheTee) {
  engine::Runtime runtime(CONTENT);
  runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
  runtime.loadBuildList();
  runtime.loadSceneNow(GetParam());
  runtime.frame(0.02f);
  const std::vector<engine::GameObject*> spawns = runtime.scene().findObjectsWithTag("SpawnPoint");
  ASSERT_GE(spawns.size(), 2u);
  const std::uint32_t ground = engine::layerBit(game::layers::GROUND);
  for (std::size_t i = 0; i < spawns.size(); ++i) {
    const glm::vec3 at = spawns[i]->transform().position();
    SCOPED_TRACE(spawns[i]->name());
    const auto floor = engine::Physics::raycast(at, {0, -1, 0}, 1.0f, ground);
    ASSERT_TRUE(floor.has_value()) << "no floor under the spawn point";
    EXPECT_GT(at.y - floor->point.y, 0.09f) << "in the floor";
    EXPECT_LT(at.y - floor->point.y, 0.2f) << "above the floor";
    EXPECT_NE(floor->gameObject ? floor->gameObject->tag() : std::string(), "Respawn") << "on the rough";
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_GT(glm::distance(at, spawns[j]->transform().position()), 0.25f) << "on top of " << spawns[j]->name();
  }
  GameConfig::setPaused(false);
}

INSTANTIATE_TEST_SUITE_P(EveryHole, CourseTees, ::testing::ValuesIn(holeScenes()),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Hole" + std::to_string(param.param - 1);
                         });

}  // namespace
}  // namespace game
