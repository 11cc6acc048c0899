// One handle idiom for everything the engine hands out by handle: physics bodies and
// colliders, audio sources, render meshes and textures.
//
// A handle is a slot index and the generation the slot had when the handle was given
// (engine/core/slot_pool.h), so a handle kept after its object went no longer resolves, even
// once the slot holds a new object. The rules are the same in every subsystem:
// - A default handle is unset (isSet() is false); a call given one is a quiet no-op.
// - A set handle whose object was destroyed is stale; a call given one is a programmer error,
//   reported through apiMisuse (engine/log/api_misuse.h) with the call's name, then the same
//   no-op.
// - The owner's isValid(handle) says, without a report, whether a handle names a live object.
// Handles of different kinds are different types: a mesh handle does not compile where a
// texture handle is expected.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

#include "engine/core/slot_pool.h"
#include "engine/log/api_misuse.h"

namespace engine {

template <class Tag>
struct Handle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0: unset

  constexpr bool isSet() const { return generation != 0; }
  constexpr SlotHandle slot() const { return {index, generation}; }
  static constexpr Handle of(SlotHandle slot) { return {slot.index, slot.generation}; }
  auto operator<=>(const Handle&) const = default;
};

// "engine::PhysicsWorld::setVelocity" from a compiler's full signature of a function.
inline std::string_view callName(const std::source_location& where) {
  std::string_view name = where.function_name();
  if (const auto paren = name.find('('); paren != std::string_view::npos) name = name.substr(0, paren);
  if (const auto space = name.rfind(' '); space != std::string_view::npos) name = name.substr(space + 1);
  return name;
}

// Reports a stale handle of `kind` ("body", "mesh") given to the call at `where`.
inline void reportStaleHandle(std::string_view kind, const std::source_location& where) {
  const std::string what(kind);
  apiMisuse(std::string(callName(where)) + ": a " + what + " handle was used after its " + what +
            " was destroyed; forget the handle when the " + what + " goes, or ask isValid() first");
}

// The value `handle` names in `pool`: null for an unset handle, and null with a report
// (reportStaleHandle) for a stale one.
template <class T, unsigned BITS, class Tag>
T* resolveHandle(SlotPool<T, BITS>& pool, Handle<Tag> handle, std::string_view kind, const std::source_location& where) {
  T* value = pool.get(handle.slot());
  if (value == nullptr && handle.isSet()) reportStaleHandle(kind, where);
  return value;
}

template <class T, unsigned BITS, class Tag>
const T* resolveHandle(const SlotPool<T, BITS>& pool, Handle<Tag> handle, std::string_view kind,
                       const std::source_location& where) {
  return resolveHandle(const_cast<SlotPool<T, BITS>&>(pool), handle, kind, where);
}

}  // namespace engine
