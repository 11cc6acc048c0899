// The component registry: every component type that scene files may name, its fields bound
// by name, and its methods callable by name (delayed calls, remote calls).
//
// Registering a type is one declaration next to the class, in its .cpp file:
//
//   PUTT_COMPONENT(BallScript) {
//     type.field("ballForce", &BallScript::ballForce);      // default: the member's initialiser
//     type.field("target", &BallScript::target);            // Ref<GameObject>: a path in the file
//     type.method("timeUp", &BallScript::timeUp);
//   }
//
// PUTT_COMPONENT_AS(Music, "Qelt.Music") registers under another name. A field missing from
// a file keeps the member's initial value. Libraries holding registered types must be linked
// whole (CMake: $<LINK_LIBRARY:WHOLE_ARCHIVE,...>) so that the registrations are not dropped.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/field_codecs.h"

namespace engine {

using FieldReader = std::function<void(Component&, const nlohmann::json&, FieldContext&)>;

struct FieldBinding {
  std::string name;
  FieldReader read;
};

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldBinding> fields;
  std::map<std::string, std::function<void(Component&)>, std::less<>> methods;
  std::uint8_t frameHooks = Component::ALL_FRAME_HOOKS;  // frameHooksOf<the type>()

  const FieldBinding* findField(std::string_view fieldName) const;
  const std::function<void(Component&)>* findMethod(std::string_view methodName) const;
};

class ComponentRegistry {
 public:
  static ComponentRegistry& instance();

  // Registers a type; a second registration under the same name is a programming error and
  // aborts with a message naming both.
  ComponentType& add(ComponentType type);
  const ComponentType* find(std::string_view name) const;
  const ComponentType* find(std::type_index type) const;
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::unique_ptr<ComponentType>, std::less<>> m_byName;
  std::map<std::type_index, ComponentType*> m_byType;
};

// Describes one component type while it is registered.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(ComponentType& type) : m_type(type) {}

  // `member` may belong to a base class of T (fields shared by all colliders, say).
  template <class Field, class Owner>
    requires std::is_base_of_v<Owner, T>
  TypeBuilder& field(std::string name, Field Owner::*member) {
    m_type.fields.push_back(
        {std::move(name), [member](Component& component, const nlohmann::json& value,
                                   FieldContext& context) {
           FieldCodec<Field>::read(value, static_cast<T&>(component).*member, context);
         }});
    return *this;
  }
  // An enum field written in files as the enumerator's name.
  template <class Enum, class Owner>
    requires(std::is_enum_v<Enum> && std::is_base_of_v<Owner, T>)
  TypeBuilder& field(std::string name, Enum Owner::*member,
                     std::vector<std::pair<std::string, Enum>> names) {
    m_type.fields.push_back(
        {std::move(name), [member, names = std::move(names)](
                              Component& component, const nlohmann::json& value,
                              FieldContext& context) {
           static_cast<T&>(component).*member = readEnum(value, names, context);
         }});
    return *this;
  }
  template <class Method, class Owner>
    requires std::is_base_of_v<Owner, T>
  TypeBuilder& method(std::string name, Method Owner::*function) {
    m_type.methods[std::move(name)] = [function](Component& component) {
      (static_cast<T&>(component).*function)();
    };
    return *this;
  }

 private:
  ComponentType& m_type;
};

template <class T>
bool registerComponentType(std::string name, void (*describe)(TypeBuilder<T>&)) {
  static_assert(std::is_base_of_v<Component, T>, "only components can be registered");
  ComponentType type;
  type.name = std::move(name);
  type.type = typeid(T);
  type.create = [] { return std::make_unique<T>(); };
  type.frameHooks = frameHooksOf<T>();
  ComponentType& added = ComponentRegistry::instance().add(std::move(type));
  TypeBuilder<T> builder(added);
  describe(builder);
  return true;
}

}  // namespace engine

#define PUTT_COMPONENT_AS(T, NAME)                                                          \
  static void puttDescribe_##T(::engine::TypeBuilder<T>& type);                            \
  [[maybe_unused]] static const bool puttRegistered_##T =                                  \
      ::engine::registerComponentType<T>(NAME, &puttDescribe_##T);                          \
  static void puttDescribe_##T([[maybe_unused]] ::engine::TypeBuilder<T>& type)

#define PUTT_COMPONENT(T) PUTT_COMPONENT_AS(T, #T)
