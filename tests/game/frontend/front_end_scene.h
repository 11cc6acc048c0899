// A front-end scene for the menu and level tests: a runtime with an in-memory store and input,
// a build list of `sceneCount` empty scene files in a content folder of the test's own (so the
// scene index and the scene count are real), and helpers that add a canvas, panels with a slide
// animator, buttons and texts. Objects are added after the chosen scene has been loaded.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/input_system.h"
#include "engine/core/runtime.h"
#include "engine/store/store.h"
#include "engine/ui/ui.h"
#include "game/core/game_config.h"

namespace game::test {

// The content folder, made before the runtime that reads it.
struct FrontEndContent {
  FrontEndContent() {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    m_dir = std::filesystem::temp_directory_path() /
            ("putt-frontend-" + std::to_string(stamp) + "-" + std::to_string(++s_serial));
    std::filesystem::create_directories(m_dir / "scenes");
    std::ofstream(m_dir / "scenes" / "empty.json") << R"({"objects": []})";
  }
  ~FrontEndContent() {
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
  }
  inline static int s_serial = 0;
  std::filesystem::path m_dir;
};

class FrontEndScene : private FrontEndContent {
 public:
  // A build list of `sceneCount` scenes; scene `sceneIndex` is loaded.
  explicit FrontEndScene(int sceneCount = 25, int sceneIndex = 1) : runtime(m_dir) {
    GameConfig::setPaused(false);
    store = &runtime.setService(std::make_shared<engine::Store>());
    input = &runtime.addSystem(std::make_unique<engine::InputSystem>()).input();
    std::vector<std::string> scenes;
    for (int i = 0; i < sceneCount; ++i) scenes.push_back("scenes/empty.json");
    runtime.setBuildList(scenes);
    runtime.loadSceneNow(sceneIndex);
    canvas = &scene().createObject("Canvas");
    canvas->addComponent<engine::Canvas>();
  }
  ~FrontEndScene() { GameConfig::setPaused(false); }
  FrontEndScene(const FrontEndScene&) = delete;
  FrontEndScene& operator=(const FrontEndScene&) = delete;

  engine::Scene& scene() { return runtime.scene(); }
  const std::filesystem::path& contentDir() const { return m_dir; }
  void writeContent(const std::string& relative, const std::string& text) const {
    const auto path = m_dir / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }

  // A panel filling the canvas with a slide animator, in view at start or out of view.
  engine::GameObject& panel(const std::string& name, bool startShown = true) {
    engine::GameObject& object = scene().createDormant(name, &canvas->transform());
    object.attach(std::make_unique<engine::UIRect>(), nullptr);
    static_cast<engine::UIRect*>(object.components().back().get())->stretch();
    auto animator = std::make_unique<engine::Animator>();
    animator->startShown = startShown;
    object.attach(std::move(animator), nullptr);
    scene().bringToLife(object);
    return object;
  }
  engine::Button& button(const std::string& name, engine::GameObject& parent, bool interactable = true) {
    engine::GameObject& object = scene().createObject(name, &parent.transform());
    object.addComponent<engine::UIRect>();
    engine::Button& added = object.addComponent<engine::Button>();
    added.interactable = interactable;
    return added;
  }
  engine::Text& text(const std::string& name, engine::GameObject& parent) {
    engine::GameObject& object = scene().createObject(name, &parent.transform());
    object.addComponent<engine::UIRect>();
    return object.addComponent<engine::Text>();
  }

  // Builds an object with component T whose fields `configure` sets before any hook runs.
  template <class T>
  T& dormantWith(const std::string& name, const std::function<void(T&, engine::GameObject&)>& configure = {},
                 engine::Transform* parent = nullptr) {
    engine::GameObject& object = scene().createDormant(name, parent);
    auto component = std::make_unique<T>();
    T& added = *component;
    object.attach(std::move(component), nullptr);
    if (configure) configure(added, object);
    scene().bringToLife(object);
    return added;
  }

  // The slide parameter a panel was last given (the panel switch sets it).
  static bool shown(engine::GameObject& panel) {
    return panel.getComponent<engine::Animator>()->getBool("SlideOut", true);
  }

  void run(int frames, float dt = 0.02f) {
    for (int i = 0; i < frames; ++i) runtime.frame(dt);
  }

  engine::Runtime runtime;
  engine::Store* store = nullptr;
  engine::Input* input = nullptr;
  engine::GameObject* canvas = nullptr;

};

}  // namespace game::test
