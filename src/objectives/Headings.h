#pragma once
// Heading windows of the objectives and hazards: a vehicle's yaw, read back from its body's
// rotation, lies a few millionths of a degree off the value it was set to, so a window's edge
// is met with a small slack.

#include "platform/object.h"

namespace game {

constexpr float kHeadingSlack = 1e-3f;

// Whether `heading` (degrees) lies in [from, to], edges included.
constexpr bool heading_within(float heading, float from, float to) {
  return heading >= from - kHeadingSlack && heading <= to + kHeadingSlack;
}

// The yaw of something that seldom turns (a parking spot, a finish), read back from its
// rotation only when that has changed since it was last asked.
class SteadyYaw {
 public:
  float of(const platform::Transform& t) {
    const platform::Quat now = t.rotation();
    if (!known_ || !(now == rotation_)) {
      yaw_ = t.euler_angles().y;
      rotation_ = now;
      known_ = true;
    }
    return yaw_;
  }

 private:
  bool known_ = false;
  platform::Quat rotation_;
  float yaw_ = 0;
};

}  // namespace game
