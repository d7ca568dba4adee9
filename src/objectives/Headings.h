#pragma once
// Heading windows of the objectives and hazards: a vehicle's yaw, read back from its body's
// rotation, lies a few millionths of a degree off the value it was set to, so a window's edge
// is met with a small slack.

namespace game {

constexpr float kHeadingSlack = 1e-3f;

// Whether `heading` (degrees) lies in [from, to], edges included.
constexpr bool heading_within(float heading, float from, float to) {
  return heading >= from - kHeadingSlack && heading <= to + kHeadingSlack;
}

}  // namespace game
