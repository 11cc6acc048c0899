// The base of every behaviour attached to a scene object, and the hooks the scene calls.
//
// Only a GameObject creates components (`object.addComponent<T>()`) and only the scene
// destroys them. The hooks and their order are written down once, in scene.h; in short:
//   awake -> onEnable -> start (before the first frame the component takes part in) ->
//   every frame: fixedUpdate (per fixed step) / update / lateUpdate / onGUI -> onDisable ->
//   onDestroy.
// A disabled component, or one on an inactive object, gets no per-frame, fixed-step, GUI,
// contact or trigger calls, and keeps all its state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
class Runtime;
struct ComponentType;
struct Collision;
class Collider;

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override = default;

  // Per-frame hooks, as bits: a phase of the frame visits only the components whose type
  // overrides its hook, so the many components that only draw or collide cost nothing there.
  enum FrameHook : std::uint8_t {
    HOOK_FIXED_UPDATE = 1,
    HOOK_UPDATE = 2,
    HOOK_LATE_UPDATE = 4,
    HOOK_GUI = 8,
    ALL_FRAME_HOOKS = 15,
  };
  // The hooks this component's type overrides (frameHooksOf below); all of them for a
  // component built outside addComponent and the registry, whose type is not known.
  std::uint8_t frameHooks() const { return m_frameHooks; }

  GameObject& gameObject() const { return *m_object; }
  Transform& transform() const;
  Scene& scene() const;
  // Name of the registered type, or "" for a type that was never registered.
  std::string_view typeName() const;

  bool enabled() const { return m_enabled; }
  // Enabling calls onEnable (when the object is active in the hierarchy); disabling calls
  // onDisable. Calls from inside the component's own hooks are allowed.
  void setEnabled(bool enabled);
  // Enabled, on an object that is active in the hierarchy, and not being destroyed.
  bool isActiveAndEnabled() const;

  // Component lookups on the own object, forwarded for brevity.
  template <class T> T* getComponent() const;

  // Timed routines (see routine.h). A routine runs until its first wait at once, then on
  // later frames. Routines stop when the object becomes inactive or the component is
  // destroyed; disabling only the component does not stop them.
  void startRoutine(Routine routine);
  void stopAllRoutines();

  // Delayed calls on scaled time: `name` is a method declared with the component's type
  // (registry.h). They keep running while the component is disabled and end when it is
  // destroyed. A name the type does not declare is logged and ignored.
  void invoke(std::string_view name, float delaySeconds);
  void invokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds);
  void cancelInvoke(std::string_view name);
  bool isInvoking(std::string_view name) const;

  // Hooks. All run on the main thread; each may create, activate, deactivate and destroy
  // objects (the effects of destruction are deferred to the end of the frame).
  virtual void awake() {}
  virtual void onEnable() {}
  virtual void start() {}
  virtual void fixedUpdate() {}
  virtual void update() {}
  virtual void lateUpdate() {}
  virtual void onGUI() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}
  // Called on every live component after a scene load, including those kept across it.
  virtual void onSceneLoaded(int /*sceneIndex*/) {}
  // Contacts and triggers, delivered after the physics step that found them (physics.h).
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onCollisionStay(const Collision& /*collision*/) {}
  virtual void onCollisionExit(const Collision& /*collision*/) {}
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}

 private:
  friend class GameObject;
  friend class Scene;

  GameObject* m_object = nullptr;
  const ComponentType* m_type = nullptr;
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_started = false;
  bool m_enableNotified = false;  // onEnable called and not yet matched by onDisable
  bool m_destroyPending = false;  // destroy() was called: skipped by calls and lookups
  bool m_destroyed = false;       // onDestroy ran; freed before the next frame
  std::uint8_t m_frameHooks = ALL_FRAME_HOOKS;
};

// The per-frame hooks type T overrides (itself or through a base between it and Component).
// A hook the type makes inaccessible or ambiguous counts as overridden: such a type is visited.
template <class T>
constexpr std::uint8_t frameHooksOf() {
  using Inherited = void (Component::*)();
  std::uint8_t hooks = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::fixedUpdate), Inherited>; })
    hooks |= Component::HOOK_FIXED_UPDATE;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::update), Inherited>; })
    hooks |= Component::HOOK_UPDATE;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::lateUpdate), Inherited>; })
    hooks |= Component::HOOK_LATE_UPDATE;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::onGUI), Inherited>; })
    hooks |= Component::HOOK_GUI;
  return hooks;
}

}  // namespace engine
