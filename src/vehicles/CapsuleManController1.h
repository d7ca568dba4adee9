#pragma once
// The ice cream cycle cart: three hold buttons (forward, left, right) set flags, and every frame
// the cart rolls forward (up to a wall, not through it), the script's own object turns by a fixed
// step per frame, and the two wheel models spin. `CapsuleManController` is its behaviourless
// companion.

#include <string_view>

#include "platform/behaviour.h"

namespace game {

class CapsuleManController1 : public platform::Behaviour {
 public:
  static constexpr std::string_view kCart = "ice cram cycle";
  static constexpr std::string_view kWheels[] = {"Plane033", "Plane034"};
  static constexpr std::string_view kClip = "Ice cream Cycle";
  static constexpr float kForwardSpeed = 2, kForwardSpin = 10;
  static constexpr float kTurnSpeed = 0.8f, kTurnSpin = 150;
  static constexpr float kTurnPerFrame = 0.8f;  // degrees, whatever the frame time
  // Where the cart looks for a wall ahead: its nose, at the height of its body, and how far past
  // the step.
  static constexpr float kNoseLength = 1.15f, kProbeHeight = 0.8f, kProbeMargin = 0.2f;

  float speed = 200;    // wheel spin, degrees per second
  float speed1 = 0.1f;  // forward speed, units per second
  bool move1 = false, left1 = false, right1 = false, stop1 = false;

  void movedown() { move1 = true; }
  void moveup() { move1 = false; }
  void leftdown() { left1 = true; }
  void leftup() { left1 = false; }
  void rightdown() { right1 = true; }
  void rightup() { right1 = false; }
  void stop() { stop1 = true; }

  void update() override;
  static void reflect(platform::TypeBuilder<CapsuleManController1>& t);

 private:
  void turn(float degrees);
  bool blocked(platform::Object& cart, float step);
};

class CapsuleManController : public platform::Behaviour {
 public:
  static void reflect(platform::TypeBuilder<CapsuleManController>&) {}
};

}  // namespace game
