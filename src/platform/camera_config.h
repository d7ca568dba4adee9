#pragma once
// The car camera's configuration: a set of follow values that a vehicle, character or cut-scene
// object carries for one vehicle camera (a finish-line view, a vessel's own distance). While it
// is enabled, that camera follows the object carrying it at these values.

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
