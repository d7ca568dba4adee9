#pragma once
// Rotators: scripts that keep wheels, a pedal crank and props turning, either through one long
// tween (their rows in the family table) or by turning their object every frame.

#include "motion/TweenedObstacle.h"

namespace game {

// Turns its object by 5 degrees about its own Z axis, then starts its long world turn.
class Rotation : public TweenedObstacle {
 public:
  static constexpr float kInitialTurn = 5;
  void start() override;
  static void reflect(platform::TypeBuilder<Rotation>& t);
};

// The pedal crank: a long looping turn whose rate follows `speed` (written by its owner every
// frame) in bands, paused while `speed` is below kStill.
class LoopRotate_X : public TweenedObstacle {
 public:
  static constexpr float kStill = 0.3f;
  static constexpr float kSlowBandTop = 10;
  static constexpr float kMiddleBandTop = 20;
  static constexpr float kMiddlePassSeconds = 360;
  static constexpr float kFastPassSeconds = 225;
  static constexpr float kRoundSeconds = 0.5f;

  float speed = 0;
  // What the crank is doing, for the inspector: whether it turns, and its seconds per pass.
  bool turning = false;
  float pass_time = 0;

  void start() override;
  void update() override;
  void rotate_round();
  static void reflect(platform::TypeBuilder<LoopRotate_X>& t);

 private:
  void stand_still();
};

// Turns about its local Y axis at 180 degrees per second.
class StopRotation : public platform::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 180;
  void update() override;
  static void reflect(platform::TypeBuilder<StopRotation>& t);
};

// Turns about its local X axis at 180 degrees per second.
class TyreRotation : public platform::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 180;
  void update() override;
  static void reflect(platform::TypeBuilder<TyreRotation>& t);
};

// Adds 2 degrees to its local Euler Z every frame, whatever the frame time.
class rotate : public platform::Behaviour {
 public:
  static constexpr float kDegreesPerFrame = 2;
  void update() override;
  static void reflect(platform::TypeBuilder<rotate>& t);
};

// Shows `part` exactly while the vehicle `car` goes at kShowSpeed or more.
class boas : public platform::Behaviour {
 public:
  static constexpr float kShowSpeed = 3;

  platform::ObjRef part;
  platform::ObjRef car;  // carries the car physics controller

  void update() override;
  static void reflect(platform::TypeBuilder<boas>& t);
};

}  // namespace game
