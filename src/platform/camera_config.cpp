#include "platform/camera_config.h"

namespace platform {

void CarCameraConfig::reflect(TypeBuilder<CarCameraConfig>& t) {
  t.field("camera", &CarCameraConfig::camera)
      .field("height", &CarCameraConfig::height)
      .field("distance", &CarCameraConfig::distance);
}
RUSHLINE_REGISTER(CarCameraConfig)

}  // namespace platform
