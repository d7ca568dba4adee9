/*
 * The lever's value is sorted into bands, and each band gives a top speed for whichever vessel is
 * active. `update` applies the bands every frame and holds the vessel still at rest, while
 * `Forwad` also clamps the lever and presses the pedals. The cannon script is separate: each
 * direction button starts a tween toward a fixed angle, and `stop` pauses it.
 */
#include "vehicles/shipconrols.h"

#include <algorithm>
#include <cmath>

#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"

namespace game {

using platform::CarController;
using platform::CarPedal;

// The pointer leads into the slider itself, so writing through it in `start` or `Forwad` moves the
// lever.
float* shipconrols::lever() {
  auto* slider = lever_.require(platform::require(slid, *this, "slid"), "Slider");
  return slider ? &slider->value : nullptr;
}

CarController* shipconrols::active_vessel() {
  // Read on every call, so a change of `cars` takes effect at the next one.
  const bool second = GameManager::Instance(world()).cars != 0;
  return second ? car1_.require(platform::require(car1, *this, "car1"), "CarController")
                : car_.require(platform::require(car, *this, "car"), "CarController");
}

void shipconrols::set_top_speed(float first, float second) {
  if (CarController* vessel = active_vessel())
    vessel->top_speed = GameManager::Instance(world()).cars != 0 ? second : first;
}

CarPedal* shipconrols::pedal(const char* name) {
  return platform::require_component<CarPedal>(find(name), "CarPedal");
}

void shipconrols::engage(Drive drive) {
  CarPedal* gas = pedal("Gas");
  // The brake is set before the check for "Gas", so it still follows the lever when that pedal is
  // missing. On the way ahead, a speed of 250 gives a gas input of 2, and 99 gives 0.
  if (CarPedal* brake = pedal("Brake")) brake->pressed = drive == Drive::astern;
  if (!gas) return;
  gas->pressed = drive == Drive::ahead;
  // Whole hundreds of km/h; never below 0, so going astern does not push the pedal negative.
  if (CarController* vessel = active_vessel())
    gas->input = std::max(0.0f, std::floor(vessel->current_speed / 100));
}

void shipconrols::start() {
  if (float* v = lever()) *v = kRest;
}

void shipconrols::update() {
  float* lever_value = lever();
  if (!lever_value) return;
  const float v = *lever_value;
  // The band edges 0.05, 0.35 and 0.5 themselves write nothing: the top speed keeps its value.
  if (v > 0.35f && v < 0.5f)
    set_top_speed(30, 25);
  else if (v > 0.5f && v < kHighest)
    set_top_speed(60, 45);
  else if (v > 0.05f && v < kRest)
    set_top_speed(20, 15);
  // An exact comparison: it holds for the value `start` writes, but a lever at 0.36 already counts
  // as under way.
  if (v == kRest) {
    if (CarPedal* gas = pedal("Gas")) gas->pressed = false;
    if (CarController* vessel = active_vessel()) vessel->set_current_speed(0);
  }
}

void shipconrols::Forwad() {
  float* lever_value = lever();
  if (!lever_value) return;
  float& v = *lever_value;
  // The bands match those of `update`, but the numbers differ at the top: at 0.6 the first vessel
  // gets 70 here and 60 there. At exactly `kHighest` `update` writes no top speed, so the 70
  // stays.
  if (v > 0.5f && v < kHighest) {
    set_top_speed(70, 45);
    engage(Drive::ahead);
  } else if (v > 0.35f && v < 0.5f) {
    set_top_speed(30, 25);
    engage(Drive::ahead);
  } else if (v > kLowest && v < kRest) {
    set_top_speed(20, 15);
    engage(Drive::astern);
  }
  // The end stops are tested apart from the open bands above, which exclude them. A lever at 0.05
  // is put back to 0.1 and goes astern.
  if (v <= kLowest) {
    v = kLowest;
    set_top_speed(20, 15);
    engage(Drive::astern);
  }
  if (v >= kHighest) {
    v = kHighest;
    set_top_speed(70, 45);
    engage(Drive::ahead);
  }
}

void shipconrols::reflect(platform::TypeBuilder<shipconrols>& t) {
  t.RL_FIELD(slid).RL_FIELD(car).RL_FIELD(car1).RL_OP(Forwad);
  t.needs_ref(RL_MEMBER_(slid), {.component = "Slider"})
      .needs_ref(RL_MEMBER_(car), {.component = "CarController"})
      .needs_name("Gas", {.component = "CarPedal"})
      .needs_name("Brake", {.component = "CarPedal"});
}
RUSHLINE_REGISTER(shipconrols)

void toopcontrol::turn(int axis, float degrees) {
  platform::Object* cannon = platform::require(toopo, *this, "toopo");
  if (!cannon) return;
  auto& tweens = world().service<platform::Tweens>();
  // `stop` leaves the cannon's tweens paused, so they are resumed before a new turn is requested.
  tweens.resume(*cannon);
  // A speed, not a duration: raising from 0 to -30 takes 30 s, from -15 only 15 s.
  auto request = tweens.rotate(*cannon).local().speed(kDegreesPerSecond);
  (axis == 0 ? request.x(degrees) : request.y(degrees)).start();
}

void toopcontrol::up() {
  turn(0, kElevation);
}
void toopcontrol::down() {
  turn(0, 0);
}
void toopcontrol::left() {
  turn(1, kTraverse);
}
void toopcontrol::right() {
  // The limits are fixed angles, so going from full left to full right covers 60 degrees.
  turn(1, -kTraverse);
}

void toopcontrol::stop() {
  if (platform::Object* cannon = platform::require(toopo, *this, "toopo"))
    world().service<platform::Tweens>().pause(*cannon);
}

void toopcontrol::reflect(platform::TypeBuilder<toopcontrol>& t) {
  t.RL_FIELD(toopo).RL_OP(up).RL_OP(down).RL_OP(left).RL_OP(right).RL_OP(stop);
  t.needs_ref(RL_MEMBER_(toopo));
}
RUSHLINE_REGISTER(toopcontrol)

}  // namespace game
