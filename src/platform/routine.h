#pragma once
// Timed routines: C++20 coroutines that wait on scaled game time.
//
//   platform::Routine Blinker::blink() {
//     while (on) { flash(); co_await platform::seconds(2); }
//   }
//   ... start_routine(blink());
//
// A started routine runs at once up to its first wait. The world resumes it in the routine phase
// of the frame on which its wait has passed; it ends with its behaviour or when that behaviour's
// object is deactivated.

#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace platform {

namespace detail {
// Storage of routine frames on this thread: a frame that ends waits, by size, for the next
// routine of about its size, so that routines started in play (a blink, a fade) cost no
// allocation once one like them has run.
void* take_routine_frame(std::size_t size);
void give_routine_frame(void* frame, std::size_t size) noexcept;
}  // namespace detail

class Routine {
 public:
  struct promise_type {
    float wait_seconds = 0;
    bool wait_frame = false;

    Routine get_return_object() {
      return Routine{std::coroutine_handle<promise_type>::from_promise(*this)};
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    static void* operator new(std::size_t size) { return detail::take_routine_frame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept {
      detail::give_routine_frame(frame, size);
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { reset(); }

  bool done() const { return !handle_ || handle_.done(); }
  // Runs the routine up to its next wait.
  void resume() {
    handle_.promise().wait_seconds = 0;
    handle_.promise().wait_frame = false;
    handle_.resume();
  }
  const promise_type& promise() const { return handle_.promise(); }

 private:
  void reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct WaitSeconds {
  float duration;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait_seconds = duration; }
  void await_resume() const noexcept {}
};

struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait_frame = true; }
  void await_resume() const noexcept {}
};

// Waits `s` seconds of scaled time.
inline WaitSeconds seconds(float s) {
  return {s};
}
// Waits until the next frame's routine phase.
inline WaitFrame next_frame() {
  return {};
}

}  // namespace platform
