#pragma once
// Frame time, game time and the global time scale.

#include <cstdint>
#include <functional>

namespace platform {

class Time {
 public:
  // Seconds of this frame, scaled by the time scale; the fixed step inside physics-step hooks.
  float delta() const { return in_fixed_step_ ? fixed_step_ : delta_; }
  float unscaled_delta() const { return unscaled_delta_; }
  // Scaled seconds since the world began.
  float now() const { return static_cast<float>(now_); }
  double now_precise() const { return now_; }
  // Unscaled seconds since the world began.
  float real() const { return static_cast<float>(real_); }
  float scale() const { return scale_; }
  // 0 freezes scaled time: no physics steps, delayed calls, routines or tweens advance.
  void set_scale(float s);
  float fixed_step() const { return fixed_step_; }
  void set_fixed_step(float s);
  std::uint64_t frame() const { return frame_; }
  bool in_fixed_step() const { return in_fixed_step_; }

  // Told of every change of the time scale (the runner reports them).
  std::function<void(float)> on_scale_changed;

 private:
  friend class World;
  void begin_frame(float unscaled);

  float delta_ = 0;
  float unscaled_delta_ = 0;
  double now_ = 0;
  double real_ = 0;
  float scale_ = 1;
  float fixed_step_ = 0.02f;
  double accumulator_ = 0;
  std::uint64_t frame_ = 0;
  bool in_fixed_step_ = false;
};

}  // namespace platform
