#include "platform/vehicles/car_camera.h"

#include <cmath>

#include "platform/camera_config.h"
#include "platform/world.h"

namespace platform {

std::pair<float, float> CarCamera::follow_values() const {
  const auto* config = target ? target->get<CarCameraConfig>() : nullptr;
  if (config && config->enabled() && config->camera == &object())
    return {config->height, config->distance};
  return {height, distance};
}

Vec3 CarCamera::wanted_position() const {
  const auto [up, behind] = follow_values();
  const Transform& t = target->transform();
  Vec3 back = t.forward();
  back.y = 0;
  const float m = back.magnitude();
  back = m > 1e-4f ? back / m : Vec3::forward();
  return t.position() - back * behind + Vec3::up() * up;
}

void CarCamera::update() {
  if (!target) return;
  Transform& self = object().transform();
  // A new target, or one put far off at once (a level's start, a reset), is followed from its
  // place at once: closing on it smoothly would show the way there instead of the vehicle.
  const auto [up, behind] = follow_values();
  if (target->id() != followed_ ||
      platform::distance(self.position(), wanted_position()) > kSnapFactor * (up + behind)) {
    followed_ = target->id();
    snap();
    return;
  }
  const float dt = world().time().delta();
  const float keep = smoothing > 0 ? std::exp(-smoothing * dt) : 0.0f;
  self.set_position(lerp(wanted_position(), self.position(), keep));
  const Vec3 aim = target->transform().position();
  if (platform::distance(aim, self.position()) > 1e-4f) self.look_at(aim);
}

void CarCamera::snap() {
  if (!target) return;
  object().transform().set_position(wanted_position());
  object().transform().look_at(target->transform().position());
}

void CarCamera::reflect(TypeBuilder<CarCamera>& t) {
  t.RL_FIELD(target).RL_FIELD(height).RL_FIELD(distance).RL_FIELD(smoothing).RL_OP(snap);
}
RUSHLINE_REGISTER(CarCamera)

}  // namespace platform
