/*
 * Turns screen pixels into world rays and points, using the camera's transform and vertical field
 * of view.
 */
#include "platform/camera.h"

#include <cmath>

namespace platform {

Ray Camera::screen_point_to_ray(float x, float y, float width, float height) const {
  const Transform& t = object().transform();
  if (width <= 0 || height <= 0) return {t.position(), t.forward()};
  const float half_height = std::tan(field_of_view * 0.5f * kDegToRad);
  const float half_width = half_height * width / height;
  // With a 90 degree view on a 200 x 100 screen, half_height is 1 and half_width 2, so pixel (200,
  // 50) gives (2, 0, 1) before rotation.
  const Vec3 local{(2 * x / width - 1) * half_width, (2 * y / height - 1) * half_height, 1};
  return {t.position(), (t.rotation() * local).normalized()};
}

Vec3 Camera::screen_to_world_point(float x, float y, float distance, float width,
                                   float height) const {
  const Ray ray = screen_point_to_ray(x, y, width, height);
  // `distance` is measured along the view axis, so the point lies on the plane at that depth.
  const float along = dot(ray.direction, object().transform().forward());
  // A ray with along 0.8 must travel 10 units to reach depth 8; the threshold avoids dividing by
  // nearly zero.
  return ray.origin + ray.direction * (along > 1e-6f ? distance / along : distance);
}

void Camera::reflect(TypeBuilder<Camera>& t) {
  t.RL_FIELD(depth)
      .RL_FIELD(field_of_view)
      .RL_FIELD(ui_only)
      .RL_STATE(image_effect)
      .RL_STATE(image_effect_frame);
}
RUSHLINE_REGISTER(Camera)

}  // namespace platform
