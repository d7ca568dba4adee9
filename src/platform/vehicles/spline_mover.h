#pragma once
// The spline path mover: moves its object at `speed` along a smooth curve (Catmull-Rom) through
// the positions of its control points, taken when it starts. It stops at the last point, or
// goes round again when `loop`; `pause` holds it for a while. `segment` tells the control point
// last passed, so a script can stop it at a chosen one; `arrivals` names an operation to send to
// `receiver` (the mover's own object when unset) as the mover reaches each control point.

#include <string>
#include <vector>

#include "platform/behaviour.h"

namespace platform {

class SplineMover : public Behaviour {
 public:
  std::vector<ObjRef> points;
  float speed = 5;  // m/s along the curve
  bool loop = false;
  bool orient = true;  // face along the curve
  // Element k: the operation sent when control point k is reached ("" for none); a point passed
  // within a frame is reached all the same, and the first point is where the mover starts.
  std::vector<std::string> arrivals;
  ObjRef receiver;

  float distance = 0;    // travelled along the curve
  float length = 0;      // of the whole curve (one lap when looping)
  int segment = 0;       // the control point last passed
  float pause_left = 0;  // seconds still held by pause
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
  // Sends the arrivals of the control points after `from` up to `to`, in order of passing.
  void announce(int from, int to);

  std::vector<Vec3> knots_;
  std::vector<float> table_;  // arc length at each sample, kSamples per segment
  bool held_ = false;         // paused with no end
};

}  // namespace platform
