// One event of a hub: an ordered subscription list of handlers and the raise over it.
//
// Handler. A pair of target object and operation, or a free function, or a callable held in a
// Handler value. Two handlers are equal when they bind the same target and the same operation
// (member binds), the same function (free functions), or are copies of one Handler made from a
// callable. Compare by value: subscribing `bind(ball, &Ball::onX)` twice stores two equal
// handlers, and one unsubscribe of an equal bind removes the later of them.
//
// Contract of the list (the hubs rely on it):
//   - subscribe appends the handler at the end; the same handler may stand in the list twice;
//   - unsubscribe removes the LAST occurrence of an equal handler, or leaves the list unchanged;
//   - raise calls, in subscription order, the list that was present when the raise began: a
//     handler that subscribes or unsubscribes during the raise changes only later raises (the
//     list is never edited in place; subscribe and unsubscribe replace it as a whole);
//   - an exception thrown by a handler ends the raise there and propagates to the raiser;
//   - a handler bound to an engine object (a component, a scene object) that has been freed
//     without unsubscribing is skipped instead of being called on freed memory, equals no other
//     handler (so a new object at the same address never unsubscribes it by mistake), and is
//     dropped the next time the list is replaced. Components still unsubscribe in onDisable;
//     this only keeps a forgotten unsubscribe from crashing the game.
// Main thread only: no locks are taken.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/ref.h"

namespace game {

template <class... Args>
class Event;

// A handler for an event taking `Args...`. Cheap to copy (shares its callable).
template <class... Args>
class EventHandler {
 public:
  // Target object and one of its operations (any member function callable with Args...).
  // `target` may be of a class derived from the operation's class.
  template <class Target, class T, class Operation>
    requires std::is_member_function_pointer_v<Operation T::*> && std::is_base_of_v<T, Target>
  static EventHandler bind(Target& target, Operation T::*operation) {
    T& object = target;
    if constexpr (std::is_base_of_v<engine::Tracked, Target>) {
      return EventHandler(std::make_shared<const Member<T, Operation T::*>>(
          object, operation, static_cast<const engine::Tracked&>(target).lifeToken()));
    } else {
      return EventHandler(std::make_shared<const Member<T, Operation T::*>>(object, operation));
    }
  }
  // A free (or static member) function.
  static EventHandler function(void (*function)(Args...)) {
    return EventHandler(std::make_shared<const Free>(function));
  }
  // Any callable. Equal only to copies of the returned Handler, so keep it to unsubscribe.
  template <class F>
    requires std::is_invocable_v<F&, Args...>
  static EventHandler callable(F callable) {
    return EventHandler(std::make_shared<const Callable<F>>(std::move(callable)));
  }

  friend bool operator==(const EventHandler& a, const EventHandler& b) {
    if (!a.alive() || !b.alive()) return false;
    return a.m_impl == b.m_impl || a.m_impl->equals(*b.m_impl);
  }

  // False once the engine object the handler is bound to has been freed.
  bool alive() const { return m_impl->alive(); }

  // Calls the handler; false when its target no longer exists (nothing was called).
  template <class... CallArgs>
  bool call(CallArgs&&... args) const {
    return m_impl->invoke(std::forward<CallArgs>(args)...);
  }

 private:
  struct Impl {
    virtual ~Impl() = default;
    virtual bool invoke(Args... args) const = 0;
    virtual bool equals(const Impl& other) const = 0;
    virtual bool alive() const { return true; }
  };

  template <class T, class Pointer>
  struct Member final : Impl {
    Member(T& targetObject, Pointer op) : target(&targetObject), operation(op) {}
    Member(T& targetObject, Pointer op, std::weak_ptr<const void> lifeToken)
        : target(&targetObject), operation(op), life(std::move(lifeToken)), tracked(true) {}
    bool invoke(Args... args) const override {
      if (tracked && life.expired()) return false;
      std::invoke(operation, *target, std::forward<Args>(args)...);
      return true;
    }
    bool alive() const override { return !tracked || !life.expired(); }
    bool equals(const Impl& other) const override {
      const auto* same = dynamic_cast<const Member*>(&other);
      return same && same->target == target && same->operation == operation;
    }
    T* target;
    Pointer operation;
    std::weak_ptr<const void> life;  // engine objects only: expires when the target is freed
    bool tracked = false;
  };

  struct Free final : Impl {
    explicit Free(void (*f)(Args...)) : function(f) {}
    bool invoke(Args... args) const override {
      function(std::forward<Args>(args)...);
      return true;
    }
    bool equals(const Impl& other) const override {
      const auto* same = dynamic_cast<const Free*>(&other);
      return same && same->function == function;
    }
    void (*function)(Args...);
  };

  template <class F>
  struct Callable final : Impl {
    explicit Callable(F f) : callable(std::move(f)) {}
    bool invoke(Args... args) const override {
      std::invoke(callable, std::forward<Args>(args)...);
      return true;
    }
    bool equals(const Impl& other) const override { return &other == this; }
    mutable F callable;
  };

  explicit EventHandler(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}

  std::shared_ptr<const Impl> m_impl;
};

template <class... Args>
class Event {
 public:
  using Handler = EventHandler<Args...>;

  constexpr Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void subscribe(const Handler& handler) {
    auto next = liveCopy();
    next->push_back(handler);
    m_handlers = std::move(next);
  }
  void unsubscribe(const Handler& handler) {
    if (count(handler) == 0) return;
    auto next = liveCopy();
    auto last = std::find(next->rbegin(), next->rend(), handler);
    next->erase(std::next(last).base());
    m_handlers = next->empty() ? nullptr : std::move(next);
  }

  // Shorthands for the common handler: a target object and one of its operations.
  template <class Target, class T, class Operation>
    requires std::is_member_function_pointer_v<Operation T::*> && std::is_base_of_v<T, Target>
  void subscribe(Target& target, Operation T::*operation) {
    subscribe(Handler::bind(target, operation));
  }
  template <class Target, class T, class Operation>
    requires std::is_member_function_pointer_v<Operation T::*> && std::is_base_of_v<T, Target>
  void unsubscribe(Target& target, Operation T::*operation) {
    unsubscribe(Handler::bind(target, operation));
  }
  void subscribe(void (*function)(Args...)) { subscribe(Handler::function(function)); }
  void unsubscribe(void (*function)(Args...)) { unsubscribe(Handler::function(function)); }

  // Calls every handler of the list as it is now, in order. Nothing happens for an empty list.
  template <class... CallArgs>
    requires(sizeof...(CallArgs) == sizeof...(Args))
  void raise(CallArgs&&... args) const {
    const std::shared_ptr<const List> snapshot = m_handlers;
    if (!snapshot) return;
    for (const Handler& handler : *snapshot) handler.call(args...);
  }

  std::size_t size() const { return m_handlers ? m_handlers->size() : 0; }
  bool empty() const { return size() == 0; }
  // Occurrences of handlers equal to `handler`.
  std::size_t count(const Handler& handler) const {
    return m_handlers ? static_cast<std::size_t>(
                            std::count(m_handlers->begin(), m_handlers->end(), handler))
                      : 0;
  }

 private:
  using List = std::vector<Handler>;

  // A copy of the list without handlers whose engine object is gone.
  std::shared_ptr<List> liveCopy() const {
    auto copy = std::make_shared<List>();
    if (!m_handlers) return copy;
    copy->reserve(m_handlers->size() + 1);
    for (const Handler& handler : *m_handlers) {
      if (handler.alive()) copy->push_back(handler);
    }
    return copy;
  }

  std::shared_ptr<const List> m_handlers;  // null while empty; replaced as a whole, never edited
};

}  // namespace game
