#include "vehicles/CapsuleManController1.h"

#include <string>

#include "platform/animation.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/world.h"

namespace game {

using platform::Vec3;

void CapsuleManController1::update() {
  const float dt = world().time().delta();
  if (move1) {
    speed1 = kForwardSpeed;
    speed = kForwardSpin;
    const float step = speed1 * dt;
    if (platform::Object* cart = find(kCart); cart && !blocked(*cart, step))
      cart->transform().translate(Vec3::forward() * step, platform::Space::self);
  }
  if (right1) {
    if (auto* clips = platform::require_component<platform::Animation>(find(kCart), "Animation"))
      clips->play(std::string(kClip));
    turn(kTurnPerFrame);
  }
  if (left1) turn(-kTurnPerFrame);
}

// The cart rolls on its buttons, not by physics, so a wall would not stop it: a solid collider
// within the step ahead of its nose (triggers aside) holds it where it stands instead.
bool CapsuleManController1::blocked(platform::Object& cart, float step) {
  auto* physics = world().find_service<platform::Physics>();
  if (!physics) return false;
  const platform::Transform& t = cart.transform();
  const Vec3 nose = t.position() + t.up() * kProbeHeight + t.forward() * kNoseLength;
  return physics->raycast(nose, t.forward(), step + kProbeMargin, platform::TriggerHits::ignore)
      .has_value();
}

// Turns the own object a fixed step about its Y axis and spins both wheels at the turning rate.
void CapsuleManController1::turn(float degrees) {
  speed1 = kTurnSpeed;
  speed = kTurnSpin;
  object().transform().rotate({0, degrees, 0}, platform::Space::self);
  // Unlike the body's fixed step, this scales with frame time: 150 * 0.02 = 3 degrees.
  const float spin = speed * world().time().delta();
  for (std::string_view wheel : kWheels)
    if (platform::Object* w = find(wheel))
      w->transform().rotate({spin, 0, 0}, platform::Space::self);
}

void CapsuleManController1::reflect(platform::TypeBuilder<CapsuleManController1>& t) {
  t.RL_FIELD(speed)
      .RL_FIELD(speed1)
      .RL_STATE(move1)
      .RL_STATE(left1)
      .RL_STATE(right1)
      .RL_STATE(stop1)
      .RL_OP(movedown)
      .RL_OP(moveup)
      .RL_OP(leftdown)
      .RL_OP(leftup)
      .RL_OP(rightdown)
      .RL_OP(rightup)
      .RL_OP(stop);
  t.needs_name(std::string(kCart), {.component = "Animation"});
  for (std::string_view wheel : kWheels) t.needs_name(std::string(wheel));
}
RUSHLINE_REGISTER(CapsuleManController1)
RUSHLINE_REGISTER(CapsuleManController)

}  // namespace game
