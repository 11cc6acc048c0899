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

struct WallRun {
  float maxUp = 0.0f;
  float maxAway = 0.0f;  // largest speed away from the wall
  float maxHeight = 0.0f;
  int wallBegins = 0;
  float endX = 0.0f;
  float endZ = 0.0f;
};

// Rolls a ball along +x beside a wall at z = 0.5, leaning it on the wall every 10 steps. The
// wall is one long box, or PIECES boxes end to end.
WallRun rollAlongWall(float speed, bool segmented) {
  PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  buildFairway(world, Pieces::BOXES);
  const int pieces = segmented ? PIECES : 1;
  const float length = static_cast<float>(PIECES) / static_cast<float>(pieces);
  for (int i = 0; i < pieces; ++i) {
    engine::ColliderDesc wall;
    wall.shape = engine::BoxShape{{0.5f * length, 0.1f, 0.05f}};
    wall.pose.position = {length * (static_cast<float>(i) + 0.5f), 0.1f, 0.55f};
    wall.layer = TEST_LAYERS.layerIndex("Wall");
    world.addStaticCollider(wall);
  }
  const Ball ball = addBall(world, {0.25f, RADIUS, 0.5f - RADIUS}, RADIUS);
  stepFor(world, 10);
  const float restY = world.pose(ball.body).position.y;
  world.setVelocity(ball.body, {speed, 0.0f, 0.0f});
  world.setAngularVelocity(ball.body, {0.0f, 0.0f, -speed / RADIUS});
  WallRun run;
  for (int step = 0; step < 4000 && world.pose(ball.body).position.x < static_cast<float>(PIECES) - 0.5f; ++step) {
    if (step % 10 == 0) {
      glm::vec3 v = world.velocity(ball.body);
      v.z = 0.1f;  // lean on the wall
      world.setVelocity(ball.body, v);
    }
    for (const engine::ContactEvent& event : world.step(DT)) {
      if (event.self.body == ball.body && event.other.layer == TEST_LAYERS.layerIndex("Wall") &&
          event.phase == engine::ContactPhase::Begin) {
        ++run.wallBegins;
      }
    }
    const glm::vec3 v = world.velocity(ball.body);
    run.maxUp = std::max(run.maxUp, v.y);
    run.maxAway = std::max(run.maxAway, -v.z);
    run.maxHeight = std::max(run.maxHeight, world.pose(ball.body).position.y - restY);
  }
  run.endX = world.pose(ball.body).position.x;
  run.endZ = world.pose(ball.body).position.z;
  return run;
}

class WallSeams : public ::testing::TestWithParam<float> {};

TEST_P(WallSeams, BallRollingAlongAWallOfBoxesIsNotPushedOff) {
  const float speed = GetParam();
  const WallRun boxes = rollAlongWall(speed, true);
  const WallRun whole = rollAlongWall(speed, false);  // the same wall without joints
  EXPECT_GT(boxes.endX, static_cast<float>(PIECES) - 0.5f);
  EXPECT_GE(boxes.wallBegins, 1);
  EXPECT_LT(boxes.maxUp, 0.05f);
  EXPECT_LT(boxes.maxHeight, 0.002f);
  EXPECT_LT(boxes.maxAway, 0.02f * speed + 0.1f) << "speed away from the wall";
  EXPECT_LT(boxes.maxAway, whole.maxAway + 0.05f) << "the joints push it off more than a whole wall does";
  EXPECT_GT(boxes.endZ, 0.5f - RADIUS - 0.05f) << "stayed along the wall";
}

INSTANTIATE_TEST_SUITE_P(Speeds, WallSeams, ::testing::Values(2.0f, 10.0f, 30.0f));

}  // namespace

namespace {

struct LandingCase {
  float height;    // above the resting height
  float vertical;  // vertical speed at the start
};

class Landing : public ::testing::TestWithParam<LandingCase> {};

// A small ball hopping a few millimetres under strong gravity is caught by the ground before it
// sinks in (contacts are made before the shapes touch), on boxes and on meshes alike.
TEST_P(Landing, SmallHopsNeverSinkIntoTheGround) {
  const LandingCase c = GetParam();
  for (Pieces kind : {Pieces::BOXES, Pieces::MESHES}) {
    PhysicsWorld world;
    world.setGravity({0.0f, -79.0f, 0.0f});
    buildFairway(world, kind);
    engine::BodyDesc desc;
    desc.pose.position = {10.3f, RADIUS + c.height, 0.0f};
    desc.velocity = {-8.5f, c.vertical, 0.0f};
    desc.angularDamping = 0.0f;
    desc.continuousCollision = true;
    const engine::BodyId ball = world.createBody(desc);
    engine::ColliderDesc sphere;
    sphere.shape = engine::SphereShape{RADIUS};
    world.addCollider(ball, sphere);
    float lowest = 1.0f;
    for (int step = 0; step < 25; ++step) {
      world.step(DT);
      lowest = std::min(lowest, world.pose(ball).position.y);
    }
    EXPECT_GT(lowest, RADIUS - 0.003f) << (kind == Pieces::BOXES ? "boxes" : "meshes");
    EXPECT_LT(std::abs(world.velocity(ball).y), 0.05f) << (kind == Pieces::BOXES ? "boxes" : "meshes");
  }
}

INSTANTIATE_TEST_SUITE_P(Hops, Landing,
                         ::testing::Values(LandingCase{0.0055f, -0.63f}, LandingCase{0.002f, 0.0f},
                                           LandingCase{0.015f, -1.0f}, LandingCase{0.01f, 0.5f}));

struct StandingCase {
  float speed;
  float angle;  // of the approach, from the box's face normal, radians
};

class StandingBox : public ::testing::TestWithParam<StandingCase> {};

// A ball striking a thin box that stands on the fairway (a deflector) bounces off sideways; the
// faces where the box meets the floor never throw it up.
TEST_P(StandingBox, BallBouncesOffWithoutLifting) {
  const StandingCase c = GetParam();
  PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  buildFairway(world, Pieces::BOXES);
  engine::ColliderDesc deflector;
  deflector.shape = engine::BoxShape{{0.03f, 0.1f, 0.3f}};
  deflector.pose = {{10.0f, 0.1f, 0.0f}, glm::angleAxis(0.4f, glm::vec3(0.0f, 1.0f, 0.0f))};
  engine::PhysicMaterial bouncy;  // a slick cushion (with grip, a spinning ball climbs it)
  bouncy.bounciness = 0.7f;
  bouncy.dynamicFriction = 0.0f;
  bouncy.staticFriction = 0.0f;
  bouncy.frictionCombine = engine::CombineRule::Minimum;
  deflector.material = bouncy;
  world.addStaticCollider(deflector);
  const glm::vec3 faceNormal = glm::angleAxis(0.4f, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::vec3(1.0f, 0.0f, 0.0f);
  const glm::vec3 approach = glm::angleAxis(c.angle, glm::vec3(0.0f, 1.0f, 0.0f)) * -faceNormal;
  const glm::vec3 start = glm::vec3(10.0f, RADIUS, 0.0f) - approach * 0.6f;  // on the fairway
  engine::BodyDesc desc;
  desc.pose.position = start;
  desc.velocity = approach * c.speed;
  desc.angularVelocity = glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), desc.velocity) / RADIUS;
  desc.angularDamping = 0.0f;
  desc.continuousCollision = true;
  const engine::BodyId ball = world.createBody(desc);
  engine::ColliderDesc sphere;
  sphere.shape = engine::SphereShape{RADIUS};
  world.addCollider(ball, sphere);
  float maxUp = 0.0f;
  float maxHeight = 0.0f;
  bool hit = false;
  for (int step = 0; step < 40; ++step) {
    for (const engine::ContactEvent& event : world.step(DT)) {
      hit = hit || (event.self.body == ball && event.phase == engine::ContactPhase::Begin &&
                    event.pointCount > 0 && std::abs(event.points[0].normal.y) < 0.5f);
    }
    maxUp = std::max(maxUp, world.velocity(ball).y);
    maxHeight = std::max(maxHeight, world.pose(ball).position.y - RADIUS);
  }
  EXPECT_TRUE(hit);
  EXPECT_LT(maxUp, 0.1f);
  EXPECT_LT(maxHeight, 0.003f);
  EXPECT_GT(glm::dot(world.velocity(ball), faceNormal), 0.0f) << "bounced back";
}

INSTANTIATE_TEST_SUITE_P(Strikes, StandingBox,
                         ::testing::Values(StandingCase{5.0f, 0.0f}, StandingCase{20.0f, 0.5f},
                                           StandingCase{30.0f, 1.0f}, StandingCase{44.0f, 0.2f},
                                           StandingCase{44.0f, 1.2f}));

}  // namespace

namespace {

// A green mesh closed at its sides, as a mesh built in code is: the top is a grid of strips
// (so its edge meets the fairway box's edge in more points than the box has), the side facing
// the fairway lies against the box's end face.
engine::MeshShape greenSlab(float width, float length, float thickness, int strips) {
  engine::MeshShape mesh;
  const float x0 = -0.5f * width;
  const float dx = width / static_cast<float>(strips);
  for (int i = 0; i <= strips; ++i) {
    const float x = x0 + dx * static_cast<float>(i);
    mesh.vertices.push_back({x, 0.0f, 0.0f});          // top, near edge
    mesh.vertices.push_back({x, 0.0f, length});        // top, far edge
    mesh.vertices.push_back({x, -thickness, 0.0f});    // bottom of the near side
  }
  for (int i = 0; i < strips; ++i) {
    const auto a = static_cast<std::uint32_t>(3 * i);
    const std::uint32_t b = a + 3;
    // Top strip, facing up.
    mesh.indices.insert(mesh.indices.end(), {a, a + 1, b + 1, a, b + 1, b});
    // Near side strip, facing -z (towards the fairway).
    mesh.indices.insert(mesh.indices.end(), {a, b, b + 2, a, b + 2, a + 2});
  }
  return mesh;
}

class BoxToMesh : public ::testing::TestWithParam<float> {};

TEST_P(BoxToMesh, BallRollsFromAFairwayBoxOntoAMeshGreenWithoutStopping) {
  const float speed = GetParam();
  PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  engine::ColliderDesc fairway;
  fairway.shape = engine::BoxShape{{1.5f, 0.15f, 3.0f}};
  fairway.pose.position = {0.0f, -0.15f, 2.0f};  // top at y = 0, ends at z = 5
  world.addStaticCollider(fairway);
  engine::ColliderDesc green;
  green.shape = greenSlab(3.0f, 4.0f, 0.3f, 7);
  green.pose.position = {0.0f, 0.0f, 5.0f};
  world.addStaticCollider(green);

  const Ball ball = addBall(world, {0.1f, RADIUS, 4.0f}, RADIUS);
  stepFor(world, 5);
  world.setVelocity(ball.body, {0.0f, 0.0f, speed});
  world.setAngularVelocity(ball.body, {speed / RADIUS, 0.0f, 0.0f});  // rolling along +z
  float lowest = speed;
  float maxUp = 0.0f;
  for (int step = 0; step < 200 && world.pose(ball.body).position.z < 6.0f; ++step) {
    world.step(DT);
    lowest = std::min(lowest, world.velocity(ball.body).z);
    maxUp = std::max(maxUp, world.velocity(ball.body).y);
  }
  EXPECT_GT(world.pose(ball.body).position.z, 6.0f);
  EXPECT_GT(lowest, 0.97f * speed) << "the joint slowed or stopped the ball";
  EXPECT_LT(maxUp, 0.05f * speed + 0.05f) << "the joint threw the ball up";
}

INSTANTIATE_TEST_SUITE_P(Speeds, BoxToMesh, ::testing::Values(0.5f, 2.0f, 8.0f, 30.0f));

}  // namespace
