/*
 * Registers a component whose camera reference, height and distance are reflected fields.
 */
#include "platform/camera_config.h"

namespace platform {

void CarCameraConfig::reflect(TypeBuilder<CarCameraConfig>& t) {
  t.RL_FIELD(camera).RL_FIELD(height).RL_FIELD(distance);
}
RUSHLINE_REGISTER(CarCameraConfig)

}  // namespace platform
