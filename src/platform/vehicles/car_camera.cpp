/*
 * Keeps a camera behind and above a target, looking at it. Each update works out the wanted place
 * from the target's heading and the height and distance in force, then either jumps there or
 * closes part of the gap. The id of the last followed target decides when a change of target calls
 * for a jump.
 */
#include "platform/vehicles/car_camera.h"

#include <cmath>

#include "platform/camera_config.h"
#include "platform/world.h"

namespace platform {

std::pair<float, float> CarCamera::follow_values() const {
  return target ? follow_values(*target) : std::pair{height, distance};
}

std::pair<float, float> CarCamera::follow_values(const Object& followed) const {
  const auto* config = config_.get(&followed);
  if (config && config->enabled() && config->camera == &object())
    return {config->height, config->distance};
  return {height, distance};
}

// The heading is flattened first, so a vehicle pitching on a slope does not swing the camera up or
// down. One pointing straight up or down has no heading left, and world forward stands in.
Vec3 CarCamera::place_behind(Vec3 aim, Vec3 forward, float up, float behind) {
  Vec3 back = forward;
  back.y = 0;
  const float m = back.magnitude();
  back = m > 1e-4f ? back / m : Vec3::forward();
  return aim - back * behind + Vec3::up() * up;
}

// Call this only with a target set, as it is dereferenced unchecked.
Vec3 CarCamera::wanted_position() const {
  const auto [up, behind] = follow_values(*target);
  const Transform& t = target->transform();
  return place_behind(t.position(), t.forward(), up, behind);
}

void CarCamera::update() {
  Object* followed = target.get();
  if (!followed) return;
  Transform& self = object().transform();
  const Transform& t = followed->transform();
  const auto [up, behind] = follow_values(*followed);
  const Vec3 aim = t.position();
  const Vec3 wanted = place_behind(aim, t.forward(), up, behind);
  // A new target, or one put far off at once (a level's start, a reset), is followed from its
  // place at once: closing on it smoothly would show the way there instead of the vehicle.
  if (followed->id() != followed_ ||
      platform::distance(self.position(), wanted) > kSnapFactor * (up + behind)) {
    followed_ = followed->id();
    place(wanted, aim);
    return;
  }
  // The exponential makes the approach independent of the frame rate: at smoothing 6 and 1/60 s
  // about 0.905 of the gap remains, and two half-length frames leave the same.
  const float dt = world().time().delta();
  const float keep = smoothing > 0 ? std::exp(-smoothing * dt) : 0.0f;
  self.set_position(lerp(wanted, self.position(), keep));
  if (platform::distance(aim, self.position()) > 1e-4f) self.look_at(aim);
}

void CarCamera::snap() {
  if (!target) return;
  const Transform& t = target->transform();
  const auto [up, behind] = follow_values(*target);
  const Vec3 aim = t.position();
  place(place_behind(aim, t.forward(), up, behind), aim);
}

void CarCamera::place(Vec3 position, Vec3 aim) {
  object().transform().set_position(position);
  object().transform().look_at(aim);
}

void CarCamera::reflect(TypeBuilder<CarCamera>& t) {
  t.RL_FIELD(target).RL_FIELD(height).RL_FIELD(distance).RL_FIELD(smoothing).RL_OP(snap);
}
RUSHLINE_REGISTER(CarCamera)

}  // namespace platform
