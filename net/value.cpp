// Names and printable forms of the typed values.
#include "net/value.h"

#include <sstream>

namespace net {

// Gives the lower-case word that toString() puts in front of a value. The switch has no default
// case, so a compiler can warn when a new kind lacks its name.
const char* kindName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Int: return "int";
    case ValueKind::Float: return "float";
    case ValueKind::Double: return "double";
    case ValueKind::Bool: return "bool";
    case ValueKind::String: return "string";
    case ValueKind::Vec3: return "vec3";
    case ValueKind::Quat: return "quat";
  }
  // Reached only by a tag outside the seven kinds, such as one cast from an unchecked number.
  return "unknown";
}

std::string toString(const Value& value) {
  std::ostringstream out;
  out << kindName(kindOf(value)) << ' ';
  std::visit(
      [&out](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::string>) {
          out << '"' << held << '"';
        } else if constexpr (std::is_same_v<T, bool>) {
          out << (held ? "true" : "false");
        } else if constexpr (std::is_same_v<T, glm::vec3>) {
          out << '(' << held.x << ", " << held.y << ", " << held.z << ')';
        } else if constexpr (std::is_same_v<T, glm::quat>) {
          // w, the scalar part, is printed last, though glm's usual constructor takes it first.
          out << '(' << held.x << ", " << held.y << ", " << held.z << ", " << held.w << ')';
        } else {
          // Numbers keep the stream's default six significant digits: 1234567.0 prints as
          // 1.23457e+06.
          out << held;
        }
      },
      value);
  return out.str();
}

}  // namespace net
