// The cost of one fixed physics step on a course of 300 static colliders: fairway tiles,
// walls, angled deflectors, round bumpers and bump meshes, with 1 or 50 balls rolling and
// bouncing around it. Also the cost of building the merged static mesh of that course.
#include <benchmark/benchmark.h>

#include <random>

#include <cmath>
#include <vector>

#include "engine/physics/physics.h"
#include "game/game_layers.h"

namespace {

constexpr float DT = 0.02f;

// 100 tiles (20 x 5), 100 wall boxes round them, 50 deflectors, 30 bumpers, 20 bump meshes:
// 300 colliders.
void buildCourse(engine::PhysicsWorld& world) {
  // Walls are slick: with grip, a fast spinning ball climbs them.
  engine::PhysicMaterial wallMaterial;
  wallMaterial.bounciness = 0.7f;
  wallMaterial.dynamicFriction = 0.0f;
  wallMaterial.staticFriction = 0.0f;
  wallMaterial.frictionCombine = engine::CombineRule::Minimum;
  for (int x = 0; x < 20; ++x) {
    for (int z = 0; z < 5; ++z) {
      engine::ColliderDesc tile;
      tile.shape = engine::BoxShape{{0.5f, 0.1f, 0.5f}};
      tile.pose.position = {static_cast<float>(x) + 0.5f, -0.1f, static_cast<float>(z) + 0.5f};
      world.addStaticCollider(tile);
    }
  }
  auto addWall = [&](glm::vec3 centre, glm::vec3 halfExtents) {
    engine::ColliderDesc wall;
    wall.shape = engine::BoxShape{halfExtents};
    wall.pose.position = centre;
    wall.material = wallMaterial;
    wall.layer = game::layers::WALL;
    world.addStaticCollider(wall);
  };
  const float sideLength = 20.0f / 46.0f;
  for (int i = 0; i < 46; ++i) {
    for (float z : {-0.05f, 5.05f}) {
      addWall({sideLength * (static_cast<float>(i) + 0.5f), 0.5f, z}, {0.5f * sideLength, 0.5f, 0.05f});
    }
  }
  for (int i = 0; i < 4; ++i) {
    for (float x : {-0.05f, 20.05f}) addWall({x, 0.5f, 1.25f * (static_cast<float>(i) + 0.5f)}, {0.05f, 0.5f, 0.625f});
  }
  for (int i = 0; i < 50; ++i) {
    engine::ColliderDesc deflector;
    deflector.shape = engine::BoxShape{{0.15f, 0.1f, 0.03f}};
    deflector.pose = {{1.0f + 0.36f * static_cast<float>(i), 0.1f, 1.0f + static_cast<float>(i % 4)},
                      glm::angleAxis(0.3f * static_cast<float>(i), glm::vec3(0, 1, 0))};
    deflector.material = wallMaterial;
    deflector.layer = game::layers::TRIANGLE;
    world.addStaticCollider(deflector);
  }
  for (int i = 0; i < 30; ++i) {
    engine::ColliderDesc bumper;
    bumper.shape = engine::SphereShape{0.12f};
    bumper.pose.position = {0.6f * static_cast<float>(i) + 0.8f, 0.12f, 0.5f + static_cast<float>((i * 3) % 4)};
    bumper.material = wallMaterial;
    world.addStaticCollider(bumper);
  }
  for (int i = 0; i < 20; ++i) {
    // A low bump built in code: four slopes up to a point 3 cm high, its rim on the floor.
    engine::ColliderDesc bump;
    engine::MeshShape mesh;
    mesh.vertices = {{-0.3f, 0.0f, -0.3f}, {0.3f, 0.0f, -0.3f}, {0.3f, 0.0f, 0.3f}, {-0.3f, 0.0f, 0.3f}, {0.0f, 0.03f, 0.0f}};
    mesh.indices = {0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
    bump.shape = mesh;
    bump.pose.position = {static_cast<float>(i) + 0.5f, 0.0f, 2.5f};
    world.addStaticCollider(bump);
  }
}

glm::vec3 teePosition(int i) {
  return {0.5f + 0.38f * static_cast<float>(i % 50), 0.05f, 0.5f + 0.8f * static_cast<float>(i % 5)};
}

std::vector<engine::BodyId> addBalls(engine::PhysicsWorld& world, int count) {
  std::vector<engine::BodyId> balls;
  for (int i = 0; i < count; ++i) {
    engine::BodyDesc desc;
    desc.pose.position = teePosition(i);
    desc.continuousCollision = true;
    desc.linearDamping = 0.2f;
    const engine::BodyId ball = world.createBody(desc);
    engine::ColliderDesc sphere;
    sphere.shape = engine::SphereShape{0.05f};
    sphere.material.bounciness = 0.5f;
    world.addCollider(ball, sphere);
    balls.push_back(ball);
  }
  return balls;
}

// A stroke for every ball; a ball that has left the course (bumpers and bumps can throw it over
// a wall) is put back on its tee first, as the game does after a fall.
void strike(engine::PhysicsWorld& world, const std::vector<engine::BodyId>& balls, int round) {
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const glm::vec3 at = world.pose(balls[i]).position;
    if (at.y < -0.5f || at.x < 0.0f || at.x > 20.0f || at.z < 0.0f || at.z > 5.0f) {
      world.setPosition(balls[i], teePosition(static_cast<int>(i)));
      world.setVelocity(balls[i], glm::vec3(0.0f));
      world.setAngularVelocity(balls[i], glm::vec3(0.0f));
    }
    const float angle = 0.7f * static_cast<float>(round) + 1.3f * static_cast<float>(i);
    world.addForce(balls[i], glm::vec3(std::cos(angle), 0.0f, std::sin(angle)) * 1500.0f);
  }
}

void stepCourse(benchmark::State& state) {
  engine::PhysicsWorld world;
  world.setGravity({0.0f, -79.0f, 0.0f});
  buildCourse(world);
  const std::vector<engine::BodyId> balls = addBalls(world, static_cast<int>(state.range(0)));
  world.step(DT);
  int step = 0;
  std::size_t events = 0;
  for (auto _ : state) {
    if (step % 100 == 0) strike(world, balls, step / 100);  // a stroke every 2 s
    events += world.step(DT).size();
    ++step;
  }
  state.counters["colliders"] = static_cast<double>(world.colliderCount() - balls.size());
  state.counters["events/step"] = static_cast<double>(events) / static_cast<double>(step);
  int onCourse = 0;
  for (engine::BodyId ball : balls) onCourse += world.pose(ball).position.y > -0.5f ? 1 : 0;
  state.counters["balls on course"] = onCourse;
}
BENCHMARK(stepCourse)->Arg(1)->Arg(50)->Unit(benchmark::kMicrosecond);

void buildMergedCourse(benchmark::State& state) {
  for (auto _ : state) {
    engine::PhysicsWorld world;
    buildCourse(world);
    world.step(DT);  // the merged mesh is built before the first step
    benchmark::DoNotOptimize(world.colliderCount());
  }
}
BENCHMARK(buildMergedCourse)->Unit(benchmark::kMillisecond);

// Static boxes piled on one another (a broken or hostile scene), scattered within half a metre:
// the merged mesh's build time grows with the boxes, not with their square.
void buildOverlappingBoxes(benchmark::State& state) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> offset(-0.5f, 0.5f);
  std::vector<glm::vec3> centres(static_cast<std::size_t>(state.range(0)));
  for (glm::vec3& centre : centres) centre = {offset(random), offset(random), offset(random)};
  for (auto _ : state) {
    engine::PhysicsWorld world;
    for (const glm::vec3& centre : centres) {
      engine::ColliderDesc desc;
      desc.shape = engine::BoxShape{{1.0f, 0.1f, 1.0f}};
      desc.pose.position = centre;
      world.addStaticCollider(desc);
    }
    world.step(DT);
    benchmark::DoNotOptimize(world.staticMeshStats().triangles);
  }
}
BENCHMARK(buildOverlappingBoxes)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void raycastCourse(benchmark::State& state) {
  engine::PhysicsWorld world;
  buildCourse(world);
  world.step(DT);
  int i = 0;
  for (auto _ : state) {
    const float x = static_cast<float>(i++ % 200) * 0.1f;
    benchmark::DoNotOptimize(world.raycast({x, 2.0f, 2.5f}, {0.0f, -1.0f, 0.1f}, 10.0f));
  }
}
BENCHMARK(raycastCourse)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
