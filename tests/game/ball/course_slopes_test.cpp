// Every hill and ramp of the course, rolled over by balls across its whole width, from its foot
// up the slope: while it climbs, the ball rides on the drawn slope (never sinking more than 2 cm
// into it), is never thrown up off it and keeps its line, on the left half as on the right.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/components/mesh_description.h"
#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "game/ball/ball_script.h"
#include "game/core/game_config.h"

namespace game {
namespace {

const std::filesystem::path CONTENT = PUTT_CONTENT_DIR;
constexpr float RADIUS = 0.1f;

std::vector<int> holeScenes() {
  std::ifstream in(CONTENT / "build.json");
  const nlohmann::json build = nlohmann::json::parse(in);
  std::vector<int> scenes;
  for (int index = 2; index < static_cast<int>(build["scenes"].size()); ++index) scenes.push_back(index);
  return scenes;
}

// A slope as drawn: the ramp mesh rises along its local +z from its foot (-z) to its top.
struct Slope {
  const engine::GameObject* object;
  glm::vec3 centre;
  glm::quat rotation;
  glm::vec3 size;  // width, height, length

  glm::vec3 toLocal(glm::vec3 world) const { return glm::inverse(rotation) * (world - centre); }
  // Height of the drawn slope above the world point's (x, z), in world units.
  float surfaceAt(glm::vec3 local) const {
    const float along = std::clamp(local.z / size.z + 0.5f, 0.0f, 1.0f);
    return centre.y - size.y / 2 + along * size.y;
  }
  float angle() const { return std::atan2(size.y, size.z); }
};

class CourseSlopes : public ::testing::TestWithParam<int> {};

TEST_P(CourseSlopes, BallsRollUpEverySlopeOnItsDrawnSurfaceAcrossItsWholeWidth) {
  engine::Runtime runtime(CONTENT);
  runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
  runtime.loadBuildList();
  runtime.loadSceneNow(GetParam());
  runtime.frame(0.02f);  // the match flow places the ball
  engine::GameObject* ballObject = runtime.scene().findWithTag("Player");
  ASSERT_NE(ballObject, nullptr);
  ballObject->getComponent<BallScript>()->setEnabled(false);  // moved by the test only
  auto* body = ballObject->getComponent<engine::Rigidbody>();

  std::vector<Slope> slopes;
  for (engine::MeshRenderer* renderer : runtime.scene().findObjectsOfType<engine::MeshRenderer>()) {
    if (renderer->mesh.kind != engine::MeshDescription::Kind::Ramp) continue;
    const engine::Transform& transform = renderer->transform();
    slopes.push_back({&renderer->gameObject(), transform.position(), transform.rotation(),
                      renderer->mesh.size * transform.lossyScale()});
  }
  for (const Slope& slope : slopes) {
    const glm::vec3 up = slope.rotation * glm::vec3(0, 0, 1);
    const float climb = slope.angle();
    // Fast enough to top the slope with room to spare: v^2 > 2 g h.
    const float speed = std::sqrt(2.0f * 9.81f * slope.size.y) + 1.5f;
    const float edge = slope.size.x / 2 - RADIUS - 0.12f;  // clear of the borders beside it
    for (float across = -edge; across <= edge + 1e-4f; across += std::max(0.1f, edge / 6)) {
      std::ostringstream where;
      where << slope.object->name() << " at " << across << " across";
      SCOPED_TRACE(where.str());
      const glm::vec3 foot = slope.centre + slope.rotation * glm::vec3(across, -slope.size.y / 2, -slope.size.z / 2);
      const glm::vec3 start = foot - up * 0.5f + glm::vec3(0, RADIUS + 0.005f, 0);
      // No floor in front of the foot (the slope starts at a wall or over water): no shot.
      const auto floor = engine::Physics::raycast(start + glm::vec3(0, 0.3f, 0), {0, -1, 0}, 0.6f);
      if (!floor || std::abs(floor->point.y - foot.y) > 0.03f) continue;
      body->setKinematic(false);
      body->setPosition(start);
      body->setVelocity(up * speed);
      body->setAngularVelocity(glm::vec3(0.0f));

      float deepest = 0.0f;
      float fastestUp = 0.0f;
      float widestTurn = 0.0f;
      for (int step = 0; step < 60; ++step) {
        runtime.frame(engine::Time::FIXED_DELTA_TIME);
        const glm::vec3 at = body->position();
        const glm::vec3 local = slope.toLocal(at);
        if (std::abs(local.x) > slope.size.x / 2 || local.z < -slope.size.z / 2 || local.z > slope.size.z / 2)
          continue;  // over the slope only
        const glm::vec3 velocity = body->velocity();
        // The climb is over once the ball no longer goes up the slope: it topped out against
        // the wall behind a banked turn, or it rolls back down.
        if (glm::dot(velocity, up) <= 0.0f) break;
        const float rides = slope.surfaceAt(local) + RADIUS / std::cos(climb);
        deepest = std::max(deepest, rides - at.y);
        const float level = glm::length(glm::vec2(velocity.x, velocity.z));
        // Going up the slope the ball rises at most as steeply as it.
        fastestUp = std::max(fastestUp, velocity.y - level * std::tan(climb));
        if (level > 0.3f) {
          const float cosine = glm::dot(glm::normalize(glm::vec2(velocity.x, velocity.z)), glm::normalize(glm::vec2(up.x, up.z)));
          widestTurn = std::max(widestTurn, glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f))));
        }
      }
      EXPECT_LT(deepest, 0.02f) << "sank into the slope";
      EXPECT_LT(fastestUp, 0.3f) << "thrown up off the slope";
      EXPECT_LT(widestTurn, 10.0f) << "thrown sideways";
    }
  }
  GameConfig::setPaused(false);
}

INSTANTIATE_TEST_SUITE_P(EveryHole, CourseSlopes, ::testing::ValuesIn(holeScenes()),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Hole" + std::to_string(param.param - 1);
                         });

}  // namespace
}  // namespace game
