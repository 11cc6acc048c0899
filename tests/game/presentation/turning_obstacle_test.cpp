// Turning obstacles with a kinematic body push the ball: a bar that turns into a resting ball
// sweeps it away without passing through it, at the same turning rate as a bar with no body.
#include "game/presentation/motion_components.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/math/rotation.h"

namespace game {
namespace {

constexpr float BALL_RADIUS = 0.1f;
const glm::vec3 BAR_SIZE{0.2f, 0.2f, 2.4f};  // long along its own z axis

struct Course {
  engine::Runtime runtime;
  engine::GameObject* bar = nullptr;
  engine::Rigidbody* ball = nullptr;

  // With `colliderOnChild` the box sits on a child of the turning body (a windmill's sail
  // under its hub), where it belongs to the parent's kinematic body.
  explicit Course(float degreesPerSecond, glm::vec3 ballAt, bool colliderOnChild = false) {
    runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
    engine::Scene& scene = runtime.scene();
    engine::GameObject& ground = scene.createDormant("Ground", nullptr);
    ground.transform().setPosition({0.0f, -0.1f, 0.0f});
    ground.setLayer(engine::layerIndex("Ground"));
    auto floor = std::make_unique<engine::BoxCollider>();
    floor->size = {20.0f, 0.2f, 20.0f};
    floor->material = {0.4f, 0.4f, 0.0f, engine::CombineRule::Average, engine::CombineRule::Average};
    ground.attach(std::move(floor), nullptr);
    scene.bringToLife(ground);

    // The turning bar: a kinematic body with its box, turned by a Rotator about its up axis.
    engine::GameObject& object = scene.createDormant("Bar", nullptr);
    object.transform().setPosition({0.0f, BAR_SIZE.y / 2.0f + 0.01f, 0.0f});
    auto box = std::make_unique<engine::BoxCollider>();
    box->size = BAR_SIZE;
    box->material = {0.2f, 0.2f, 0.3f, engine::CombineRule::Average, engine::CombineRule::Average};
    if (colliderOnChild)
      scene.createDormant("Sail", &object.transform()).attach(std::move(box), nullptr);
    else
      object.attach(std::move(box), nullptr);
    auto body = std::make_unique<engine::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    object.attach(std::move(body), nullptr);
    auto rotator = std::make_unique<Qelt::Rotator>();
    rotator->rotationSpeed = degreesPerSecond;
    object.attach(std::move(rotator), nullptr);
    scene.bringToLife(object);
    bar = &object;

    engine::GameObject& sphere = scene.createDormant("Ball", nullptr);
    sphere.setTag("Player");
    sphere.setLayer(engine::layerIndex("Ball"));
    sphere.transform().setPosition(ballAt);
    auto collider = std::make_unique<engine::SphereCollider>();
    collider->radius = BALL_RADIUS;
    collider->material = {0.4f, 0.4f, 0.35f, engine::CombineRule::Average, engine::CombineRule::Average};
    sphere.attach(std::move(collider), nullptr);
    auto ballBody = std::make_unique<engine::Rigidbody>();
    ballBody->drag = 0.35f;
    ballBody->angularDrag = 0.6f;
    ballBody->continuous = true;
    sphere.attach(std::move(ballBody), nullptr);
    scene.bringToLife(sphere);
    ball = sphere.getComponent<engine::Rigidbody>();
  }

  // How deep the ball's centre is inside the bar grown by the ball's radius (0: not inside).
  float overlap() const {
    const glm::vec3 local = bar->transform().inverseTransformPoint(ball->position());
    const glm::vec3 half = BAR_SIZE / 2.0f + glm::vec3(BALL_RADIUS);
    const glm::vec3 inside = half - glm::abs(local);
    if (inside.x <= 0.0f || inside.y <= 0.0f || inside.z <= 0.0f) return 0.0f;
    return std::min({inside.x, inside.z});
  }
};

float yawOf(const engine::GameObject& object) {
  const glm::vec3 along = object.transform().forward();
  return glm::degrees(std::atan2(along.x, along.z));
}

TEST(TurningObstacle, ATurningBarSweepsARestingBallAway) {
  // The bar lies along z; turning at 90 degrees per second its +z end comes round towards +x,
  // where the ball rests 0.8 from the pivot.
  for (const bool onChild : {false, true}) {
    SCOPED_TRACE(onChild ? "collider on a child of the body" : "collider on the body's object");
    const glm::vec3 start{0.8f, BALL_RADIUS, 0.0f};
    Course course(90.0f, start, onChild);
    for (int i = 0; i < 25; ++i) course.runtime.frame(1.0f / 60.0f);
    EXPECT_LT(glm::distance(course.ball->position(), start), 0.01f) << "the ball rests until the bar arrives";

    float deepest = 0.0f;
    float fastest = 0.0f;
    for (int i = 0; i < 150; ++i) {  // 2.5 s at 60 frames per second
      course.runtime.frame(1.0f / 60.0f);
      deepest = std::max(deepest, course.overlap());
      fastest = std::max(fastest, glm::length(course.ball->velocity()));
    }
    const glm::vec3 end = course.ball->position();
    EXPECT_GT(glm::distance(glm::vec2(end.x, end.z), glm::vec2(start.x, start.z)), 0.5f) << "swept away";
    EXPECT_LT(deepest, 0.02f) << "the bar never passes through the ball";
    // A bar end at 0.8 from the pivot moves at 0.8 * pi / 2 = 1.26 units per second.
    EXPECT_GT(fastest, 0.8f) << "the ball takes the bar's speed";
    EXPECT_NEAR(end.y, BALL_RADIUS, 0.03f) << "still on the ground";
  }
}

TEST(TurningObstacle, AKinematicBarTurnsAtTheSameRateAsADecoration) {
  Course course(55.0f, {5.0f, BALL_RADIUS, 5.0f});
  engine::GameObject& decoration = course.runtime.scene().createObject("Sails");
  decoration.addComponent<Qelt::Rotator>();
  for (int i = 0; i < 60; ++i) course.runtime.frame(1.0f / 60.0f);
  EXPECT_NEAR(yawOf(*course.bar), 55.0f, 1.2f) << "within one physics step";
  EXPECT_NEAR(yawOf(decoration), 55.0f, 0.01f);
}

TEST(TurningObstacle, RotateTurnsAKinematicTargetAboutItsOwnXAxisStepByStep) {
  Course course(0.0f, {5.0f, BALL_RADIUS, 5.0f});
  engine::GameObject& carrier = course.runtime.scene().createObject("Mill");
  auto& rotate = carrier.addComponent<Rotate>();
  rotate.rotationObject = engine::Ref<engine::GameObject>(*course.bar);
  rotate.speed = 45;
  for (int i = 0; i < 50; ++i) course.runtime.frame(0.02f);  // exactly 50 steps
  const glm::quat expected = glm::angleAxis(glm::radians(45.0f), glm::vec3(1, 0, 0));
  const float error = glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(course.bar->transform().rotation(), expected)))));
  EXPECT_LT(error, 0.05f);

  course.runtime.time().setTimeScale(0.0f);
  const glm::quat held = course.bar->transform().rotation();
  for (int i = 0; i < 20; ++i) course.runtime.frame(0.02f);
  EXPECT_EQ(course.bar->transform().rotation(), held) << "stopped game time stops the turn";
}

}  // namespace
}  // namespace game
