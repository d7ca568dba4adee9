#include "platform/camera.h"

namespace platform {

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.field("depth", &Camera::depth).field("field_of_view", &Camera::field_of_view);
}
RUSHLINE_REGISTER(Camera)

}  // namespace platform
