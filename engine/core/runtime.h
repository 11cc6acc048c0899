// One running game: the scene, the clocks, the build list of scene files, the resources,
// the engine systems (physics, input, rendering, audio plug in as Systems) and the frame.
//
// A Runtime makes itself the current one while it lives, so that class-level game code
// (the pause flag, event hubs) can reach the time scale: `Runtime::current()`.
//
// [SECTION] One frame (frame(seconds))
// The order of one frame, the systems' hooks (System below) among the scene's component
// phases, is written once in engine/core/frame_order.h.
//
// [SECTION] Scene loads
// loadScene(index) takes effect after the current frame: every object not kept across loads
// is destroyed (onDisable, onDestroy), the scene file is read and its objects brought to
// life, then every live component, kept ones included, gets onSceneLoaded(index). A content
// error in the file is fatal: it is logged and thrown as ContentError from frame().
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/field_codecs.h"
#include "engine/core/frame_order.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

class Runtime;

// An engine subsystem driven by the frame. Every hook is optional; when each runs is written in
// engine/core/frame_order.h. Systems are called in the order they were added.
class System {
 public:
  virtual ~System() = default;
  virtual void beginFrame(Runtime& /*runtime*/) {}
  virtual void fixedStep(Runtime& /*runtime*/) {}
  // Once per frame after the fixed steps (also in frames without a step), before update.
  virtual void afterFixedSteps(Runtime& /*runtime*/) {}
  virtual void lateFrame(Runtime& /*runtime*/) {}
  // Draws the frame; a system that returns true from drawsGUI runs scene().runGUI() inside.
  virtual void render(Runtime& /*runtime*/) {}
  virtual bool drawsGUI() const { return false; }
  virtual void endFrame(Runtime& /*runtime*/) {}
  // Before the objects of a scene are unloaded, and after a new scene is in place.
  virtual void beforeSceneUnload(Runtime& /*runtime*/) {}
  virtual void afterSceneLoad(Runtime& /*runtime*/, int /*sceneIndex*/) {}
};

class Runtime {
 public:
  // `contentDir` holds build.json (the build list), scenes and resources.
  explicit Runtime(std::filesystem::path contentDir = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime created last and still alive; null when there is none.
  static Runtime* current();

  Scene& scene() { return *m_scene; }
  Time& time() { return m_time; }
  Resources& resources() { return m_resources; }

  // --- systems ---
  template <class T>
  T& addSystem(std::unique_ptr<T> system) {
    T& added = *system;
    m_systemsByType[typeid(T)] = system.get();
    m_systems.push_back(std::move(system));
    return added;
  }
  template <class T>
  T* system() const {
    auto it = m_systemsByType.find(typeid(T));
    return it == m_systemsByType.end() ? nullptr : static_cast<T*>(it->second);
  }

  // --- services: objects of any type the runtime holds for game code (the store, ...) ---
  template <class T>
  T& setService(std::shared_ptr<T> service) {
    T& held = *service;
    m_services[typeid(T)] = std::move(service);
    return held;
  }
  template <class T>
  T* service() const {
    auto it = m_services.find(typeid(T));
    return it == m_services.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // --- the build list and scene loads ---
  // Reads build.json from the content folder; throws ContentError when it is missing or bad.
  void loadBuildList();
  void setBuildList(std::vector<std::string> scenePaths) { m_buildList = std::move(scenePaths); }
  int sceneCount() const { return static_cast<int>(m_buildList.size()); }
  // The scene file of `index` in the build list (empty outside it).
  std::string scenePath(int index) const {
    return index >= 0 && index < sceneCount() ? m_buildList[static_cast<std::size_t>(index)] : std::string();
  }
  int currentSceneIndex() const { return m_currentScene; }
  // Requests a load after the current frame. An index outside the build list is logged and
  // ignored.
  void loadScene(int index);
  // Loads at once (start-up, tests). Throws ContentError.
  void loadSceneNow(int index);

  // --- templates ---
  // Copies a template from resources ("Offline/Ball 1") into the scene at a pose. Logs and
  // returns null when there is no such template.
  GameObject* instantiate(const std::string& templatePath, glm::vec3 position,
                          glm::quat rotation, Transform* parent = nullptr);
  GameObject* instantiate(const TemplateRef& ref, glm::vec3 position, glm::quat rotation,
                          Transform* parent = nullptr) {
    return instantiate(ref.path, position, rotation, parent);
  }
  // Copies an object of the scene that came from a file (its tree as the file describes it).
  GameObject* instantiate(const GameObject& original, glm::vec3 position, glm::quat rotation,
                          Transform* parent = nullptr);

  // --- the frame ---
  void frame(float unscaledSeconds);
  void requestQuit() { m_quitRequested = true; }
  bool quitRequested() const { return m_quitRequested; }

 private:
  void performSceneLoad(int index);

  Time m_time;
  Resources m_resources;
  std::unique_ptr<Scene> m_scene;
  std::vector<std::unique_ptr<System>> m_systems;
  std::unordered_map<std::type_index, System*> m_systemsByType;
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_services;
  std::vector<std::string> m_buildList;
  int m_currentScene = -1;
  std::optional<int> m_pendingScene;
  bool m_quitRequested = false;
  Runtime* m_previous = nullptr;
};

}  // namespace engine
