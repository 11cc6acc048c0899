// The loaded world: owns every scene object, runs the lifecycle hooks in their fixed order,
// and answers lookups by type, tag and name.
//
// [SECTION] Order of calls within one frame
// The frame's phases, the systems' hooks among them, and what "live" means are written once, in
// engine/core/frame_order.h; Runtime::frame drives the phases below in that order.
//
// [SECTION] Creation
// awake() runs once, when the component is first on an active object (at addComponent for an
// active object; when the object is activated otherwise); onEnable() right after it and every
// time the component becomes live again. For an object tree created from a scene or template
// file, all fields and references are set before any awake, then awake / onEnable run object
// by object, parent before children, components in file order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace engine {

class Runtime;
class Time;

class Scene {
 public:
  explicit Scene(Runtime& runtime);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Runtime& runtime() const { return m_runtime; }
  Time& time() const;

  // A new, active object at the root (or under `parent`), live at once.
  GameObject& createObject(std::string name, Transform* parent = nullptr);

  // Destroys at the end of this frame, or `delaySeconds` of scaled time later.
  void destroy(GameObject& object, float delaySeconds = 0.0f);
  void destroy(Component& component);
  // Keeps a root object and its subtree alive across scene loads.
  void keepAcrossLoads(GameObject& object);

  // --- lookups; destroyed objects are never returned ---
  // An active object by name, or by a slash-separated path from a root ("Canvas/Panel/Start").
  GameObject* find(std::string_view nameOrPath) const;
  GameObject* findWithTag(std::string_view tag) const;
  std::vector<GameObject*> findObjectsWithTag(std::string_view tag) const;
  // Any object, active or not, by path from a root.
  GameObject* findByPath(std::string_view path) const;
  std::vector<GameObject*> rootObjects() const;
  int objectCount() const;

  // By type, in the order the components joined the scene. Each queried type keeps its own
  // list, filled by one scan at its first query and kept up to date as components join and
  // leave, so a per-frame lookup costs the matching components, not every component.
  template <class T>
  T* findObjectOfType(bool includeInactive = false) const {
    for (Component* component : typeList<T>()) {
      if (isFound(*component, includeInactive)) return castTo<T>(component);
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> found;
    for (Component* component : typeList<T>()) {
      if (isFound(*component, includeInactive)) found.push_back(castTo<T>(component));
    }
    return found;
  }

  // The GUI pass: onGUI() on every started live component. The Runtime runs it, or the system
  // that draws the GUI does, inside its render (see engine/core/frame_order.h).
  void runGUI();

  // --- for loaders and the runtime ---
  // An object that is not live yet: components can be attached and fields set without any
  // hook running. `bringToLife` makes a tree of such objects part of the scene.
  GameObject& createDormant(std::string name, Transform* parent);
  void bringToLife(GameObject& root);
  // Removes dormant trees that never came to life (a failed load's objects); no hook runs.
  void discardDormant(const std::vector<GameObject*>& roots);
  // Destroys every object not kept across loads, at once, with their hooks.
  void unloadForSceneChange();

  // Per-component calls, invoked by Component.
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);
  void addDelayedCall(Component& owner, std::string name, std::function<void()> call,
                      double delaySeconds, double repeatSeconds);
  void cancelDelayedCalls(const Component& owner, std::string_view name, bool allNames);
  bool hasDelayedCall(const Component& owner, std::string_view name) const;

  // Runs a hook, logging (not propagating) what it throws, so one failing component does not
  // stop the frame for the others. A ContentError is the exception: bad or missing content
  // found by a hook (a template it must copy) stops the game like a bad scene file does.
  static void callSafely(Component& component, const char* hook, const std::function<void()>& call);

 private:
  // The frame's phases and the bookkeeping of objects and components are the engine's own:
  // the Runtime drives the phases, GameObject and Component report joins, starts and ends.
  friend class Runtime;
  friend class GameObject;
  friend class Component;

  // --- phases, driven by the Runtime in the order of engine/core/frame_order.h ---
  void runStarts();
  void runFixedUpdate();
  void runUpdate();
  void runRoutinesAndDelayedCalls();
  void runLateUpdate();
  void endFrame();
  void notifySceneLoaded(int sceneIndex);

  // Called by GameObject and Component when a component joins or becomes live, and when an
  // object is destroyed.
  void registerComponent(Component& component);
  void queueStart(Component& component);
  void markForDestruction(GameObject& object);

  struct RoutineEntry;
  struct DelayedCall;
  struct DelayedDestroy {
    Ref<GameObject> object;
    double dueTime;
  };

  // The components of one queried type (or of its subclasses), in join order.
  struct TypeList {
    bool (*matches)(Component*) = nullptr;
    std::vector<Component*> members;
  };
  static std::size_t nextTypeSlot();
  template <class T>
  static std::size_t typeSlot() {
    static const std::size_t slot = nextTypeSlot();
    return slot;
  }
  template <class T>
  const std::vector<Component*>& typeList() const {
    const std::size_t slot = typeSlot<T>();
    if (slot >= m_typeLists.size()) m_typeLists.resize(slot + 1);
    if (!m_typeLists[slot]) {
      m_typeLists[slot] = std::make_unique<TypeList>();
      fillTypeList(*m_typeLists[slot], [](Component* c) { return dynamic_cast<T*>(c) != nullptr; });
    }
    return m_typeLists[slot]->members;
  }
  template <class T>
  static T* castTo(Component* component) {
    if constexpr (std::is_base_of_v<Component, T>) {
      return static_cast<T*>(component);
    } else {
      return dynamic_cast<T*>(component);  // an interface beside Component
    }
  }
  void fillTypeList(TypeList& list, bool (*matches)(Component*)) const;
  static bool isFound(const Component& component, bool includeInactive);

  template <class Hook>
  void forEachLive(const std::vector<Component*>& list, Hook hook, const char* hookName);
  void destroyNow(GameObject& object);
  void removeDeadComponents();
  bool routineReady(const RoutineEntry& entry) const;
  void scheduleRoutine(RoutineEntry& entry);

  Runtime& m_runtime;
  std::uint64_t m_nextObjectId = 1;
  std::vector<std::unique_ptr<GameObject>> m_objects;  // every object, in creation order
  std::vector<Component*> m_components;  // every component, in the order it joined
  // Per phase (fixed step, update, late update, GUI): the components whose type overrides
  // its hook, in the order they joined.
  std::array<std::vector<Component*>, 4> m_phaseLists;
  mutable std::vector<std::unique_ptr<TypeList>> m_typeLists;  // by typeSlot, filled on demand
  std::vector<Ref<Component>> m_pendingStarts;
  std::vector<std::unique_ptr<RoutineEntry>> m_routines;
  std::vector<std::unique_ptr<DelayedCall>> m_delayedCalls;
  std::vector<DelayedDestroy> m_delayedDestroys;
  std::vector<Ref<Component>> m_destroyedComponents;
  bool m_destructionQueued = false;
};

}  // namespace engine
