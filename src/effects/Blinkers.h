#pragma once
// Feedback by colour, light and rotation: blinkers alternate two looks in self-restarting
// routines, shakers set their object's local rotation from the clock while a condition holds.

#include <string>

#include "platform/behaviour.h"
#include "platform/routine.h"

namespace game {

// Blinks the colour of the material `mate` red and white, 3 s each, one cycle at a time.
class BlinkEffect : public platform::Behaviour {
 public:
  static constexpr float kHoldSeconds = 3;
  float time = 0;    // not used
  std::string mate;  // material asset name
  bool check = false;

  void update() override;
  platform::Routine blinkEffect();
  platform::Routine blinkEffect1();
  static void reflect(platform::TypeBuilder<BlinkEffect>& t);

 private:
  void set_color(bool red);
  int cycles_ = 0;  // cycles running; a new one is started only when none is
};

// The countdown clock's warning blink: the Text on its own object red and white, 2 s each,
// while the state record's `blink` holds at each cycle boundary; once stopped it stays stopped.
class Blinktext : public platform::Behaviour {
 public:
  static constexpr float kHoldSeconds = 2;
  float time = 0;  // not used

  void start() override;
  platform::Routine blinkEffect();
  static void reflect(platform::TypeBuilder<Blinktext>& t);
};

// Switches the light `lig` over once a second, forever.
class lightseffect : public platform::Behaviour {
 public:
  static constexpr float kPeriod = 1;
  platform::ObjRef lig;
  platform::ObjRef lig1;  // not used
  float time = 1;         // not used

  void start() override;
  platform::Routine Blink();
  static void reflect(platform::TypeBuilder<lightseffect>& t);
};

// The camera's shake after a shot: while `shootcheck` is set, (sin 30t, 0, sin 20t) degrees and
// the flag cleared 0.25 s later; level otherwise.
class cameffect : public platform::Behaviour {
 public:
  static constexpr float kClearAfter = 0.25f;
  void update() override;
  void wait();
  static void reflect(platform::TypeBuilder<cameffect>& t);
};

// The cannon's recoil shake: (sin 12t, 0, 0) degrees while `shootcheck` is set, the flag cleared
// 1 s later; the last rotation stays once it clears.
class cannaeffect : public platform::Behaviour {
 public:
  static constexpr float kClearAfter = 1;
  void update() override;
  void wait();
  static void reflect(platform::TypeBuilder<cannaeffect>& t);
};

// A vehicle part's idle wobble: at speeds up to kStill of `truck` it wobbles and hides the two
// particle objects; faster, it stands level and shows them.
class BarrelEffect : public platform::Behaviour {
 public:
  static constexpr float kStill = 3;
  platform::ObjRef truck;
  platform::ObjRef particels;
  platform::ObjRef partic;
  int count = 0;  // not used
  float i = 0;

  void start() override;
  void update() override;
  void wait() {}
  static void reflect(platform::TypeBuilder<BarrelEffect>& t);
};

}  // namespace game
