/*
 * Gives visual feedback through two kinds of loop. The blinkers are routines that change a look,
 * wait, and start themselves again, so each round tests its condition or looks up its component
 * afresh. The shakers work in update instead and set their local rotation from sines of the world
 * clock. The camera and cannon shakers share GameManager's `shootcheck`: both read it every frame
 * and clear it through a delayed wait. The barrel's wobble depends only on the speed of its
 * vehicle.
 */
#include "effects/Blinkers.h"

#include <cmath>

#include "platform/lighting.h"
#include "platform/refs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "state/GameManager.h"

namespace game {

using platform::Color;
using platform::Vec3;

namespace {
void set_local_rotation(platform::Behaviour& b, Vec3 degrees) {
  b.object().transform().set_local_euler_angles(degrees);
}
// Back to level; one already level (as set or as read back) is left as it is.
void level_out(platform::Behaviour& b) {
  static const platform::Quat kLevel = platform::Quat::euler(Vec3{});
  platform::Transform& t = b.object().transform();
  if (t.local_rotation() == kLevel && t.local_euler_angles() == Vec3{}) return;
  t.set_local_euler_angles({});
}
// World time, not time since the shake began, so a shake sets in at whatever phase the sine has
// then.
float clock(const platform::Behaviour& b) {
  return b.world().time().now();
}
}  // namespace

// ---- BlinkEffect ----

void BlinkEffect::set_color(bool red) {
  world().service<platform::Materials>().get(mate).color = red ? Color::red() : Color::white();
}

void BlinkEffect::update() {
  // The count stays above zero through both holds, 6 s in all, so the frames in between start no
  // second cycle.
  if (cycles_ == 0) start_routine(blinkEffect());
  check = true;
}

platform::Routine BlinkEffect::blinkEffect() {
  if (!check) co_return;
  ++cycles_;
  set_color(true);
  co_await platform::seconds(kHoldSeconds);
  set_color(false);
  co_await platform::seconds(kHoldSeconds);
  --cycles_;
  // Comes after the count is lowered and before check is cleared: a routine that runs at once
  // still finds check true and counts itself.
  start_routine(blinkEffect());
  check = false;
}

platform::Routine BlinkEffect::blinkEffect1() {
  set_color(true);
  set_color(false);
  co_await platform::seconds(0.1f);
  start_routine(blinkEffect());
}

void BlinkEffect::reflect(platform::TypeBuilder<BlinkEffect>& t) {
  t.RL_FIELD(time).RL_FIELD(mate).RL_FIELD(check).RL_OP(blinkEffect).RL_OP(blinkEffect1);
}
RUSHLINE_REGISTER(BlinkEffect)

// ---- Blinktext ----

void Blinktext::start() {
  start_routine(blinkEffect());
}

platform::Routine Blinktext::blinkEffect() {
  // Tested only here, so a flag cleared in mid-cycle still lets the cycle run out, up to 4 s, and
  // the text ends white.
  if (!GameManager::Instance(world()).blink) co_return;
  auto* text = platform::require_component<platform::Text>(&object(), "Text");
  if (text) text->color = Color::red();
  co_await platform::seconds(kHoldSeconds);
  if (text) text->color = Color::white();
  co_await platform::seconds(kHoldSeconds);
  start_routine(blinkEffect());
}

void Blinktext::reflect(platform::TypeBuilder<Blinktext>& t) {
  t.RL_FIELD(time).RL_OP(blinkEffect);
}
RUSHLINE_REGISTER(Blinktext)

// ---- lightseffect ----

void lightseffect::start() {
  start_routine(Blink());
}

platform::Routine lightseffect::Blink() {
  co_await platform::seconds(kPeriod);
  // Looked up every round; without a light the round is skipped but the loop goes on.
  if (auto* light = platform::require_component<platform::Light>(
          platform::require(lig, *this, "lig"), "Light"))
    light->set_enabled(!light->enabled());
  start();
}

void lightseffect::reflect(platform::TypeBuilder<lightseffect>& t) {
  t.RL_FIELD(lig).RL_FIELD(lig1).RL_FIELD(time).RL_OP(Blink);
  t.needs_ref(RL_MEMBER_(lig), {.component = "Light"});
}
RUSHLINE_REGISTER(lightseffect)

// ---- shakers ----

void cameffect::update() {
  if (GameManager::Instance(world()).shootcheck) {
    const float t = clock(*this);
    // At most 1 degree either way. In the 0.25 s before the flag clears, 30t covers 7.5 radians, a
    // little over one full swing.
    set_local_rotation(*this, {std::sin(30 * t), 0, std::sin(20 * t)});
    invoke(&cameffect::wait, kClearAfter);
  } else {
    level_out(*this);
  }
}

void cameffect::wait() {
  GameManager::Instance(world()).shootcheck = false;
}

void cameffect::reflect(platform::TypeBuilder<cameffect>& t) {
  t.RL_OP(wait);
}
RUSHLINE_REGISTER(cameffect)

void cannaeffect::update() {
  if (!GameManager::Instance(world()).shootcheck) return;
  set_local_rotation(*this, {std::sin(12 * clock(*this)), 0, 0});
  invoke(&cannaeffect::wait, kClearAfter);
}

void cannaeffect::wait() {
  // The flag is the one cameffect reads, so clearing it here also levels the camera, and a clear
  // from there stops this shake early.
  GameManager::Instance(world()).shootcheck = false;
}

void cannaeffect::reflect(platform::TypeBuilder<cannaeffect>& t) {
  t.RL_OP(wait);
}
RUSHLINE_REGISTER(cannaeffect)

void BarrelEffect::start() {
  i = 0;
}

void BarrelEffect::update() {
  auto* vehicle = platform::require_component<platform::CarController>(
      platform::require(truck, *this, "truck"), "CarController");
  // Without a vehicle the particles and the rotation stay as they were.
  if (!vehicle) return;
  const bool still = vehicle->current_speed <= kStill;
  platform::activate(particels, !still, *this, "particels");
  platform::activate(partic, !still, *this, "partic");
  // One slow swing takes about 6.3 s, the same angle on all three axes.
  const float s = std::sin(clock(*this));
  set_local_rotation(*this, still ? Vec3{s, s, s} : Vec3{});
}

void BarrelEffect::reflect(platform::TypeBuilder<BarrelEffect>& t) {
  t.RL_FIELD(truck).RL_FIELD(particels).RL_FIELD(partic).RL_FIELD(count).RL_FIELD(i).RL_OP(wait);
  t.needs_ref(RL_MEMBER_(truck), {.component = "CarController"})
      .needs_ref(RL_MEMBER_(particels))
      .needs_ref(RL_MEMBER_(partic));
}
RUSHLINE_REGISTER(BarrelEffect)

}  // namespace game
