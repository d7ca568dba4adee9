#pragma once
// A bike touch pedal: one per on-screen button, its role given by the name of its own object
// ("Gas", "Brake", "Left", "Right", "Shift"). The touch ramps `input` between 0 and 1 and every
// frame the pedal writes its value into the motorbike controller of `PLAYER`.

#include <string_view>

#include "platform/behaviour.h"
#include "platform/component_cache.h"
#include "platform/object.h"

namespace platform {
class MotorbikeController;
}

namespace game {

class Controller_bike_tav : public platform::Behaviour {
 public:
  static constexpr float kSteerThreshold = 0.2f;    // a steering pedal steers above this
  static constexpr float kShiftThreshold = 0.3f;    // the shift flag is on above this
  static constexpr float kReleaseThreshold = 0.1f;  // both steering pedals below: straight ahead
  static constexpr std::string_view kLeft = "Left";
  static constexpr std::string_view kRight = "Right";

  platform::ObjRef PLAYER;
  float input = 0;
  float sensitivity = 5;  // units per second: a full ramp in 0.2 s
  bool pressing = false;

  void on_pointer_down() override { pressing = true; }
  void on_pointer_up() override { pressing = false; }
  void update() override;
  static void reflect(platform::TypeBuilder<Controller_bike_tav>& t);

 private:
  void ramp();
  void drive(platform::MotorbikeController& bike) const;
  void release_steering(platform::MotorbikeController& bike);
  // The `input` of the pedal on the object named `name`, or null (warned once).
  const float* pedal_input(std::string_view name,
                           platform::ComponentCache<Controller_bike_tav>& pedal);

  // Read every frame: the bike, and the steering pedals.
  platform::ComponentCache<platform::MotorbikeController> bike_;
  platform::ComponentCache<Controller_bike_tav> left_, right_;
};

}  // namespace game
