#pragma once
// The parts of the car-physics kit the game reads and sets: the vehicle controller and its
// following camera.

#include "platform/object.h"

namespace platform {

// Drives a road vehicle or vessel from its pedal controllers.
class CarController : public Component {
 public:
  float current_speed = 0;  // km/h
  static void reflect(TypeBuilder<CarController>& t);
};

// Follows `target` from behind at `distance`, `height` above it.
class CarCamera : public Component {
 public:
  ObjRef target;
  float height = 5;
  float distance = 8;
  static void reflect(TypeBuilder<CarCamera>& t);
};

}  // namespace platform
