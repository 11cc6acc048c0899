// The component registry and the by-name parts of Component; see registry.h.
#include "engine/core/registry.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/scene.h"
#include "engine/log/log.h"

namespace engine {

// Linear search in registration order, so if a name was bound twice the first binding wins.
const FieldBinding* ComponentType::findField(std::string_view fieldName) const {
  for (const FieldBinding& binding : fields)
    if (binding.name == fieldName) return &binding;
  return nullptr;
}

// The pointer refers to the map's own entry and stays valid while that entry exists;
// invokeRepeating relies on this by keeping it inside a delayed call.
const std::function<void(Component&)>* ComponentType::findMethod(std::string_view methodName) const {
  auto it = methods.find(methodName);
  return it == methods.end() ? nullptr : &it->second;
}

// Built on first use, because PUTT_COMPONENT registers from static initialisers in other source
// files, whose order across files is not fixed.
ComponentRegistry& ComponentRegistry::instance() {
  static ComponentRegistry registry;
  return registry;
}

ComponentType& ComponentRegistry::add(ComponentType type) {
  if (m_byName.count(type.name) != 0) {
    std::fprintf(stderr, "component type \"%s\" is registered twice; give one of them another name\n",
                 type.name.c_str());
    std::abort();
  }
  // Each entry has its own heap allocation, so the reference returned here, which
  // registerComponentType goes on to fill with fields and methods, survives the move into the map
  // and later registrations.
  auto owned = std::make_unique<ComponentType>(std::move(type));
  ComponentType& added = *owned;
  // Registering one class under two names keeps both names, but lookup by type then gives the
  // entry added last.
  m_byType[added.type] = &added;
  m_byName.emplace(added.name, std::move(owned));
  return added;
}

const ComponentType* ComponentRegistry::find(std::string_view name) const {
  auto it = m_byName.find(name);
  return it == m_byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentRegistry::find(std::type_index type) const {
  auto it = m_byType.find(type);
  return it == m_byType.end() ? nullptr : it->second;
}

std::vector<std::string> ComponentRegistry::names() const {
  std::vector<std::string> all;
  for (const auto& [name, type] : m_byName) all.push_back(name);
  return all;
}

std::string componentTypeName(const std::type_info& type) {
  const ComponentType* found = ComponentRegistry::instance().find(std::type_index(type));
  return found ? found->name : std::string(type.name());
}

// Takes the rotation as three Euler angles and converts them; an angle that the vector reader
// leaves unset counts as 0.
void FieldCodec<glm::quat>::read(const nlohmann::json& value, glm::quat& out,
                                 FieldContext& context) {
  glm::vec3 degrees(0.0f);
  FieldCodec<glm::vec3>::read(value, degrees, context);
  out = quatFromEuler(degrees);
}

// --- Component: the parts that need the registry ---

static const ComponentType* typeOf(const Component& component, const ComponentType* known) {
  // A component added through addComponent has no type passed to attach, so fall back to its
  // dynamic type; typeid sees the derived class because Component is polymorphic.
  return known ? known : ComponentRegistry::instance().find(std::type_index(typeid(component)));
}

std::string_view Component::typeName() const {
  const ComponentType* type = typeOf(*this, m_type);
  return type ? std::string_view(type->name) : std::string_view();
}

void Component::invoke(std::string_view name, float delaySeconds) {
  invokeRepeating(name, delaySeconds, -1.0f);
}

// The name is resolved now, not when the call is due, so a misspelt or unregistered method is
// logged at once and nothing is queued. The queued function holds a raw `this`, so the component
// is also passed to the scene as the call's owner.
void Component::invokeRepeating(std::string_view name, float delaySeconds, float repeatSeconds) {
  const ComponentType* type = typeOf(*this, m_type);
  const auto* method = type ? type->findMethod(name) : nullptr;
  if (!method) {
    Log::error("Invoke: " + std::string(typeName()) + " has no method \"" + std::string(name) +
               "\"");
    return;
  }
  scene().addDelayedCall(*this, std::string(name), [this, method] { (*method)(*this); },
                         delaySeconds, repeatSeconds);
}

}  // namespace engine
