// A scene object: name, tag, layer, active flag, its transform and the components it owns.
//
// Only the Scene creates objects (`scene.createObject`, instantiation, scene files) and only
// the Scene deletes them, at the end of the frame in which they were destroyed. An object is
// active in the hierarchy when it and all its ancestors are active; components of an object
// that is not get no calls.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

class GameObject : public Tracked {
 public:
  // Objects are made by their scene (Scene::createObject, createDormant), never directly.
  ~GameObject() override;

  Scene& scene() const { return m_scene; }
  // Unique within the process, never reused; the physics layer keys bodies by it.
  std::uint64_t id() const { return m_id; }

  const std::string& name() const { return m_name; }
  void setName(std::string name) { m_name = std::move(name); }
  const std::string& tag() const { return m_tag; }
  void setTag(std::string tag) { m_tag = std::move(tag); }
  bool compareTag(std::string_view tag) const { return m_tag == tag; }
  int layer() const { return m_layer; }
  void setLayer(int layer) { m_layer = layer; }

  Transform& transform() { return m_transform; }
  const Transform& transform() const { return m_transform; }

  bool activeSelf() const { return m_activeSelf; }
  bool activeInHierarchy() const { return m_activeInHierarchy; }
  // Activating an object calls awake (first time) and onEnable on the components that become
  // live, parent before children; deactivating calls onDisable on them and stops their routines.
  void setActive(bool active);
  bool isDestroyed() const { return m_destroyPending; }

  // Adds a component of type T. When the object is active, awake and then onEnable run before
  // this returns.
  template <class T, class... Args>
  T& addComponent(Args&&... args) {
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    component->m_frameHooks = frameHooksOf<T>();
    T& ref = *component;
    attach(std::move(component), nullptr);
    return ref;
  }
  // Adds an already built component (the scene loader's path); `type` may be null.
  Component& attach(std::unique_ptr<Component> component, const struct ComponentType* type);

  template <class T>
  T* getComponent() const {
    for (const auto& component : m_components) {
      if (component->m_destroyPending) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> found;
    for (const auto& component : m_components) {
      if (component->m_destroyPending) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    }
    return found;
  }
  // Searches this object, then its descendants depth first.
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    collectInChildren<T>(found, includeInactive, true);
    return found.empty() ? nullptr : found.front();
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    collectInChildren<T>(found, includeInactive, false);
    return found;
  }
  // Searches this object, then its ancestors.
  template <class T>
  T* getComponentInParent() const {
    for (const Transform* at = &m_transform; at; at = at->parent()) {
      if (T* found = at->gameObject().getComponent<T>()) return found;
    }
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

 private:
  GameObject(Scene& scene, std::string name, std::uint64_t id);

  friend class Scene;
  friend class Transform;
  friend class Component;
  friend class SceneFile;

  template <class T>
  void collectInChildren(std::vector<T*>& found, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !m_activeInHierarchy) return;
    for (const auto& component : m_components) {
      if (component->m_destroyPending) continue;
      if (auto* typed = dynamic_cast<T*>(component.get())) {
        found.push_back(typed);
        if (firstOnly) return;
      }
    }
    for (const Transform* child : m_transform.children()) {
      child->gameObject().collectInChildren<T>(found, includeInactive, firstOnly);
      if (firstOnly && !found.empty()) return;
    }
  }
  // Recomputes activeInHierarchy for this subtree and runs the enable / disable hooks.
  void refreshActive();

  Scene& m_scene;
  std::string m_name;
  std::uint64_t m_id;
  std::string m_tag = "Untagged";
  int m_layer = 0;
  bool m_activeSelf = true;
  bool m_activeInHierarchy = false;  // set by the scene once the object is in place
  bool m_destroyPending = false;
  bool m_keepAcrossLoads = false;
  bool m_dormant = false;  // created by a loader and not yet brought to life
  // The file description this object was built from (for copies of scene objects).
  std::shared_ptr<const nlohmann::json> m_sourceNode;
  std::string m_sourceFile;
  Transform m_transform{*this};
  std::vector<std::unique_ptr<Component>> m_components;
};

template <class T>
T* Component::getComponent() const {
  return m_object->getComponent<T>();
}

}  // namespace engine
