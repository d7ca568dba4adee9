#pragma once
// The ship levels' controls: the throttle lever that sets the vessel's top speed and presses
// the "Gas" or "Brake" pedal, and the deck cannon turned by four direction buttons.

#include "platform/behaviour.h"
#include "platform/component_cache.h"

namespace platform {
class CarController;
class CarPedal;
class Slider;
}  // namespace platform

namespace game {

// The throttle lever (a 0..1 slider on `slid`) drives the active vessel: `car1` while the
// state record's `cars` is not 0, else `car`. Only the active vessel's top speed is written.
class shipconrols : public platform::Behaviour {
 public:
  static constexpr float kRest = 0.35f;   // lever at rest: engine off, vessel held still
  static constexpr float kLowest = 0.1f;  // Forwad clamps the lever to kLowest..kHighest
  static constexpr float kHighest = 0.75f;

  platform::ObjRef slid;
  platform::ObjRef car;
  platform::ObjRef car1;

  void start() override;
  void update() override;
  // Called when the player moves the lever.
  void Forwad();
  static void reflect(platform::TypeBuilder<shipconrols>& t);

 private:
  enum class Drive { ahead, astern };
  float* lever();
  platform::CarController* active_vessel();
  // Writes the top speed of whichever vessel is active: first value for `car`, second for `car1`.
  void set_top_speed(float first, float second);
  // Presses one pedal and lets go of the other; the "Gas" input follows the vessel's speed.
  void engage(Drive drive);
  platform::CarPedal* pedal(const char* name);

  // Read every frame: the lever, each vessel's controller.
  platform::ComponentCache<platform::Slider> lever_;
  platform::ComponentCache<platform::CarController> car_, car1_;
};

// Turns the cannon `toopo` at 1 degree per second toward its limits; `stop` holds it.
class toopcontrol : public platform::Behaviour {
 public:
  static constexpr float kDegreesPerSecond = 1;
  static constexpr float kElevation = -30;  // X, up; down returns to 0
  static constexpr float kTraverse = 30;    // Y, left +, right -

  platform::ObjRef toopo;

  void up();
  void down();
  void left();
  void right();
  void stop();
  static void reflect(platform::TypeBuilder<toopcontrol>& t);

 private:
  void turn(int axis, float degrees);
};

}  // namespace game
