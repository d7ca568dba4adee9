/*
 * Each frame a pedal first moves its own `input`, then writes it into the motorbike controller by
 * role, and last checks whether the steering may be centred. The ramp comes first so that the
 * other two steps work with this frame's value. The pedals meet only in that controller and in the
 * `input` of the two steering pedals, which each pedal looks up by name.
 */
#include "vehicles/Controller_bike_tav.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>

#include "platform/refs.h"
#include "platform/vehicles/motorbike_controller.h"
#include "platform/world.h"

namespace game {

using platform::MotorbikeController;

void Controller_bike_tav::update() {
  ramp();
  auto* bike = bike_.require(platform::require(PLAYER, *this, "PLAYER"), "MotorbikeController");
  if (!bike) return;
  drive(*bike);
  release_steering(*bike);
}

void Controller_bike_tav::ramp() {
  const float step = world().time().delta() * sensitivity;
  // With the default sensitivity a 0.02 s frame moves `input` by 0.1, so ten such frames fill the
  // ramp. The clamp makes a released pedal end at exactly 0, which the brake's test relies on.
  input = std::clamp(input + (pressing ? step : -step), 0.0f, 1.0f);
}

void Controller_bike_tav::drive(MotorbikeController& bike) const {
  const std::string& role = object().name();
  if (role == "Gas") {
    bike.throttle = input;
  } else if (role == "Shift") {
    bike.shift = input > kShiftThreshold;
  } else if (role == "Brake") {
    if (input > 0) {
      bike.throttle = 0;
      bike.reverse_throttle = -input;
    } else {
      // A resting brake clears only the reverse throttle; `throttle` is left to the "Gas" pedal.
      bike.reverse_throttle = 0;
    }
  } else if (role == kLeft) {
    if (input > kSteerThreshold) bike.steering = -input;
  } else if (role == kRight) {
    if (input > kSteerThreshold) bike.steering = input;
  }
}

// Every pedal, whatever its role, centres the steering once both steering pedals are nearly
// let go: a released steering pedal holds its last value between the two thresholds.
void Controller_bike_tav::release_steering(MotorbikeController& bike) {
  // Already straight ahead (+0 exactly): centring would change nothing.
  if (std::bit_cast<std::uint32_t>(bike.steering) == 0) return;
  const float* left = pedal_input(kLeft, left_);
  const float* right = pedal_input(kRight, right_);
  if (left && right && *left < kReleaseThreshold && *right < kReleaseThreshold) bike.steering = 0;
}

const float* Controller_bike_tav::pedal_input(
    std::string_view name, platform::ComponentCache<Controller_bike_tav>& pedal) {
  auto* script = pedal.require(find(name), "Controller_bike_tav");
  // Null means the pedal or its script was not found, and the steering is then not centred.
  return script ? &script->input : nullptr;
}

void Controller_bike_tav::reflect(platform::TypeBuilder<Controller_bike_tav>& t) {
  t.RL_FIELD(PLAYER).RL_STATE(input).RL_FIELD(sensitivity).RL_STATE(pressing);
  t.needs_ref(RL_MEMBER_(PLAYER), {.component = "MotorbikeController"})
      .needs_name(std::string(kLeft), {.component = "Controller_bike_tav"})
      .needs_name(std::string(kRight), {.component = "Controller_bike_tav"});
}
RUSHLINE_REGISTER(Controller_bike_tav)

}  // namespace game
