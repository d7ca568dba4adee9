#include "platform/vehicles/car_pedal.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/world.h"

namespace platform {

void CarPedal::update() {
  if (!key.empty())
    if (const Input* in = world().find_service<Input>()) {
      if (in->key_pressed(key)) pressed = true;
      if (in->key_released(key)) pressed = false;
    }
  const float step = world().time().delta() * sensitivity;
  input = std::clamp(input + (pressed ? step : -step), 0.0f, 1.0f);
}

void CarPedal::reflect(TypeBuilder<CarPedal>& t) {
  t.RL_STATE(pressed).RL_STATE(input).RL_FIELD(sensitivity).RL_FIELD(key);
}
RUSHLINE_REGISTER(CarPedal)

}  // namespace platform
