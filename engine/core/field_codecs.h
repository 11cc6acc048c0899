// How a component field's value is read from a scene or template file.
//
// One FieldCodec per field type: numbers, bool, string, glm vectors (arrays), colours
// ([r, g, b], [r, g, b, a] or "#rrggbb"), rotations (Euler degrees [x, y, z]), references to
// other objects or their components (a path in the same file, or null), template references
// (a resource path such as "Offline/Ball 1") and arrays of any of these. A value of the wrong
// shape is reported through the context, which names the file, object and field.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/ref.h"

namespace engine {

class GameObject;

// A content error: the file, object and field it concerns are in the message.
class ContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Color = glm::vec4;

// A template by resource path; instantiated through the runtime's resources.
struct TemplateRef {
  std::string path;
  bool empty() const { return path.empty(); }
};

// Where a value is being read; implemented by the scene file loader.
class FieldContext {
 public:
  virtual ~FieldContext() = default;
  // Throws ContentError naming the file, object, component and field.
  [[noreturn]] virtual void fail(const std::string& problem) = 0;
  // Resolves `path` once every object of the file exists and calls `assign` with the object
  // and a context for the same field (the loader fails if there is no such object).
  virtual void deferReference(std::string path,
                              std::function<void(GameObject&, FieldContext&)> assign) = 0;
};

// The registered name of a component type, for messages ("" when it is not registered).
std::string componentTypeName(const std::type_info& type);

template <class T>
struct FieldCodec;

// A JSON number as a double no larger than `limit` in size: a larger one does not fit the
// field's type and is a content error, never a silent infinity.
inline double checkedFloat(const nlohmann::json& value, double limit, FieldContext& context) {
  const double wide = value.get<double>();
  if (!(wide >= -limit && wide <= limit)) context.fail("number out of range");
  return wide;
}

template <>
struct FieldCodec<bool> {
  static void read(const nlohmann::json& value, bool& out, FieldContext& context) {
    if (!value.is_boolean()) context.fail("expected true or false");
    out = value.get<bool>();
  }
};

template <class T>
  requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
struct FieldCodec<T> {
  static void read(const nlohmann::json& value, T& out, FieldContext& context) {
    if (!value.is_number()) context.fail("expected a number");
    if constexpr (std::is_integral_v<T>) {
      if (!value.is_number_integer()) context.fail("expected a whole number");
      if (value.is_number_unsigned() &&
          value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        context.fail("number out of range");
      const auto wide = value.get<std::int64_t>();
      if (wide < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
          (wide > 0 && static_cast<std::uint64_t>(wide) >
                           static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
        context.fail("number out of range");
      out = static_cast<T>(wide);
    } else {
      out = static_cast<T>(checkedFloat(value, static_cast<double>(std::numeric_limits<T>::max()), context));
    }
  }
};

template <>
struct FieldCodec<std::string> {
  static void read(const nlohmann::json& value, std::string& out, FieldContext& context) {
    if (!value.is_string()) context.fail("expected a string");
    out = value.get<std::string>();
  }
};

template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
  static void read(const nlohmann::json& value, glm::vec<N, float, glm::defaultp>& out,
                   FieldContext& context) {
    if constexpr (N == 4) {
      if (value.is_string()) {
        out = parseHexColor(value.get<std::string>(), context);
        return;
      }
      if (value.is_array() && value.size() == 3) {
        readComponents(value, out, 3, context);
        out[3] = 1.0f;
        return;
      }
    }
    if (!value.is_array() || value.size() != static_cast<std::size_t>(N))
      context.fail("expected an array of " + std::to_string(N) + " numbers");
    readComponents(value, out, N, context);
  }

 private:
  static void readComponents(const nlohmann::json& value, glm::vec<N, float, glm::defaultp>& out,
                             glm::length_t count, FieldContext& context) {
    for (glm::length_t i = 0; i < count; ++i) {
      const auto& element = value[static_cast<std::size_t>(i)];
      if (!element.is_number()) context.fail("expected an array of numbers");
      out[i] = static_cast<float>(checkedFloat(element, static_cast<double>(std::numeric_limits<float>::max()), context));
    }
  }
  static glm::vec4 parseHexColor(const std::string& text, FieldContext& context) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
      context.fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    glm::vec4 color(1.0f);
    for (std::size_t i = 1, channel = 0; i < text.size(); i += 2, ++channel) {
      const std::string pair = text.substr(i, 2);
      std::size_t used = 0;
      int byte = 0;
      try {
        byte = std::stoi(pair, &used, 16);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != 2) context.fail("bad hex digits in colour \"" + text + "\"");
      color[static_cast<glm::length_t>(channel)] = static_cast<float>(byte) / 255.0f;
    }
    return color;
  }
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
  static void read(const nlohmann::json& value, glm::quat& out, FieldContext& context);
};

template <>
struct FieldCodec<TemplateRef> {
  static void read(const nlohmann::json& value, TemplateRef& out, FieldContext& context) {
    if (value.is_null()) {
      out = {};
      return;
    }
    if (!value.is_string()) context.fail("expected a template path string");
    out.path = value.get<std::string>();
  }
};

// A reference to an object (Ref<GameObject>) or to a component on it (Ref<SomeComponent>).
template <class T>
struct FieldCodec<Ref<T>> {
  static void read(const nlohmann::json& value, Ref<T>& out, FieldContext& context);
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void read(const nlohmann::json& value, std::vector<T>& out, FieldContext& context) {
    if (!value.is_array()) context.fail("expected an array");
    out.clear();
    out.resize(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) FieldCodec<T>::read(value[i], out[i], context);
  }
};

template <class Enum>
Enum readEnum(const nlohmann::json& value, const std::vector<std::pair<std::string, Enum>>& names,
              FieldContext& context) {
  if (value.is_string()) {
    for (const auto& [name, enumerator] : names)
      if (name == value.get<std::string>()) return enumerator;
  }
  std::string known;
  for (const auto& [name, enumerator] : names) known += (known.empty() ? "" : ", ") + name;
  context.fail("expected one of: " + known);
  return Enum{};  // not reached: fail throws
}

}  // namespace engine

// The reference codec needs the full object type.
#include "engine/core/game_object.h"

namespace engine {

template <class T>
void FieldCodec<Ref<T>>::read(const nlohmann::json& value, Ref<T>& out, FieldContext& context) {
  if (value.is_null()) {
    out = {};
    return;
  }
  if (!value.is_string()) context.fail("expected an object path string or null");
  std::string path = value.get<std::string>();
  context.deferReference(path, [&out, path](GameObject& object, FieldContext& where) {
    if constexpr (std::is_same_v<T, GameObject>) {
      out = Ref<GameObject>(object);
    } else {
      T* component = object.getComponent<T>();
      if (!component)
        where.fail("object '" + path + "' has no component " + componentTypeName(typeid(T)));
      out = Ref<T>(component);
    }
  });
}

}  // namespace engine
