// What a widget calls when it is used: listeners added by code, and calls set in the scene
// file ("this button calls MainMenu.onCommand("Start")").
//
// UiEvent<Args...> is a widget's event (a button's onClick, a toggle's onValueChanged(bool), an
// input field's onEndEdit(string)). Code adds listeners and gets an id to remove them with;
// removeAllListeners clears what code added and leaves the scene-set calls. Invoking calls the
// scene-set calls first, in file order, then the code listeners in the order they were added;
// a listener added or removed while the event runs takes effect from the next invocation.
//
// A scene-set call is written in a file as
//   { "target": "Canvas/Menu", "component": "MainMenu", "method": "onCommand", "argument": "Start" }
// "target" is an object path in the same file (omitted: the widget's own object); "component"
// is a registered type name (omitted: the first component on the target that has the method);
// "argument" is a string, a whole number, a number or true/false (omitted: the event's own value,
// if it has one, else no argument). Methods without an argument are the ones a type declares
// with `type.method(...)` in its registration (registry.h); methods with one argument are
// declared for the UI with PUTT_UI_METHOD(Type, method) next to the type's registration:
//
//   PUTT_UI_METHOD(MainMenu, onCommand);   // void MainMenu::onCommand(const std::string&)
//
// Argument types: std::string (by value or const reference), std::string_view, int, float,
// bool. A call whose target is gone or has no such method is skipped with one log line naming
// the widget, the target and the method.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/field_codecs.h"
#include "engine/core/ref.h"

namespace engine {

class Component;
class GameObject;

using UiArgument = std::variant<std::monostate, std::string, int, float, bool>;

struct UiCall {
  Ref<GameObject> target;     // null with targetPath empty: the widget's own object
  std::string targetPath;     // as written in the file, for messages
  std::string component;      // registered type name, or "" for any
  std::string method;
  UiArgument argument;        // monostate: pass the event's value
};

// Runs one scene-set call for the widget on `owner`; `dynamicValue` is the event's value.
void invokeUiCall(const UiCall& call, GameObject& owner, const UiArgument& dynamicValue);

// [methods with one argument] -----------------------------------------------------------------

class UiMethods {
 public:
  using Invoker = std::function<bool(Component&, const UiArgument&)>;  // false: wrong argument type
  static UiMethods& instance();
  void add(std::type_index type, std::string method, Invoker invoker);
  // The invoker for `method` on a component of exactly `type`, or null.
  const Invoker* find(std::type_index type, std::string_view method) const;

 private:
  std::map<std::pair<std::type_index, std::string>, Invoker, std::less<>> m_methods;
};

namespace detail {

template <class Arg>
bool convertUiArgument(const UiArgument& argument, Arg& out) {
  using Plain = std::remove_cvref_t<Arg>;
  if constexpr (std::is_same_v<Plain, bool>) {
    if (const bool* value = std::get_if<bool>(&argument)) return out = *value, true;
  } else if constexpr (std::is_same_v<Plain, int>) {
    if (const int* value = std::get_if<int>(&argument)) return out = *value, true;
  } else if constexpr (std::is_same_v<Plain, float>) {
    if (const float* value = std::get_if<float>(&argument)) return out = *value, true;
    if (const int* value = std::get_if<int>(&argument)) return out = static_cast<float>(*value), true;
  }
  return false;
}

}  // namespace detail

template <class T, class Arg>
bool registerUiMethod(std::string name, void (T::*method)(Arg)) {
  using Plain = std::remove_cvref_t<Arg>;
  static_assert(std::is_same_v<Plain, std::string> || std::is_same_v<Plain, std::string_view> ||
                    std::is_same_v<Plain, int> || std::is_same_v<Plain, float> || std::is_same_v<Plain, bool>,
                "UI methods take one std::string, std::string_view, int, float or bool");
  UiMethods::instance().add(typeid(T), std::move(name), [method](Component& component, const UiArgument& argument) {
    T& target = static_cast<T&>(component);
    if constexpr (std::is_same_v<Plain, std::string> || std::is_same_v<Plain, std::string_view>) {
      const std::string* text = std::get_if<std::string>(&argument);
      if (text == nullptr) return false;
      (target.*method)(*text);
      return true;
    } else {
      Plain value{};
      if (!detail::convertUiArgument(argument, value)) return false;
      (target.*method)(value);
      return true;
    }
  });
  return true;
}

// [events] --------------------------------------------------------------------------------------

template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;
  using ListenerId = std::uint64_t;

  ListenerId addListener(Listener listener) {
    const ListenerId id = ++m_lastId;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
  }
  // False when no listener has that id (already removed, say).
  bool removeListener(ListenerId id) {
    return std::erase_if(m_listeners, [id](const auto& entry) { return entry.first == id; }) > 0;
  }
  // Removes every listener added by code; the scene-set calls stay.
  void removeAllListeners() { m_listeners.clear(); }
  int listenerCount() const { return static_cast<int>(m_listeners.size()); }

  // Scene-set calls, read from the file.
  std::vector<UiCall> calls;

  // Runs the scene-set calls, then the listeners; `owner` is the widget's object.
  void invoke(GameObject& owner, Args... args) {
    const std::vector<UiCall> sceneCalls = calls;
    const auto listeners = m_listeners;
    for (const UiCall& call : sceneCalls) invokeUiCall(call, owner, dynamicValue(args...));
    for (const auto& entry : listeners) entry.second(args...);
  }

 private:
  static UiArgument dynamicValue() { return {}; }
  template <class A>
  static UiArgument dynamicValue(const A& value) {
    if constexpr (std::is_constructible_v<UiArgument, A>)
      return UiArgument(value);
    else
      return {};
  }

  std::vector<std::pair<ListenerId, Listener>> m_listeners;
  ListenerId m_lastId = 0;
};

// Scene files: an event is an array of calls.
template <>
struct FieldCodec<UiCall> {
  static void read(const nlohmann::json& value, UiCall& out, FieldContext& context);
};

template <class... Args>
struct FieldCodec<UiEvent<Args...>> {
  static void read(const nlohmann::json& value, UiEvent<Args...>& out, FieldContext& context) {
    FieldCodec<std::vector<UiCall>>::read(value, out.calls, context);
  }
};

}  // namespace engine

#define PUTT_UI_METHOD(T, METHOD)                                                       \
  [[maybe_unused]] static const bool puttUiMethod_##T##_##METHOD =                      \
      ::engine::registerUiMethod(#METHOD, &T::METHOD)
