/*
 * Registers the vehicle controller and the following camera with the type system, listing the
 * fields each one exposes.
 */
#include "platform/vehicle.h"

namespace platform {

void CarController::reflect(TypeBuilder<CarController>& t) {
  t.RL_FIELD(current_speed);
}
RUSHLINE_REGISTER(CarController)

void CarCamera::reflect(TypeBuilder<CarCamera>& t) {
  t.RL_FIELD(target)
      .RL_FIELD(height)
      .RL_FIELD(distance);
}
RUSHLINE_REGISTER(CarCamera)

}  // namespace platform
