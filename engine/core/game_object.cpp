// Scene objects: activation and the enable / disable hooks of their components.
#include "engine/core/game_object.h"

#include "engine/core/registry.h"
#include "engine/core/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string name, std::uint64_t id)
    : m_scene(scene), m_name(std::move(name)), m_id(id) {}

GameObject::~GameObject() = default;

// Takes ownership and registers the component with the scene before any hook runs. On an inactive
// object it stops there, and refreshActive calls awake and onEnable once the object becomes
// active.
Component& GameObject::attach(std::unique_ptr<Component> component, const ComponentType* type) {
  Component& added = *component;
  added.m_object = this;
  added.m_type = type;
  // With a null type, the hooks that addComponent set from T stay in place.
  if (type) added.m_frameHooks = type->frameHooks;
  m_components.push_back(std::move(component));
  m_scene.registerComponent(added);
  if (!m_activeInHierarchy) return added;
  added.m_awoken = true;
  Scene::callSafely(added, "awake", [&] { added.awake(); });
  // Tested again because awake may have changed any of these. If awake calls setEnabled(false) and
  // then setEnabled(true), the second call has already run onEnable, and m_enableNotified prevents
  // another.
  if (added.m_enabled && m_activeInHierarchy && !added.m_destroyPending &&
      !added.m_enableNotified) {
    // Set before the hook, so that an onEnable that disables its own component still gets the
    // matching onDisable.
    added.m_enableNotified = true;
    m_scene.queueStart(added);
    Scene::callSafely(added, "onEnable", [&] { added.onEnable(); });
  }
  return added;
}

void GameObject::setActive(bool active) {
  if (m_activeSelf == active) return;
  m_activeSelf = active;
  refreshActive();
}

// Combines the object's own flags with the parent's stored result, so a parent must be updated
// before its children. Under an inactive parent, setActive(true) changes only m_activeSelf: the
// result stays false and no hook runs here.
void GameObject::refreshActive() {
  const Transform* parent = m_transform.parent();
  const bool shouldBeActive = m_activeSelf && !m_dormant && !m_destroyPending &&
                              (parent == nullptr || parent->gameObject().m_activeInHierarchy);
  if (shouldBeActive != m_activeInHierarchy) {
    m_activeInHierarchy = shouldBeActive;
    const bool activating = shouldBeActive;
    // Index loop: a hook may add components to this object.
    for (std::size_t i = 0; i < m_components.size(); ++i) {
      // A hook may have flipped the object back; that nested change did the rest.
      if (m_activeInHierarchy != activating) break;
      Component& component = *m_components[i];
      if (component.m_destroyPending) continue;
      if (activating) {
        if (!component.m_awoken) {
          component.m_awoken = true;
          Scene::callSafely(component, "awake", [&] { component.awake(); });
        }
        if (component.m_enabled && m_activeInHierarchy && !component.m_enableNotified) {
          component.m_enableNotified = true;
          m_scene.queueStart(component);
          Scene::callSafely(component, "onEnable", [&] { component.onEnable(); });
        }
      } else {
        // Done even for a component that is already disabled, as setEnabled(false) makes no
        // stopRoutines call itself.
        m_scene.stopRoutines(component);
        if (component.m_enableNotified) {
          component.m_enableNotified = false;
          Scene::callSafely(component, "onDisable", [&] { component.onDisable(); });
        }
      }
    }
  }
  // Copy: a hook may reparent or create children.
  const std::vector<Transform*> children = m_transform.children();
  for (Transform* child : children) {
    // Skips a child that a hook has moved to another parent since the copy was made.
    if (child->parent() == &m_transform) child->gameObject().refreshActive();
  }
}

Transform& Component::transform() const { return m_object->transform(); }
Scene& Component::scene() const { return m_object->scene(); }

bool Component::isActiveAndEnabled() const {
  return m_enabled && !m_destroyPending && m_object->m_activeInHierarchy &&
         !m_object->m_destroyPending;
}

// While the object is inactive only the flag changes; refreshActive reads it on the next
// activation. m_enableNotified keeps onEnable and onDisable strictly alternating, whichever path
// triggers them.
void Component::setEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  if (m_destroyPending || !m_object->m_activeInHierarchy) return;
  if (enabled && !m_enableNotified) {
    m_enableNotified = true;
    scene().queueStart(*this);
    Scene::callSafely(*this, "onEnable", [&] { onEnable(); });
  } else if (!enabled && m_enableNotified) {
    m_enableNotified = false;
    Scene::callSafely(*this, "onDisable", [&] { onDisable(); });
  }
}

void Component::startRoutine(Routine routine) { scene().startRoutine(*this, std::move(routine)); }
void Component::stopAllRoutines() { scene().stopRoutines(*this); }

void Component::cancelInvoke(std::string_view name) {
  scene().cancelDelayedCalls(*this, name, false);
}
bool Component::isInvoking(std::string_view name) const {
  return scene().hasDelayedCall(*this, name);
}

}  // namespace engine
