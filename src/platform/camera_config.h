#pragma once
// The car camera's configuration: a set of follow values that a character or cut-scene object
// carries and that takes over the vehicle camera while it is enabled (a finish-line view).

#include "platform/object.h"

namespace platform {

class CarCameraConfig : public Component {
 public:
  ObjRef camera;  // the vehicle camera it configures
  float height = 5;
  float distance = 8;
  static void reflect(TypeBuilder<CarCameraConfig>& t);
};

}  // namespace platform
