// Small worlds for the physics tests: a ground, balls, walls, built in a line or two.
#pragma once

#include <gtest/gtest.h>

#include "engine/physics/physics.h"

namespace physics_test {

// With steps of 0.02, stepFor(world, 10) covers 0.2 of simulated time and 100 steps cover 2.0.
inline constexpr float DT = 0.02f;

// Layer names for these tests; an application declares its own table.
inline constexpr engine::LayerTable TEST_LAYERS = [] {
  // Copying the engine's table first keeps the engine's own names in their slots; the lines below
  // write only slots 4, 5, 8, 9 and 10.
  engine::LayerTable table = engine::ENGINE_LAYERS;
  table.layers[4] = "Water";
  table.layers[5] = "UI";
  table.layers[8] = "Wall";
  table.layers[9] = "PaperMache";
  table.layers[10] = "triangle";
  return table;
}();

// The box is given by half extents, so a center at y = -0.5 with a half height of 0.5 puts its top
// at y = 0.
inline engine::ColliderId addGround(engine::PhysicsWorld& world, glm::vec3 center, glm::vec3 halfExtents,
                                    engine::PhysicMaterial material = {}, int layer = 0) {
  engine::ColliderDesc desc;
  desc.shape = engine::BoxShape{halfExtents};
  desc.pose.position = center;
  desc.material = material;
  desc.layer = layer;
  return world.addStaticCollider(desc);
}

struct Ball {
  engine::BodyId body;
  engine::ColliderId collider;
};

inline Ball addBall(engine::PhysicsWorld& world, glm::vec3 position, float radius = 0.05f,
                    engine::PhysicMaterial material = {}, float mass = 1.0f) {
  engine::BodyDesc body;
  body.pose.position = position;
  body.mass = mass;
  body.angularDamping = 0.0f;
  // At speed 20 a ball covers 0.4 per step, four times its default diameter, and could otherwise
  // skip past a thin surface.
  body.continuousCollision = true;
  Ball ball;
  ball.body = world.createBody(body);
  engine::ColliderDesc collider;
  collider.shape = engine::SphereShape{radius};
  collider.material = material;
  ball.collider = world.addCollider(ball.body, collider);
  return ball;
}

inline void stepFor(engine::PhysicsWorld& world, int steps) {
  for (int i = 0; i < steps; ++i) world.step(DT);
}

}  // namespace physics_test
