#include "platform/vehicle.h"

namespace platform {

void CarController::reflect(TypeBuilder<CarController>& t) {
  t.field("current_speed", &CarController::current_speed);
}
RUSHLINE_REGISTER(CarController)

void CarCamera::reflect(TypeBuilder<CarCamera>& t) {
  t.field("target", &CarCamera::target)
      .field("height", &CarCamera::height)
      .field("distance", &CarCamera::distance);
}
RUSHLINE_REGISTER(CarCamera)

}  // namespace platform
