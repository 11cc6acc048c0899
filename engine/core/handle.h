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

// An API call, as a report names it: "PhysicsWorld::setVelocity". An owner's lookup takes the
// function's name as a default argument, `const char* function = __builtin_FUNCTION()` (GCC and
// Clang), which names the API function that made the lookup.
struct ApiCall {
  std::string_view owner;  // "PhysicsWorld"
  std::string_view function;
  std::string name() const { return std::string(owner) + "::" + std::string(function); }
};

// Reports a stale handle of `kind` ("body", "mesh") given to `call`.
inline void reportStaleHandle(std::string_view kind, const ApiCall& call) {
  const std::string what(kind);
  apiMisuse(call.name() + ": a " + what + " handle was used after its " + what +
            " was destroyed; forget the handle when the " + what + " goes, or ask isValid() first");
}

// The value `handle` names in `pool`: null for an unset handle, and null with a report
// (reportStaleHandle) for a stale one.
template <class T, unsigned BITS, class Tag>
T* resolveHandle(SlotPool<T, BITS>& pool, Handle<Tag> handle, std::string_view kind, const ApiCall& call) {
  T* value = pool.get(handle.slot());
  if (value == nullptr && handle.isSet()) reportStaleHandle(kind, call);
  return value;
}

template <class T, unsigned BITS, class Tag>
const T* resolveHandle(const SlotPool<T, BITS>& pool, Handle<Tag> handle, std::string_view kind, const ApiCall& call) {
  return resolveHandle(const_cast<SlotPool<T, BITS>&>(pool), handle, kind, call);
}

}  // namespace engine
