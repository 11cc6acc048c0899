// Weak references that cannot dangle.
//
// Every scene object and component carries a life token; a `Ref<T>` keeps the object's
// address together with a weak handle on that token and reads as null once the object is
// gone (destroyed, or unloaded with its scene). Components that keep "the ball" or "the hole
// controller" keep a Ref, never a raw pointer.
#pragma once

#include <memory>

#include "engine/log/api_misuse.h"

namespace engine {

// Base of everything a Ref can point to. The token is created with the object and released
// when it is destroyed.
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() = default;

  std::weak_ptr<const void> lifeToken() const { return m_lifeToken; }

 private:
  std::shared_ptr<const void> m_lifeToken = std::make_shared<char>(0);
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : m_target(target) {
    if (target) m_token = target->lifeToken();
  }
  Ref(T& target) : Ref(&target) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  T* get() const { return m_token.expired() ? nullptr : m_target; }
  // Dereferencing an empty or expired Ref is a programmer error (engine/log/api_misuse.h):
  // test it first (`if (ref)`), or read get().
  T* operator->() const { return checked(); }
  T& operator*() const { return *checked(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  void reset() { *this = Ref(); }

 private:
  T* checked() const {
    T* target = get();
    if (!target) apiMisuse("engine::Ref: an empty or expired reference was dereferenced; test it first (if (ref)) or read get()");
    return target;
  }

  T* m_target = nullptr;
  std::weak_ptr<const void> m_token;
};

}  // namespace engine
