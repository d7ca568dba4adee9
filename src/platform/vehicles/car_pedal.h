#pragma once
// The car kit's on-screen pedal: a touch control whose `input` ramps toward 1 while `pressed`
// and back toward 0 when let go. The vehicle controller that names it reads `input` each step.

#include <string>

#include "platform/behaviour.h"

namespace platform {

class CarPedal : public Behaviour {
 public:
  bool pressed = false;
  float input = 0;        // 0..1
  float sensitivity = 5;  // ramp rate, units per second (5: a full ramp in 0.2 s)
  std::string key;        // keyboard key that holds the pedal in the window player ("up")

  void on_pointer_down() override { pressed = true; }
  void on_pointer_up() override { pressed = false; }
  void on_disable() override { pressed = false; }
  void update() override;
  static void reflect(TypeBuilder<CarPedal>& t);
};

}  // namespace platform
