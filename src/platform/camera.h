#pragma once
// Cameras: which ones draw (enabled), in which order (depth) and how wide (field of view).

#include <optional>
#include <string>

#include "platform/object.h"
#include "platform/render.h"

namespace platform {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

class Camera : public Component {
 public:
  float depth = 0;
  float field_of_view = 60;  // vertical, degrees
  // A HUD camera draws only the canvases; the world is seen through the other cameras.
  bool ui_only = false;
  // The image effect that last redrew the camera's picture (its class), in which frame, and
  // the material it drew through (none: the picture was copied unchanged).
  std::string image_effect;
  int image_effect_frame = 0;
  std::optional<Material> image_effect_material;

  // The ray from the camera through a pixel (x right, y up from the bottom-left corner) of a
  // screen `width` x `height` pixels in size.
  Ray screen_point_to_ray(float x, float y, float width, float height) const;
  // The world point `distance` in front of the camera under that pixel.
  Vec3 screen_to_world_point(float x, float y, float distance, float width, float height) const;

  static void reflect(TypeBuilder<Camera>& t);
};

}  // namespace platform
