#pragma once
// The small scripts beside the bike pedals: the pedal crank that spins with the bike's speed,
// the tank a button lets go to physics, and the straight-pedal marker.

#include <cstdint>

#include "platform/behaviour.h"
#include "platform/object.h"

namespace game {

// Spins the bicycle's pedal crank `pedal` with a looping crank rotator, fed the speed of the
// motorbike controller on this object every frame.
class bicycle_p_control : public platform::Behaviour {
 public:
  static constexpr const char* kRotator = "LoopRotate_X";

  platform::ObjRef pedal;

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<bicycle_p_control>& t);

 private:
  std::uint64_t rotator_ = 0;  // the crank rotator attached at start (0: none)
};

// A button's touch hands the tank `tan` over to physics.
class tank : public platform::Behaviour {
 public:
  platform::ObjRef tan;

  void pointerup();
  void pointerenter();
  static void reflect(platform::TypeBuilder<tank>& t);

 private:
  void release();
};

// Marks a pedal that stays straight; it does nothing of its own.
class pedal_straight : public platform::Behaviour {
 public:
  static void reflect(platform::TypeBuilder<pedal_straight>& t);
};

}  // namespace game
