#pragma once
// Cameras: which ones draw (enabled), in which order (depth) and how wide (field of view).

#include "platform/object.h"

namespace platform {

class Camera : public Component {
 public:
  float depth = 0;
  float field_of_view = 60;  // vertical, degrees
  static void reflect(TypeBuilder<Camera>& t);
};

}  // namespace platform
