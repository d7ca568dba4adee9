/*
 * Turns a pressed flag into a gradual 0..1 input, moving it by the frame time times the
 * sensitivity.
 */
#include "platform/vehicles/car_pedal.h"

#include <algorithm>

#include "platform/world.h"

namespace platform {

void CarPedal::update() {
  const float step = world().time().delta() * sensitivity;
  // At sensitivity 2 a full press takes half a second, and so does the release.
  input = std::clamp(input + (pressed ? step : -step), 0.0f, 1.0f);
}

void CarPedal::reflect(TypeBuilder<CarPedal>& t) {
  t.RL_STATE(pressed).RL_STATE(input).RL_FIELD(sensitivity);
}
RUSHLINE_REGISTER(CarPedal)

}  // namespace platform
