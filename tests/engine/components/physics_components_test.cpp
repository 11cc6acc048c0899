// The scene's side of physics: bodies and colliders in a scene, what game code reads from a
// moving body's transform, and contacts and triggers delivered to components.
#include <gtest/gtest.h>

#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/core/runtime.h"

namespace engine::test {
namespace {

// Runs small scenes through whole frames and checks what components and transforms see of the
// physics. The fixture adds the physics system before a test makes objects; ground and ball set up
// their parts while the object is dormant and then bring it to life, and run advances the frames.
// Each ball carries a ContactLog, whose recorded calls the tests read afterwards. A frame of STEP
// seconds holds exactly one fixed step, while shorter frames may hold none.
constexpr float STEP = Time::FIXED_DELTA_TIME;

// Notes every contact and trigger call it receives.
class ContactLog : public Component {
 public:
  std::vector<std::string> calls;
  std::vector<glm::vec3> normals;
  GameObject* lastOther = nullptr;
  // Set by a test after the ball is made and before the first frame runs.
  bool destroyOtherOnEnter = false;

  void onCollisionEnter(const Collision& collision) override {
    calls.push_back("enter " + collision.gameObject->name());
    lastOther = collision.gameObject;
    for (const auto& contact : collision.contacts) normals.push_back(contact.normal);
    // Comes after the name and the contacts have been read. The object is only marked here and
    // freed at the end of the frame, so the physics system can finish delivering the contact.
    if (destroyOtherOnEnter) scene().destroy(*collision.gameObject);
  }
  void onCollisionExit(const Collision& collision) override {
    calls.push_back("exit " + collision.gameObject->name());
  }
  void onTriggerEnter(Collider& other) override { calls.push_back("trigger enter " + other.gameObject().name()); }
  void onTriggerExit(Collider& other) override { calls.push_back("trigger exit " + other.gameObject().name()); }
};

class PhysicsScene : public ::testing::Test {
 protected:
  PhysicsScene() { runtime.addSystem(std::make_unique<PhysicsSystem>()); }

  // Colliders and bodies join the world when enabled, so their fields are set first.
  GameObject& ground(glm::vec3 size = {20, 0.2f, 20}) {
    GameObject& object = runtime.scene().createDormant("Ground", nullptr);
    // Half the default thickness below zero, which puts the top face at y = 0. A test that passes
    // another height moves the top: a height of 1 would put it at 0.4.
    object.transform().setPosition({0, -0.1f, 0});
    auto box = std::make_unique<BoxCollider>();
    box->size = size;
    object.attach(std::move(box), nullptr);
    runtime.scene().bringToLife(object);
    return object;
  }
  GameObject& ball(glm::vec3 at, float drag = 0.0f) {
    GameObject& object = runtime.scene().createDormant("Ball", nullptr);
    object.transform().setPosition(at);
    auto sphere = std::make_unique<SphereCollider>();
    // A ball at rest on the ground therefore has its centre at y = 0.1.
    sphere->radius = 0.1f;
    object.attach(std::move(sphere), nullptr);
    auto body = std::make_unique<Rigidbody>();
    body->drag = drag;
    body->continuous = true;
    object.attach(std::move(body), nullptr);
    // Attached before the object comes to life, so the log hears the first contact too.
    object.attach(std::make_unique<ContactLog>(), nullptr);
    runtime.scene().bringToLife(object);
    return object;
  }
  void run(int frames, float dt = STEP) {
    for (int i = 0; i < frames; ++i) runtime.frame(dt);
  }

  Runtime runtime;
};

TEST_F(PhysicsScene, ABallFallsLandsAndHearsTheGroundWithANormalPointingUp) {
  ground();
  GameObject& falling = ball({0, 1, 0});
  run(60);
  EXPECT_NEAR(falling.transform().position().y, 0.1f, 0.02f);
  auto& log = *falling.getComponent<ContactLog>();
  ASSERT_FALSE(log.calls.empty());
  // Only the first call is checked, since a bounce may add further exits and enters.
  EXPECT_EQ(log.calls.front(), "enter Ground");
  ASSERT_FALSE(log.normals.empty());
  EXPECT_GT(log.normals.front().y, 0.9f) << "from the other collider towards the ball";
}

TEST_F(PhysicsScene, MovingTheTransformTeleportsTheBody) {
  ground();
  GameObject& moved = ball({0, 0.1f, 0});
  run(10);
  // The height stays at 0.1, so the ball is still just resting on the ground after the move.
  moved.transform().setPosition({3, 0.1f, 2});
  run(1);
  // The body must have taken over the new position, and the transform must not have been set back
  // to the body's old one.
  EXPECT_NEAR(moved.getComponent<Rigidbody>()->position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(moved.transform().position().z, 2.0f, 1e-3f);
}

// Turns the ball towards a fixed rotation every frame, as the aiming code does.
class Turner : public Component {
 public:
  // Sets the same rotation each time, also in frames without a fixed step, and never touches the
  // position.
  void update() override { transform().setRotation(quatFromEuler({0, 90, 0})); }
};

// The drawn position trails the body by up to a step. If writing a rotation also handed that
// position to the body, the ball would be pulled back every frame and fall behind the plain one.
TEST_F(PhysicsScene, TurningARollingBallEveryFrameDoesNotHoldItBack) {
  GameObject& plain = ball({0, 0.1f, 0});
  // Five units away, so the two balls never touch.
  GameObject& turned = ball({0, 0.1f, 5});
  turned.addComponent<Turner>();
  for (GameObject* object : {&plain, &turned}) {
    Rigidbody& body = *object->getComponent<Rigidbody>();
    body.setUseGravity(false);
    body.setVelocity({2, 0, 0});
  }
  run(90, 1.0f / 60.0f);  // frames shorter than a step: drawn poses are interpolated
  EXPECT_NEAR(turned.transform().position().x, plain.transform().position().x, 1e-3f);
  // 90 frames at 60 a second are 1.5 s, which at speed 2 makes 3.0. The tolerance covers one step
  // of travel, 0.04.
  EXPECT_NEAR(plain.getComponent<Rigidbody>()->position().x, 3.0f, 0.05f);
}

TEST_F(PhysicsScene, FramesBetweenStepsDrawTheInterpolatedPose) {
  GameObject& moving = ball({0, 0.1f, 0});
  Rigidbody& body = *moving.getComponent<Rigidbody>();
  body.setUseGravity(false);
  body.setVelocity({1, 0, 0});
  run(5);  // whole steps
  // After five steps the body is at 0.1 and was at 0.08 a step earlier. Half a step later the
  // drawn position lies between the two, near 0.09.
  runtime.frame(STEP * 0.5f);  // half a step: no step in this frame
  const float stepped = body.position().x;
  EXPECT_LT(moving.transform().position().x, stepped) << "drawn behind the stepped pose";
  EXPECT_GT(moving.transform().position().x, stepped - 1.0f * STEP);
}

TEST_F(PhysicsScene, TriggersReportEnterAndExitToBothSides) {
  GameObject& zone = runtime.scene().createDormant("Zone", nullptr);
  zone.transform().setPosition({2, 0, 0});
  auto box = std::make_unique<BoxCollider>();
  box->isTrigger = true;
  // The zone spans x from 1.5 to 2.5. A ball of radius 0.1 touches it from 1.4 to 2.6, which at
  // speed 4 is from 0.35 s to 0.65 s, well within the 2 s that are run.
  box->size = {1, 1, 1};
  zone.attach(std::move(box), nullptr);
  zone.attach(std::make_unique<ContactLog>(), nullptr);
  runtime.scene().bringToLife(zone);

  GameObject& rolling = ball({0, 0, 0});
  Rigidbody& body = *rolling.getComponent<Rigidbody>();
  body.setUseGravity(false);
  body.setVelocity({4, 0, 0});
  run(100);
  // Comparing the whole list also rules out repeated enters and collision calls from a trigger.
  EXPECT_EQ(rolling.getComponent<ContactLog>()->calls,
            (std::vector<std::string>{"trigger enter Zone", "trigger exit Zone"}));
  EXPECT_EQ(zone.getComponent<ContactLog>()->calls,
            (std::vector<std::string>{"trigger enter Ball", "trigger exit Ball"}));
}

TEST_F(PhysicsScene, DestroyingTheOtherObjectFromAContactIsSafe) {
  GameObject& floor = ground();
  GameObject& falling = ball({0, 0.5f, 0});
  falling.getComponent<ContactLog>()->destroyOtherOnEnter = true;
  // The plain reference must not be used once the frames have run; the Ref can still be tested.
  Ref<GameObject> floorRef(floor);
  run(60);
  EXPECT_FALSE(floorRef);
  EXPECT_LT(falling.transform().position().y, -0.5f) << "with the ground gone the ball falls";
}

TEST_F(PhysicsScene, ADisabledColliderLeavesTheWorld) {
  GameObject& floor = ground();
  GameObject& falling = ball({0, 0.5f, 0});
  floor.getComponent<BoxCollider>()->setEnabled(false);
  run(30);
  // With the ground in place the ball would have stopped at 0.1.
  EXPECT_LT(falling.transform().position().y, 0.0f);
}

TEST_F(PhysicsScene, RaycastFindsTheColliderAndItsObject) {
  GameObject& floor = ground();
  // No frame has run yet: a collider can be hit as soon as its object is brought to life.
  auto hit = Physics::raycast({0, 2, 0}, {0, -1, 0}, 5.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject, &floor);
  EXPECT_NEAR(hit->distance, 2.0f, 1e-3f) << "the ground's top is at 0";
  EXPECT_FALSE(Physics::raycast({0, 2, 0}, {0, 1, 0}, 5.0f));
}

}  // namespace
}  // namespace engine::test

