// A small hole built in code for the game's tests: a runtime with physics, input and an
// in-memory store, and helpers that add the pieces a hole is made of (ground, walls and
// triggers, the cup, the hole controller on the "Game" object, the ball, the aim camera),
// plus a recorder of everything the hubs announce and a content folder of the test's own.
//
// Hub lists are class-level and outlive a runtime; components leave them when they are
// disabled, so every test builds its own HoleScene and lets it go at the end.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/components/input_system.h"
#include "engine/components/physics_components.h"
#include "engine/components/physics_system.h"
#include "engine/components/render_components.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "game/ball/ball_script.h"
#include "game/core/game_config.h"
#include "game/ball/game_script.h"
#include "game/core/hubs.h"
#include "game/core/network_manager_hub.h"
#include "game/presentation/aim_camera.h"

namespace game::test {

// Notes every hub event while enabled, in the order they arrive.
class HubRecorder : public engine::Component {
 public:
  // Repeats are kept, so a test can check the sequence here and, through the two count helpers,
  // how often a name came.
  std::vector<std::string> holeStates;
  std::vector<std::string> ballModes;
  int gameStarts = 0;
  int gameOvers = 0;
  int finishHoles = 0;
  int timeouts = 0;
  // Borrowed pointers. An entry stays after its ball is destroyed, so from then on it is good for
  // comparing addresses only.
  std::vector<BallScript*> foundBalls;

  int holeStateCount(std::string_view name) const { return count(holeStates, name); }
  int ballModeCount(std::string_view name) const { return count(ballModes, name); }

  // Each subscription has its twin in onDisable. A hub added here needs one there too, or its list
  // would still name this recorder after the runtime is gone.
  void onEnable() override {
    GameManager::onEnterState.subscribe(*this, &HubRecorder::onHoleState);
    BallManager::onEnterState.subscribe(*this, &HubRecorder::onBallMode);
    BaseGameManager::onGameStart.subscribe(*this, &HubRecorder::onGameStart);
    BaseGameManager::onGameOver.subscribe(*this, &HubRecorder::onGameOver);
    BaseGameManager::onTimeout.subscribe(*this, &HubRecorder::onTimeout);
    GolfManager::onFinishHole.subscribe(*this, &HubRecorder::onFinishHole);
    NetworkManagerHub::onFindBall.subscribe(*this, &HubRecorder::onFindBall);
  }
  void onDisable() override {
    GameManager::onEnterState.unsubscribe(*this, &HubRecorder::onHoleState);
    BallManager::onEnterState.unsubscribe(*this, &HubRecorder::onBallMode);
    BaseGameManager::onGameStart.unsubscribe(*this, &HubRecorder::onGameStart);
    BaseGameManager::onGameOver.unsubscribe(*this, &HubRecorder::onGameOver);
    BaseGameManager::onTimeout.unsubscribe(*this, &HubRecorder::onTimeout);
    GolfManager::onFinishHole.unsubscribe(*this, &HubRecorder::onFinishHole);
    NetworkManagerHub::onFindBall.unsubscribe(*this, &HubRecorder::onFindBall);
  }

 private:
  // Exact matches only; a name that never came gives 0.
  static int count(const std::vector<std::string>& names, std::string_view name) {
    int n = 0;
    for (const auto& entry : names) n += entry == name ? 1 : 0;
    return n;
  }
  void onHoleState(const std::string& name) { holeStates.push_back(name); }
  void onBallMode(const std::string& name) { ballModes.push_back(name); }
  void onGameStart() { ++gameStarts; }
  // Wins and losses count alike; the flag itself is not kept.
  void onGameOver(bool /*victory*/) { ++gameOvers; }
  void onTimeout() { ++timeouts; }
  void onFinishHole() { ++finishHoles; }
  void onFindBall(BallScript& ball) { foundBalls.push_back(&ball); }
};

// A content folder in the temp directory, removed with the object.
class TempContent {
 public:
  // The clock stamp tells apart runs of the test program, and the serial tells apart two objects
  // made within one tick of the same run.
  TempContent() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_dir = std::filesystem::temp_directory_path() /
            ("putt-gametests-" + std::to_string(stamp) + "-" + std::to_string(++s_serial));
    std::filesystem::create_directories(m_dir);
  }
  // The error_code form reports a failed removal instead of throwing; an exception leaving a
  // destructor would end the whole test program.
  ~TempContent() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  // A copy would share the folder, and the first of the two to go would delete it under the other.
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  const std::filesystem::path& dir() const { return m_dir; }
  // `relative` may name subfolders, which are made on the way. An existing file is replaced, and
  // the stream closes at the end of its statement, so the text can be read as soon as this
  // returns.
  void write(const std::string& relative, const std::string& text) const {
    const auto path = m_dir / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

 private:
  inline static int s_serial = 0;
  std::filesystem::path m_dir;
};

// The defaults give a ball of mass 1 with no drag of either kind, so a test that wants the ball
// slowed by drag has to ask for it.
struct BallSetup {
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.0f;
  bool gravity = true;
  float radius = 0.1f;
  engine::PhysicMaterial material{0.4f, 0.4f, 0.35f, engine::CombineRule::Average,
                                  engine::CombineRule::Average};
  // Called before the controller is attached and before the ball goes live, so its values are in
  // place when the controller first runs.
  std::function<void(BallScript&)> configure{};  // scene-set values of the ball controller
  // Components attached to the ball before and after its controller (contacts reach the
  // components of an object in that order).
  std::function<void(engine::GameObject&)> beforeScript{};
  // Both hooks get the object still dormant, with its collider and body already on it.
  std::function<void(engine::GameObject&)> afterScript{};
};

// The runtime owns all that the helpers build; the references they return are borrowed and end
// with the object or with this scene. Most helpers build an object dormant, fill it in and only
// then bring it to life, so that no component starts on half-set values.
class HoleScene {
 public:
  // The pause flag belongs to the class, not to a runtime, so a value left by an earlier test is
  // cleared first. The recorder is made here, before a test adds its own pieces, so it also hears
  // what they announce as they come to life.
  explicit HoleScene(std::filesystem::path contentDir = {}) : runtime(std::move(contentDir)) {
    GameConfig::setPaused(false);
    runtime.setService(std::make_shared<engine::Store>());
    runtime.addSystem(std::make_unique<engine::PhysicsSystem>());
    m_input = &runtime.addSystem(std::make_unique<engine::InputSystem>()).input();
    recorder = &scene().createObject("Recorder").addComponent<HubRecorder>();
  }
  // A destructor's body runs before the members go, so the flag is already cleared while the
  // runtime takes its objects down.
  ~HoleScene() { GameConfig::setPaused(false); }
  HoleScene(const HoleScene&) = delete;
  HoleScene& operator=(const HoleScene&) = delete;

  engine::Scene& scene() { return runtime.scene(); }
  engine::Input& input() { return *m_input; }

  // A static box (or trigger volume) centred at `at`.
  engine::GameObject& box(const std::string& name, glm::vec3 at, glm::vec3 size,
                          std::string_view layer = "Default", glm::quat rotation = {1, 0, 0, 0},
                          bool trigger = false, engine::PhysicMaterial material = {}) {
    // Layer, size and trigger flag are all set while the object sleeps; the box enters the scene
    // complete.
    engine::GameObject& object = scene().createDormant(name, nullptr);
    object.transform().setPositionAndRotation(at, rotation);
    object.setLayer(engine::layerIndex(layer));
    auto collider = std::make_unique<engine::BoxCollider>();
    collider->size = size;
    collider->isTrigger = trigger;
    collider->material = material;
    object.attach(std::move(collider), nullptr);
    scene().bringToLife(object);
    return object;
  }
  // A trigger volume carrying component T, whose fields `configure` sets before it lives.
  template <class T>
  T& triggerWith(const std::string& name, glm::vec3 at, glm::vec3 size,
                 const std::function<void(T&)>& configure = {}) {
    engine::GameObject& object = scene().createDormant(name, nullptr);
    object.transform().setPosition(at);
    auto collider = std::make_unique<engine::BoxCollider>();
    collider->size = size;
    collider->isTrigger = true;
    object.attach(std::move(collider), nullptr);
    auto component = std::make_unique<T>();
    // Taken before the move below. Moving the unique_ptr hands over ownership but leaves the
    // component at its address, so the reference stays good.
    T& added = *component;
    if (configure) configure(added);
    object.attach(std::move(component), nullptr);
    scene().bringToLife(object);
    return added;
  }
  // The slab is 0.2 thick with its centre at -0.1, so its top is at y = 0 and a ball of radius 0.1
  // rests with its centre at y = 0.1. It reaches 20 units each way from the origin.
  engine::GameObject& ground() { return box("Ground", {0, -0.1f, 0}, {40, 0.2f, 40}, "Ground"); }

  // Only a tagged place: it has no collider, so the ball rolls across it unless a script acts.
  engine::GameObject& cup(glm::vec3 at) {
    engine::GameObject& object = scene().createObject("Cup");
    object.setTag("Hole");
    object.transform().setPosition(at);
    return object;
  }

  // Without `configure` the controller keeps its own default values.
  GameScript& game(const std::function<void(GameScript&)>& configure = {}) {
    engine::GameObject& object = scene().createDormant("Game", nullptr);
    object.setTag("Game");
    auto component = std::make_unique<GameScript>();
    GameScript& added = *component;
    if (configure) configure(added);
    object.attach(std::move(component), nullptr);
    scene().bringToLife(object);
    return added;
  }

  // The order of attaching is collider, body, `beforeScript`, controller, `afterScript`. Contact
  // tests depend on it, so a new part should not be slipped in without checking them.
  BallScript& ball(glm::vec3 at, const BallSetup& setup = {}) {
    engine::GameObject& object = scene().createDormant("Ball", nullptr);
    object.setTag("Player");
    object.setLayer(engine::layerIndex("Ball"));
    object.transform().setPosition(at);
    auto sphere = std::make_unique<engine::SphereCollider>();
    sphere->radius = setup.radius;
    sphere->material = setup.material;
    object.attach(std::move(sphere), nullptr);
    auto body = std::make_unique<engine::Rigidbody>();
    body->mass = setup.mass;
    body->drag = setup.drag;
    body->angularDrag = setup.angularDrag;
    body->useGravity = setup.gravity;
    // Set for each ball, whatever the setup says: at 20 units per second a ball moves 0.4 in 0.02
    // s, twice its default diameter, and could otherwise skip a thin wall between two steps.
    body->continuous = true;
    object.attach(std::move(body), nullptr);
    if (setup.beforeScript) setup.beforeScript(object);
    auto script = std::make_unique<BallScript>();
    BallScript& added = *script;
    if (setup.configure) setup.configure(added);
    object.attach(std::move(script), nullptr);
    if (setup.afterScript) setup.afterScript(object);
    scene().bringToLife(object);
    return added;
  }

  // The engine camera is attached first, so the aim camera already has it on the same object when
  // both come to life.
  AimCamera& aimCamera(float rotateTowardsTime, glm::vec3 at = {0, 5, -8},
                       glm::quat rotation = {1, 0, 0, 0}) {
    engine::GameObject& object = scene().createDormant("Main Camera", nullptr);
    object.setTag("MainCamera");
    object.transform().setPositionAndRotation(at, rotation);
    object.attach(std::make_unique<engine::Camera>(), nullptr);
    auto camera = std::make_unique<AimCamera>();
    AimCamera& added = *camera;
    added.rotateTowardsTime = rotateTowardsTime;
    object.attach(std::move(camera), nullptr);
    scene().bringToLife(object);
    return added;
  }

  // What the match flow manager does once the ball is placed.
  void announceBall(BallScript& ball) { NetworkManagerHub::onFindBall.raise(ball); }

  // With the default `dt` a frame lasts as long as one physics step, so a number of frames can be
  // read as a number of steps. Zero frames do nothing.
  void run(int frames, float dt = engine::Time::FIXED_DELTA_TIME) {
    for (int i = 0; i < frames; ++i) runtime.frame(dt);
  }

  // Declared ahead of the two pointers below, which point into it and own nothing.
  engine::Runtime runtime;
  HubRecorder* recorder = nullptr;

 private:
  engine::Input* m_input = nullptr;
};

// Needs a ball that carries a Rigidbody, as those from HoleScene::ball do; the pointer is not
// checked.
inline engine::Rigidbody& bodyOf(BallScript& ball) { return *ball.getComponent<engine::Rigidbody>(); }

}  // namespace game::test
