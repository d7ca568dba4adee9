#pragma once
// Idle motions of menu buttons and arrow signs: each starts one endless tween on its own object
// when the object starts.

#include "platform/behaviour.h"

namespace game {

// Rocks about its z axis: first 5 degrees one way, then to -5 and back at 45 degrees a second.
class ButtonEffect : public platform::Behaviour {
 public:
  void start() override;
  static void reflect(platform::TypeBuilder<ButtonEffect>& t);
};

// Squeezes slightly along x: to 0.98 and back at 0.1 a second.
class ArrowEffect : public platform::Behaviour {
 public:
  void start() override;
  static void reflect(platform::TypeBuilder<ArrowEffect>& t);
};

// Nudges sideways: 0.2 to the right in 0.5 s and back (world position, target z 0).
class LeftArrowEffect : public platform::Behaviour {
 public:
  void start() override;
  static void reflect(platform::TypeBuilder<LeftArrowEffect>& t);
};

// Nudges downward: 0.2 down in 0.5 s and back (world position, target z 0).
class DownArrowEffect : public platform::Behaviour {
 public:
  void start() override;
  static void reflect(platform::TypeBuilder<DownArrowEffect>& t);
};

}  // namespace game
