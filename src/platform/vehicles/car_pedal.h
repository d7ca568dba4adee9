#pragma once
// The car kit's on-screen pedal: a touch control whose `input` ramps toward 1 while `pressed`
// and back toward 0 when let go. The vehicle controller that names it reads `input` each step.
// Pointer down and up press and release it (the window player's driving keys send them too).

#include "platform/behaviour.h"

namespace platform {

class CarPedal : public Behaviour {
 public:
  bool pressed = false;
  float input = 0;        // 0..1
  float sensitivity = 5;  // ramp rate, units per second (5: a full ramp in 0.2 s)

  void on_pointer_down() override { pressed = true; }
  void on_pointer_up() override { pressed = false; }
  void on_disable() override { pressed = false; }
  void update() override;
  static void reflect(TypeBuilder<CarPedal>& t);
};

}  // namespace platform
