// No hop at seams: a ball rolling over the joints of fairway pieces, or along a wall built of
// several boxes, keeps to the surface and keeps its heading.
#include <algorithm>
#include <cmath>
#include <string>

#include "tests/engine/physics/physics_fixture.h"

namespace {

using namespace physics_test;
using engine::PhysicsWorld;

constexpr int PIECES = 50;
constexpr float RADIUS = 0.05f;

enum class Pieces { BOXES, MESHES };

void buildFairway(PhysicsWorld& world, Pieces kind) {
  for (int i = 0; i < PIECES; ++i) {
    engine::ColliderDesc piece;
    piece.pose.position = {static_cast<float>(i) + 0.5f, 0.0f, 0.0f};
    if (kind == Pieces::BOXES) {
      piece.shape = engine::BoxShape{{0.5f, 0.1f, 1.0f}};
      piece.pose.position.y = -0.1f;
    } else {
      // A flat quad, as a fairway mesh built in code: the top face only.
      engine::MeshShape quad;
      quad.vertices = {{-0.5f, 0.0f, -1.0f}, {0.5f, 0.0f, -1.0f}, {0.5f, 0.0f, 1.0f}, {-0.5f, 0.0f, 1.0f}};
      quad.indices = {0, 2, 1, 0, 3, 2};  // counter-clockwise seen from above
      piece.shape = quad;
    }
    world.addStaticCollider(piece);
  }
}

struct Track {
  float maxUp = 0.0f;       // largest upward speed
  float maxHeight = 0.0f;   // largest height of the centre above its resting height
  float maxSideways = 0.0f; // largest |vz| / speed
  float finalSpeed = 0.0f;
  float finalX = 0.0f;
};

Track roll(PhysicsWorld& world, const Ball& ball, glm::vec3 velocity, float restY, float endX) {
  world.setVelocity(ball.body, velocity);
  world.setAngularVelocity(ball.body, glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), velocity) / RADIUS);
  Track track;
  for (int step = 0; step < 4000 && world.pose(ball.body).position.x < endX; ++step) {
    world.step(DT);
    const glm::vec3 v = world.velocity(ball.body);
    track.maxUp = std::max(track.maxUp, v.y);
    track.maxHeight = std::max(track.maxHeight, world.pose(ball.body).position.y - restY);
    track.maxSideways = std::max(track.maxSideways, std::abs(v.z) / std::max(0.01f, std::abs(v.x)));
  }
  track.finalSpeed = glm::length(world.velocity(ball.body));
  track.finalX = world.pose(ball.body).position.x;
  return track;
}

struct SeamCase {
  Pieces pieces;
  float speed;
};

std::string seamName(const ::testing::TestParamInfo<SeamCase>& info) {
  return std::string(info.param.pieces == Pieces::BOXES ? "Boxes" : "Meshes") + "At" +
         std::to_string(static_cast<int>(info.param.speed));
}

class Seams : public ::testing::TestWithParam<SeamCase> {};

TEST_P(Seams, BallRollsAcrossFiftySeamsWithoutHopOrTurn) {
  const SeamCase c = GetParam();
  PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  buildFairway(world, c.pieces);
  const Ball ball = addBall(world, {0.25f, RADIUS, 0.0f}, RADIUS);
  stepFor(world, 10);
  const float restY = world.pose(ball.body).position.y;
  const Track track = roll(world, ball, {c.speed, 0.0f, 0.0f}, restY, static_cast<float>(PIECES) - 0.5f);
  EXPECT_GT(track.finalX, static_cast<float>(PIECES) - 0.5f) << "crossed all seams";
  EXPECT_LT(track.maxUp, 0.05f) << "upward speed at a seam";
  EXPECT_LT(track.maxHeight, 0.002f) << "lift off the fairway";
  EXPECT_LT(track.maxSideways, 0.001f) << "heading change";
  EXPECT_GT(track.finalSpeed, 0.97f * c.speed) << "no seam slowed it";
}

INSTANTIATE_TEST_SUITE_P(Speeds, Seams,
                         ::testing::Values(SeamCase{Pieces::BOXES, 1.0f}, SeamCase{Pieces::BOXES, 5.0f},
                                           SeamCase{Pieces::BOXES, 15.0f}, SeamCase{Pieces::BOXES, 44.0f},
                                           SeamCase{Pieces::MESHES, 1.0f}, SeamCase{Pieces::MESHES, 5.0f},
                                           SeamCase{Pieces::MESHES, 15.0f}, SeamCase{Pieces::MESHES, 44.0f}),
                         seamName);

class WallSeams : public ::testing::TestWithParam<float> {};

TEST_P(WallSeams, BallRollingAlongAWallOfBoxesIsNotPushedOff) {
  const float speed = GetParam();
  PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  buildFairway(world, Pieces::BOXES);
  for (int i = 0; i < PIECES; ++i) {
    engine::ColliderDesc wall;
    wall.shape = engine::BoxShape{{0.5f, 0.1f, 0.05f}};
    wall.pose.position = {static_cast<float>(i) + 0.5f, 0.1f, 0.55f};
    wall.layer = engine::layerIndex("Wall");
    world.addStaticCollider(wall);
  }
  const Ball ball = addBall(world, {0.25f, RADIUS, 0.5f - RADIUS}, RADIUS);
  stepFor(world, 10);
  const float restY = world.pose(ball.body).position.y;
  // Rolls along +x with a slight drift into the wall.
  world.setVelocity(ball.body, {speed, 0.0f, 0.0f});
  world.setAngularVelocity(ball.body, {0.0f, 0.0f, -speed / RADIUS});
  float maxUp = 0.0f;
  float maxAway = 0.0f;
  float maxHeight = 0.0f;
  int wallBegins = 0;
  for (int step = 0; step < 4000 && world.pose(ball.body).position.x < static_cast<float>(PIECES) - 0.5f; ++step) {
    if (step % 10 == 0) {
      glm::vec3 v = world.velocity(ball.body);
      v.z = 0.1f;  // lean on the wall
      world.setVelocity(ball.body, v);
    }
    for (const engine::ContactEvent& event : world.step(DT)) {
      if (event.self.body == ball.body && event.other.layer == engine::layerIndex("Wall") &&
          event.phase == engine::ContactPhase::BEGIN) {
        ++wallBegins;
      }
    }
    const glm::vec3 v = world.velocity(ball.body);
    maxUp = std::max(maxUp, v.y);
    maxAway = std::max(maxAway, -v.z);
    maxHeight = std::max(maxHeight, world.pose(ball.body).position.y - restY);
  }
  EXPECT_GT(world.pose(ball.body).position.x, static_cast<float>(PIECES) - 0.5f);
  EXPECT_GE(wallBegins, 1);
  EXPECT_LT(maxUp, 0.05f);
  EXPECT_LT(maxHeight, 0.002f);
  EXPECT_LT(maxAway, 0.02f * speed + 0.05f) << "speed away from the wall";
  EXPECT_GT(world.pose(ball.body).position.z, 0.5f - RADIUS - 0.05f) << "stayed along the wall";
}

INSTANTIATE_TEST_SUITE_P(Speeds, WallSeams, ::testing::Values(2.0f, 10.0f, 30.0f));

}  // namespace
