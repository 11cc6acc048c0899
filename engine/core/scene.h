// The loaded world: owns every scene object, runs the lifecycle hooks in their fixed order,
// and answers lookups by type, tag and name.
//
// [SECTION] Order of calls within one frame (Runtime::frame drives the phases in this order)
//  1. start      start() on every live component that has not started yet, in the order the
//                components became live. A component that becomes live during a frame starts
//                at the beginning of the next one, before any of its other per-frame calls.
//  2. fixed      for each fixed step due in this frame (0.02 s of scaled time each; none
//                while the time scale is 0): fixedUpdate() on every started live component,
//                then the physics step, then its contact and trigger calls.
//  3. update     update() on every started live component.
//  4. routines   waiting routines whose wait is over are resumed; then delayed calls that
//                are due run; then delayed destructions that are due are queued.
//  5. late       lateUpdate() on every started live component; then the systems move
//                drawn poses (physics interpolation) and play audio.
//  6. gui        the frame is drawn; onGUI() on every started live component.
//  7. end        objects and components destroyed during the frame get onDisable (if they
//                were enabled) and onDestroy, children before parents, and are deleted;
//                then a requested scene load takes place (see Runtime).
// "Live" means: enabled, on an object active in the hierarchy, not destroyed. Within a phase
// components are called in the order they became part of the scene (creation order); a
// component added during a phase is not called in that phase. Deactivating an object or
// disabling a component takes effect at once: onDisable runs immediately and the phases skip
// it from then on. Destroying takes effect for lookups and calls at once (the object is
// skipped), for memory at the end of the frame; Refs to it read null from then on.
//
// [SECTION] Creation
// awake() runs once, when the component is first on an active object (at addComponent for an
// active object; when the object is activated otherwise); onEnable() right after it and every
// time the component becomes live again. For an object tree created from a scene or template
// file, all fields and references are set before any awake, then awake / onEnable run object
// by object, parent before children, components in file order.
#pragma once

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

  // --- phases, driven by the Runtime in the order documented above ---
  void runStarts();
  void runFixedUpdate();
  void runUpdate();
  void runRoutinesAndDelayedCalls();
  void runLateUpdate();
  void runGUI();
  void endFrame();

  // --- for loaders and the runtime ---
  // An object that is not live yet: components can be attached and fields set without any
  // hook running. `bringToLife` makes a tree of such objects part of the scene.
  GameObject& createDormant(std::string name, Transform* parent);
  void bringToLife(GameObject& root);
  // Destroys every object not kept across loads, at once, with their hooks.
  void unloadForSceneChange();
  void notifySceneLoaded(int sceneIndex);

  // Per-component calls, invoked by Component.
  void startRoutine(Component& owner, Routine routine);
  void stopRoutines(const Component& owner);
  void addDelayedCall(Component& owner, std::string name, std::function<void()> call,
                      double delaySeconds, double repeatSeconds);
  void cancelDelayedCalls(const Component& owner, std::string_view name, bool allNames);
  bool hasDelayedCall(const Component& owner, std::string_view name) const;

  // Called by GameObject when a component joins or becomes live.
  void registerComponent(Component& component);
  void queueStart(Component& component);
  void markForDestruction(GameObject& object);

  // Runs a hook, logging (not propagating) what it throws, so one failing component does not
  // stop the frame for the others. A ContentError is the exception: bad or missing content
  // found by a hook (a template it must copy) stops the game like a bad scene file does.
  static void callSafely(Component& component, const char* hook, const std::function<void()>& call);

 private:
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
  void forEachLive(Hook hook, const char* hookName);
  void destroyNow(GameObject& object);
  void removeDeadComponents();
  bool routineReady(const RoutineEntry& entry) const;
  void scheduleRoutine(RoutineEntry& entry);

  Runtime& m_runtime;
  std::uint64_t m_nextObjectId = 1;
  std::vector<std::unique_ptr<GameObject>> m_objects;  // every object, in creation order
  std::vector<Component*> m_components;  // every component, in the order it joined
  mutable std::vector<std::unique_ptr<TypeList>> m_typeLists;  // by typeSlot, filled on demand
  std::vector<Ref<Component>> m_pendingStarts;
  std::vector<std::unique_ptr<RoutineEntry>> m_routines;
  std::vector<std::unique_ptr<DelayedCall>> m_delayedCalls;
  std::vector<DelayedDestroy> m_delayedDestroys;
  std::vector<Ref<Component>> m_destroyedComponents;
  bool m_destructionQueued = false;
};

}  // namespace engine
