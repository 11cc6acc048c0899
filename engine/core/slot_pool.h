// Handles that cannot dangle: a slot array whose handles carry the generation of their slot, so
// a handle kept after its value was removed (and its slot given to a new value) no longer
// resolves. The physics world keeps its bodies and colliders here, the render device its meshes
// and textures, the audio system its sources. Freed slots are reused last-freed first, so the
// same calls give the same slots.
// Saying what a stale handle means to the caller (a programmer error, a quiet no-op) is left to
// the owner of the pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

// A slot and the generation it had when the handle was given. Generation 0 is never given, so a
// default handle is unset.
struct SlotHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  constexpr bool isSet() const { return generation != 0; }
  auto operator<=>(const SlotHandle&) const = default;
};

// GENERATION_BITS: how many bits a generation has; after the largest it starts again at 1.
template <typename T, unsigned GENERATION_BITS = 32>
class SlotPool {
  static_assert(GENERATION_BITS >= 2 && GENERATION_BITS <= 32, "a generation needs 2 to 32 bits");

 public:
  static constexpr std::uint32_t MAX_GENERATION =
      GENERATION_BITS == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << GENERATION_BITS) - 1;

  // The generation a slot's next value gets: one more than its last, never 0.
  static constexpr std::uint32_t nextGeneration(std::uint32_t generation) {
    return generation >= MAX_GENERATION ? 1 : generation + 1;
  }

  // Puts `value` in the last freed slot (or a new one) under a new generation.
  SlotHandle add(T value) {
    std::uint32_t index = 0;
    if (!m_free.empty()) {
      index = m_free.back();
      m_free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(m_slots.size());
      m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.value = std::move(value);
    slot.generation = nextGeneration(slot.generation);
    slot.live = true;
    ++m_live;
    return {index, slot.generation};
  }

  // The value `handle` names; null for an unset handle or one whose value was removed.
  T* get(SlotHandle handle) {
    return resolves(handle) ? &m_slots[handle.index].value : nullptr;
  }
  const T* get(SlotHandle handle) const {
    return resolves(handle) ? &m_slots[handle.index].value : nullptr;
  }

  // Takes the value out and frees its slot (which then holds a default T); nothing for a handle
  // that does not resolve.
  std::optional<T> remove(SlotHandle handle) {
    if (!resolves(handle)) return std::nullopt;
    Slot& slot = m_slots[handle.index];
    std::optional<T> value(std::move(slot.value));
    slot.value = T{};
    slot.live = false;
    m_free.push_back(handle.index);
    --m_live;
    return value;
  }

  // By slot, for owners that link their values to each other by slot number.
  bool isLive(std::size_t index) const { return index < m_slots.size() && m_slots[index].live; }
  // The value in slot `index` (< slotCount()), live or freed.
  T& at(std::size_t index) { return m_slots[index].value; }
  const T& at(std::size_t index) const { return m_slots[index].value; }
  // The handle slot `index` (< slotCount()) was last given; stale once that value is removed.
  SlotHandle handleOf(std::size_t index) const {
    return {static_cast<std::uint32_t>(index), m_slots[index].generation};
  }

  std::size_t slotCount() const { return m_slots.size(); }
  std::size_t size() const { return m_live; }

  // Calls f(slot, value) for every live value, in slot order.
  template <typename F>
  void forEach(F&& f) {
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
      if (m_slots[i].live) f(i, m_slots[i].value);
    }
  }

 private:
  struct Slot {
    T value{};
    std::uint32_t generation = 0;
    bool live = false;
  };

  bool resolves(SlotHandle handle) const {
    return handle.isSet() && handle.index < m_slots.size() && m_slots[handle.index].live &&
           m_slots[handle.index].generation == handle.generation;
  }

  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_free;
  std::size_t m_live = 0;
};

}  // namespace engine
