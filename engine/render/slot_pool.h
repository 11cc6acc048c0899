// Handles that cannot dangle (internal): a slot array whose ids carry a generation, so an id
// kept after its resource was destroyed (and its slot reused) no longer resolves.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace engine::detail {

template <typename T>
class SlotPool {
 public:
  static constexpr std::uint32_t INDEX_BITS = 20;
  static constexpr std::uint32_t INDEX_MASK = (1u << INDEX_BITS) - 1;

  // Returns a non-zero id.
  std::uint32_t add(T value) {
    std::uint32_t index;
    if (!m_free.empty()) {
      index = m_free.back();
      m_free.pop_back();
    } else {
      index = static_cast<std::uint32_t>(m_slots.size());
      m_slots.push_back({});
    }
    Slot& slot = m_slots[index];
    slot.value = std::move(value);
    slot.used = true;
    return ((index + 1) & INDEX_MASK) | (slot.generation << INDEX_BITS);
  }

  T* get(std::uint32_t id) {
    Slot* slot = find(id);
    return slot != nullptr ? &*slot->value : nullptr;
  }
  const T* get(std::uint32_t id) const {
    const std::uint32_t index = id & INDEX_MASK;
    if (index == 0 || index > m_slots.size()) return nullptr;
    const Slot& slot = m_slots[index - 1];
    if (!slot.used || slot.generation != (id >> INDEX_BITS)) return nullptr;
    return &*slot.value;
  }

  // Removes and returns the value; nothing for an id that does not resolve.
  std::optional<T> remove(std::uint32_t id) {
    Slot* slot = find(id);
    if (slot == nullptr) return std::nullopt;
    std::optional<T> value = std::move(slot->value);
    slot->value.reset();
    slot->used = false;
    slot->generation = (slot->generation + 1) & ((1u << (32 - INDEX_BITS)) - 1);
    m_free.push_back((id & INDEX_MASK) - 1);
    return value;
  }

  template <typename F>
  void forEach(F&& f) {
    for (Slot& slot : m_slots) {
      if (slot.used) f(*slot.value);
    }
  }

 private:
  struct Slot {
    std::optional<T> value;
    std::uint32_t generation = 0;
    bool used = false;
  };

  Slot* find(std::uint32_t id) {
    const std::uint32_t index = id & INDEX_MASK;
    if (index == 0 || index > m_slots.size()) return nullptr;
    Slot& slot = m_slots[index - 1];
    if (!slot.used || slot.generation != (id >> INDEX_BITS)) return nullptr;
    return &slot;
  }

  std::vector<Slot> m_slots;
  std::vector<std::uint32_t> m_free;
};

}  // namespace engine::detail
