#pragma once
// The spline path mover: moves its object at `speed` along a smooth curve (Catmull-Rom) through
// the positions of its control points, taken when it starts. It stops at the last point, or
// goes round again when `loop`; `pause` holds it for a while. `segment` tells the control point
// last passed, so a script can stop it at a chosen one.

#include <vector>

#include "platform/behaviour.h"

namespace platform {

class SplineMover : public Behaviour {
 public:
  std::vector<ObjRef> points;
  float speed = 5;     // m/s along the curve
  bool loop = false;
  bool orient = true;  // face along the curve

  float distance = 0;   // travelled along the curve
  float length = 0;     // of the whole curve (one lap when looping)
  int segment = 0;      // the control point last passed
  float pause_left = 0; // seconds still held by pause
  bool finished = false;

  // Holds the mover for `seconds` of game time (0: until resume).
  void pause(float seconds);
  void resume();
  // Back to the first point.
  void restart();
  // Where the curve is `at` metres along it.
  Vec3 position_at(float at) const;

  void start() override;
  void update() override;
  static void reflect(TypeBuilder<SplineMover>& t);

 private:
  Vec3 curve(int segment, float t) const;
  void place();

  std::vector<Vec3> knots_;
  std::vector<float> table_;  // arc length at each sample, kSamples per segment
  bool held_ = false;         // paused with no end
};

}  // namespace platform
