// Timed routines written as C++20 coroutines.
//
//   engine::Routine countdown() {
//     for (int i = 10; i > 0; --i) {
//       engine::Log::info("Countdown");
//       co_await engine::waitForSeconds(1.0f);   // scaled game time
//     }
//   }
//   ...  startRoutine(countdown());
//
// A Routine owns its coroutine frame. The scene resumes waiting routines once per frame,
// after the update pass: `waitForSeconds` on scaled time (it never ends while the time scale
// is 0), `waitForSecondsRealtime` on unscaled time, `nextFrame` on the following frame.
// A routine whose component is destroyed, or whose object becomes inactive, is stopped
// without being resumed again; its frame is destroyed, so locals are cleaned up.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace engine {

enum class WaitKind { None, NextFrame, ScaledSeconds, RealSeconds };

struct RoutineWait {
  WaitKind kind = WaitKind::None;
  double seconds = 0.0;  // for the timed kinds: how long, until the scheduler fixes the deadline
};

class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    std::exception_ptr failure;

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { failure = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : m_handle(handle) {}
  Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      destroy();
      m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  bool valid() const { return static_cast<bool>(m_handle); }
  bool done() const { return !m_handle || m_handle.done(); }
  // Runs the routine until its next wait (or its end). Rethrows what the routine threw.
  void resume() {
    if (done()) return;
    m_handle.promise().wait = {};
    m_handle.resume();
    if (auto failure = m_handle.promise().failure) {
      m_handle.promise().failure = nullptr;
      std::rethrow_exception(failure);
    }
  }
  const RoutineWait& wait() const { return m_handle.promise().wait; }

 private:
  void destroy() {
    if (m_handle) m_handle.destroy();
    m_handle = {};
  }
  Handle m_handle;
};

// The awaitable that every wait helper returns; it records what the routine waits for.
struct RoutineAwait {
  RoutineWait wait;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept { handle.promise().wait = wait; }
  void await_resume() const noexcept {}
};

inline RoutineAwait waitForSeconds(double seconds) { return {{WaitKind::ScaledSeconds, seconds}}; }
inline RoutineAwait waitForSecondsRealtime(double seconds) {
  return {{WaitKind::RealSeconds, seconds}};
}
inline RoutineAwait nextFrame() { return {{WaitKind::NextFrame, 0.0}}; }

}  // namespace engine
