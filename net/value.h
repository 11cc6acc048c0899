// The typed values that travel with player properties and remote calls.
//
// A value is one of seven kinds (32-bit int, float, double, bool, string, 3D vector,
// quaternion). Properties are a table of named values; a remote call carries a list of values.
// Helpers read a value as the kind the caller expects, with a fallback when it is absent or of
// another kind, so game code never has to unpack a variant by hand.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace net {

using Value = std::variant<std::int32_t, float, double, bool, std::string, glm::vec3, glm::quat>;

// Kind tags, in the order of the variant; they are also the wire tags of the protocol.
enum class ValueKind : std::uint8_t { Int = 0, Float = 1, Double = 2, Bool = 3, String = 4, Vec3 = 5, Quat = 6 };

using Properties = std::map<std::string, Value>;
using Args = std::vector<Value>;

inline ValueKind kindOf(const Value& value) { return static_cast<ValueKind>(value.index()); }
const char* kindName(ValueKind kind);

// Human-readable form for logs and test failures: `int 3`, `string "Ball 1"`, `vec3 (1, 2, 3)`.
std::string toString(const Value& value);

// The value as T if it holds a T; otherwise std::nullopt (no conversions between kinds).
template <typename T>
std::optional<T> as(const Value& value) {
  if (const T* held = std::get_if<T>(&value)) return *held;
  return std::nullopt;
}

// Property `key` as T, or `fallback` when it is missing or of another kind.
template <typename T>
T get(const Properties& properties, const std::string& key, T fallback) {
  auto it = properties.find(key);
  if (it == properties.end()) return fallback;
  if (const T* held = std::get_if<T>(&it->second)) return *held;
  return fallback;
}

// Argument `index` as T, or `fallback` when there are fewer arguments or it is of another kind.
template <typename T>
T arg(const Args& args, std::size_t index, T fallback) {
  if (index >= args.size()) return fallback;
  if (const T* held = std::get_if<T>(&args[index])) return *held;
  return fallback;
}

}  // namespace net
