// Scene-set widget calls and the table of UI methods; see ui_calls.h.
#include "engine/ui/ui_calls.h"

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"

namespace engine {

// Connects calls written in scene files to C++ methods. Registration fills one table keyed by
// component type and method name; it is a function-local static, so static initialisers in other
// source files can add to it in any order. Reading a scene turns each JSON call into a UiCall
// whose target object is filled in later, when deferred references are resolved. When a widget's
// event fires, invokeUiCall picks the target and the argument, then offers the call to the
// target's components until one takes it, and logs an error if none does.
UiMethods& UiMethods::instance() {
  static UiMethods methods;
  return methods;
}

void UiMethods::add(std::type_index type, std::string method, Invoker invoker) {
  // A second registration for the same type and method replaces the first.
  m_methods[{type, std::move(method)}] = std::move(invoker);
}

const UiMethods::Invoker* UiMethods::find(std::type_index type, std::string_view method) const {
  // The match is on the exact type, so a method registered for a base class is not found for a
  // derived component. The returned pointer refers into the table, which keeps ownership.
  auto it = m_methods.find(std::pair<std::type_index, std::string>(type, std::string(method)));
  return it == m_methods.end() ? nullptr : &it->second;
}

namespace {

// Builds the text for log lines, such as "MainMenu.onCommand on 'Canvas/Menu'", with "?" when no
// component was named.
std::string describe(const UiCall& call) {
  std::string text = call.component.empty() ? std::string("?") : call.component;
  text += "." + call.method + " on '" + (call.targetPath.empty() ? std::string("(own object)") : call.targetPath) + "'";
  return text;
}

// Tries `call` on one component; true when the component took it.
bool tryComponent(Component& component, const UiCall& call, const UiArgument& argument, bool& wrongArgument) {
  // typeid on the reference gives the component's actual class. An invoker that returns false has
  // not called the method; that is noted for the final message and the search goes on.
  if (const UiMethods::Invoker* invoker = UiMethods::instance().find(typeid(component), call.method)) {
    if ((*invoker)(component, argument)) return true;
    wrongArgument = true;
  }
  // Methods without an argument come from the component registry and are tried only when there is
  // no value to pass, so a value is not silently dropped here.
  if (std::holds_alternative<std::monostate>(argument)) {
    if (const ComponentType* type = ComponentRegistry::instance().find(typeid(component))) {
      if (const auto* method = type->findMethod(call.method)) {
        (*method)(component);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

void invokeUiCall(const UiCall& call, GameObject& owner, const UiArgument& dynamicValue) {
  GameObject* target = call.target.get();
  // An empty target with a path means the object was named but cannot be reached any more; an
  // empty target without a path means the widget's own object.
  if (target == nullptr) {
    if (!call.targetPath.empty()) {
      Log::error("UI call " + describe(call) + " from '" + owner.name() + "': the target is gone");
      return;
    }
    target = &owner;
  }
  // An argument from the file wins over the event's value: a toggle that reports true but has
  // "Start" in its call passes "Start".
  const UiArgument& argument = std::holds_alternative<std::monostate>(call.argument) ? dynamicValue : call.argument;
  bool wrongArgument = false;
  for (Component* component : target->getComponents<Component>()) {
    if (!call.component.empty() && component->typeName() != call.component) continue;
    // The first component to accept ends the call, so at most one method runs. Returning at once
    // also means the component list is not touched after the method, which may have changed the
    // object.
    if (tryComponent(*component, call, argument, wrongArgument)) return;
    // A method that needs no argument is also called when the event carries a value.
    if (std::holds_alternative<std::monostate>(call.argument) &&
        !std::holds_alternative<std::monostate>(dynamicValue) &&
        tryComponent(*component, call, UiArgument{}, wrongArgument))
      return;
  }
  Log::error("UI call " + describe(call) + " from '" + owner.name() + "': " +
             (wrongArgument ? "the argument has the wrong type" : "no such method"));
}

void FieldCodec<UiCall>::read(const nlohmann::json& value, UiCall& out, FieldContext& context) {
  // The reads below each check count on context.fail not returning.
  if (!value.is_object()) context.fail("expected a call {\"target\", \"component\", \"method\", \"argument\"}");
  for (const auto& [key, item] : value.items()) {
    if (key != "target" && key != "component" && key != "method" && key != "argument")
      context.fail("unknown key \"" + key + "\" in a call (known: target, component, method, argument)");
  }
  if (!value.contains("method") || !value["method"].is_string() || value["method"].get<std::string>().empty())
    context.fail("a call needs a \"method\" name");
  out.method = value["method"].get<std::string>();
  if (value.contains("component")) {
    if (!value["component"].is_string()) context.fail("a call's \"component\" must be a type name");
    out.component = value["component"].get<std::string>();
  }
  // A missing or null argument leaves this empty, which later means that the event's own value is
  // passed.
  out.argument = {};
  if (value.contains("argument")) {
    const nlohmann::json& argument = value["argument"];
    if (argument.is_string())
      out.argument = argument.get<std::string>();
    else if (argument.is_boolean())
      out.argument = argument.get<bool>();
    else if (argument.is_number_integer()) {
      // Read wide first so that the range can be checked before narrowing: 3000000000 fits here
      // but not in an int and is refused. Integers are tested before is_number, which is true for
      // them as well, so 5 becomes an int and 5.0 a float.
      const auto wide = argument.get<std::int64_t>();
      if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
        context.fail("a call's whole-number argument is out of range");
      out.argument = static_cast<int>(wide);
    } else if (argument.is_number())
      out.argument = argument.get<float>();
    else if (!argument.is_null())
      context.fail("a call's \"argument\" must be a string, a number or true/false");
  }
  out.target = {};
  out.targetPath.clear();
  if (value.contains("target") && !value["target"].is_null()) {
    if (!value["target"].is_string()) context.fail("a call's \"target\" must be an object path");
    out.targetPath = value["target"].get<std::string>();
    // The object may not exist yet while the file is being read, so the lookup is deferred. The
    // callback holds a reference to out, which must therefore stay at the same address until
    // references are resolved.
    context.deferReference(out.targetPath, [&out](GameObject& object, FieldContext&) { out.target = Ref<GameObject>(object); });
  }
}

}  // namespace engine
