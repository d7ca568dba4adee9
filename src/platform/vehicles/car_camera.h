#pragma once
// The car kit's following camera: each frame it moves toward a point `distance` behind
// `target` (along the target's heading) and `height` above it, and looks at the target.
// With no target it stays where it is.

#include "platform/behaviour.h"

namespace platform {

class CarCamera : public Behaviour {
 public:
  ObjRef target;
  float height = 5;
  float distance = 8;
  float smoothing = 6;  // per second: how fast it closes on its place (0: at once)

  void update() override;
  // Puts the camera at its place behind the target at once.
  void snap();
  Vec3 wanted_position() const;
  static void reflect(TypeBuilder<CarCamera>& t);
};

}  // namespace platform
