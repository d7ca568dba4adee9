/*
 * Turns objects either by a tween requested from the family table or by a small rotation in each
 * update. The crank mixes both ideas: start requests its tween, rotate_round adjusts the pass time
 * twice a second, and update pauses the tween between rounds. One further script turns nothing and
 * shows a part according to vehicle speed.
 */
#include "motion/rotators.h"

#include "motion/family.h"
#include "platform/refs.h"
#include "platform/tween.h"
#include "platform/vehicle.h"

namespace game {

void Rotation::start() {
  object().transform().rotate(platform::Vec3{0, 0, 1}, kInitialTurn, platform::Space::self);
  run_leg(family::kStart);
}

void Rotation::reflect(platform::TypeBuilder<Rotation>&) {}
RUSHLINE_REGISTER(Rotation)

void LoopRotate_X::start() {
  run_leg(family::kStart);
  rotate_round();
}

void LoopRotate_X::update() {
  // Checked every frame, so the crank stops at once; turning again waits for the next
  // rotate_round, up to 0.5 s later.
  if (speed < kStill) stand_still();
}

void LoopRotate_X::stand_still() {
  world().service<platform::Tweens>().pause(object());
  turning = false;
}

void LoopRotate_X::rotate_round() {
  auto& tweens = world().service<platform::Tweens>();
  if (speed < kStill) {
    stand_still();
  } else {
    // In the slow band the crank keeps whatever pass time it last had.
    if (!(speed > 0 && speed < kSlowBandTop)) {
      // A speed of 15 gives 360 s per pass, a speed of 25 gives 225 s.
      const bool middle = speed > kSlowBandTop && speed < kMiddleBandTop;
      tweens.set_pass_time(object(), platform::TweenKind::rotate,
                           middle ? kMiddlePassSeconds : kFastPassSeconds);
    }
    tweens.resume(object());
    turning = true;
  }
  // Read back from the tween, so the inspector shows the time really in use; without a rotate
  // motion the old value stays.
  if (auto m = tweens.motion_of(object(), platform::TweenKind::rotate)) pass_time = m->pass_time;
  // Scheduled again whichever branch ran, otherwise a paused crank would never resume.
  invoke(&LoopRotate_X::rotate_round, kRoundSeconds);
}

void LoopRotate_X::reflect(platform::TypeBuilder<LoopRotate_X>& t) {
  t.RL_FIELD(speed).RL_STATE(turning).RL_STATE(pass_time).RL_OP(rotate_round);
}
RUSHLINE_REGISTER(LoopRotate_X)

void StopRotation::update() {
  // Scaling by the frame time keeps the rate steady: a 0.02 s frame turns 3.6 degrees.
  object().transform().rotate(platform::Vec3::up(), kDegreesPerSecond * world().time().delta());
}

void StopRotation::reflect(platform::TypeBuilder<StopRotation>&) {}
RUSHLINE_REGISTER(StopRotation)

void TyreRotation::update() {
  object().transform().rotate(platform::Vec3::right(), kDegreesPerSecond * world().time().delta());
}

void TyreRotation::reflect(platform::TypeBuilder<TyreRotation>&) {}
RUSHLINE_REGISTER(TyreRotation)

void rotate::update() {
  platform::Transform& t = object().transform();
  platform::Vec3 e = t.local_euler_angles();
  e.z += kDegreesPerFrame;
  t.set_local_euler_angles(e);
}

void rotate::reflect(platform::TypeBuilder<rotate>&) {}
RUSHLINE_REGISTER(rotate)

void boas::update() {
  platform::Object* shown = platform::require(part, *this, "part");
  auto* controller = platform::require_component<platform::CarController>(
      platform::require(car, *this, "car"), "CarController");
  if (shown && controller) shown->set_active(controller->current_speed >= kShowSpeed);
}

void boas::reflect(platform::TypeBuilder<boas>& t) {
  t.RL_FIELD(part).RL_FIELD(car);
  t.needs_ref(RL_MEMBER_(part)).needs_ref(RL_MEMBER_(car), {.component = "CarController"});
}
RUSHLINE_REGISTER(boas)

}  // namespace game
