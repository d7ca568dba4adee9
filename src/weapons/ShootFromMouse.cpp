/*
 * Spawns physical shots and their muzzle effects for two kinds of gun and shows the remaining shot
 * count. Both guns go through the same helpers: one spawns and pushes the projectile and returns
 * the muzzle, which then places the effects, while a null muzzle ends the firing there. The
 * button-fired gun is gated by the shot flag and count in the shared GameManager, which the HUD
 * text reads back each update. The pointer-aimed gun polls input itself and consults neither.
 */
#include "weapons/ShootFromMouse.h"

#include <algorithm>
#include <cstdio>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/screen.h"
#include "platform/ui.h"
#include "state/GameManager.h"

namespace game {

using platform::Object;
using platform::Vec3;

namespace {

// A copy of the projectile at the muzzle, turned as the weapon is, pushed once along its own
// forward axis and destroyed after its life. Returns the muzzle, or null when a part is missing.
Object* launch(platform::Behaviour& owner, const platform::ObjRef& projectile,
               const platform::ObjRef& weapon, const platform::ObjRef& muzzle_ref, float velocity,
               float life) {
  // All three references are resolved before anything is spawned, so a missing one leaves no stray
  // copy in the world.
  Object* shot = platform::require(projectile, owner, "projectile");
  Object* gun = platform::require(weapon, owner, "weapon");
  Object* muzzle = platform::require(muzzle_ref, owner, "spawnProjectilePosition");
  if (!shot || !gun || !muzzle) return nullptr;
  platform::World& world = owner.world();
  Object& copy = world.instantiate(*shot, muzzle->transform().position(), launch_rotation(*gun));
  copy.set_active(true);  // the template itself may be kept hidden
  // The force is relative to the copy, which was just given the weapon's turn, so +Z here is the
  // line of aim. A copy without a body still appears and is still destroyed after `life`.
  if (auto* body = platform::require_component<platform::RigidBody>(&copy, "RigidBody"))
    body->add_relative_force({0, 0, velocity});
  world.destroy(copy, life);
  return muzzle;
}

void muzzle_effect(platform::Behaviour& owner, const platform::ObjRef& effect, const char* what,
                   const Object& muzzle, platform::Quat rotation) {
  // A missing effect skips only itself; the shot already launched goes on.
  if (Object* original = platform::require(effect, owner, what))
    owner.world().instantiate(*original, muzzle.transform().position(), rotation).set_active(true);
}

}  // namespace

platform::Quat launch_rotation(const Object& weapon) {
  return weapon.transform().local_rotation();
}

// ---- ShootFromMouse ----

float ShootFromMouse::launch_speed() const {
  // The push lasts one physics step, so the speed is force × step / mass: a force of 5000 over
  // 0.02 s on a mass of 10 gives 10 m/s. A missing body or a mass of zero or less gives 0, which
  // also avoids the division.
  const Object* shot = projectile.get();
  const auto* body = shot ? shot->get<platform::RigidBody>() : nullptr;
  if (!body || body->mass <= 0) return 0;
  return projectileVelocity * world().time().fixed_step() / body->mass;
}

void ShootFromMouse::shoot() {
  GameManager& gm = GameManager::Instance(world());
  // The flag lives in the shared GameManager, so a shot from one gun of this class holds back the
  // others in the same world too.
  if (gm.shootcheck || gm.shoot <= 0) return;
  fire();
  gm.shootcheck = true;
  gm.shoot -= 1;
}

void ShootFromMouse::fire() {
  Object* muzzle = launch(*this, projectile, weapon, spawnProjectilePosition, projectileVelocity,
                          projectileLife);
  if (!muzzle) return;
  // A muzzle came back, so launch has already resolved `weapon` and it can be dereferenced without
  // another check.
  const platform::Quat aim = launch_rotation(*weapon);
  muzzle_effect(*this, smokeParticles, "smokeParticles", *muzzle, aim);
  muzzle_effect(*this, fireparticeld, "fireparticeld", *muzzle, aim);
  if (auto* sound = platform::require_component<platform::AudioSource>(weapon.get(), "AudioSource"))
    sound->play();
  GameManager::Instance(world()).shootcheck = true;
}

void ShootFromMouse::reflect(platform::TypeBuilder<ShootFromMouse>& t) {
  t.RL_FIELD(projectile)
      .RL_FIELD(weapon)
      .RL_FIELD(spawnProjectilePosition)
      .RL_FIELD(projectileVelocity)
      .RL_FIELD(projectileLife)
      .RL_FIELD(smokeParticles)
      .RL_FIELD(fireparticeld)
      .RL_OP(shoot);
  // The components named are those that launch and fire look up: the body that is pushed and the
  // source that sounds on the weapon.
  t.needs_ref(RL_MEMBER_(projectile), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(weapon), {.component = "AudioSource"})
      .needs_ref(RL_MEMBER_(spawnProjectilePosition))
      .needs_ref(RL_MEMBER_(smokeParticles))
      .needs_ref(RL_MEMBER_(fireparticeld));
}
RUSHLINE_REGISTER(ShootFromMouse)

// ---- ShootFromMouse1 ----

void ShootFromMouse1::start() {
  if (Object* camera = GameManager::Instance(world()).go_MainCamera.get())
    camera_angles_ = camera->transform().euler_angles();
}

void ShootFromMouse1::update() {
  const float dt = world().time().delta();
  Object* camera_object = GameManager::Instance(world()).go_MainCamera.get();
  auto* camera = camera_object ? camera_object->get<platform::Camera>() : nullptr;
  const auto& input = world().service<platform::Input>();
  // Without a camera `mousePosition` keeps its last value, and the gun goes on aiming at that.
  if (camera) {
    const auto screen = world().service<platform::Screen>().size();
    const Vec3 pointer = input.pointer();
    const float below = -(camera_object->transform().position().y + 1);
    mousePosition =
        camera->screen_to_world_point(pointer.x, below, pointer.z, static_cast<float>(screen.width),
                                      static_cast<float>(screen.height));
  }
  Object* gun = platform::require(weapon, *this, "weapon");
  if (gun && !lockControls) {
    // Turning comes before firing because launch reads the weapon's rotation, so the shot follows
    // this frame's aim.
    gun->transform().look_at(mousePosition);
    if (input.mouse_button_pressed(0)) fire();
  } else if (gun) {
    // While locked, the gun cannot fire and eases back to its rest rotation, closing a fraction
    // `dt` of the remaining turn each frame: at 0.02 s, 30 degrees shrinks by 0.6.
    gun->transform().set_local_rotation(
        platform::slerp(gun->transform().local_rotation(), platform::Quat{}, dt));
  }
  if (camera) {
    const float target = input.mouse_button(1) ? kZoomedIn : kZoomedOut;
    // Each frame closes 2·dt of the gap, so at 0.1 s a view of 90 heading for 55 goes to 83. The
    // cap at 1 keeps a long frame from overshooting the target. Zooming works with the controls
    // locked too.
    camera->field_of_view = platform::lerp(camera->field_of_view, target, std::min(1.0f, 2 * dt));
  }
}

void ShootFromMouse1::fire() {
  Object* muzzle = launch(*this, projectile, weapon, spawnProjectilePosition, projectileVelocity,
                          projectileLife);
  if (!muzzle) return;
  muzzle_effect(*this, smokeParticles, "smokeParticles", *muzzle,
                weapon->transform().local_rotation());
  // `shotSound` names the clip; the source on this object sounds it.
  if (auto* sound = platform::require_component<platform::AudioSource>(&object(), "AudioSource"))
    sound->play_one_shot();
}

void ShootFromMouse1::reflect(platform::TypeBuilder<ShootFromMouse1>& t) {
  t.RL_FIELD(projectile)
      .RL_FIELD(weapon)
      .RL_FIELD(spawnProjectilePosition)
      .RL_FIELD(projectileVelocity)
      .RL_FIELD(projectileLife)
      .RL_FIELD(smokeParticles)
      .RL_FIELD(shotSound)
      .RL_FIELD(lockControls)
      .RL_STATE(mousePosition);
  // The weapon needs no AudioSource here, since fire takes the sound from this component's own
  // object.
  t.needs_ref(RL_MEMBER_(projectile), {.component = "RigidBody"})
      .needs_ref(RL_MEMBER_(weapon))
      .needs_ref(RL_MEMBER_(spawnProjectilePosition))
      .needs_ref(RL_MEMBER_(smokeParticles));
}
RUSHLINE_REGISTER(ShootFromMouse1)

// ---- remainshoot ----

void remainshoot::update() {
  auto* text = text_.require(platform::require(shoot, *this, "shoot"), "Text");
  if (!text) return;
  const int left = GameManager::Instance(world()).shoot;
  // The stored count starts empty, so the first update formats the text even when no shots are
  // left.
  if (shown_count_ != left) {
    char digits[16];
    // Pads to two digits without cutting longer numbers: 7 gives "07" and 100 gives "100".
    std::snprintf(digits, sizeof digits, "%02d", left);
    shown_ = digits;
    shown_count_ = left;
  }
  // Compared with the text itself, not the count, so a string written there by something else is
  // replaced on the next update.
  if (text->text != shown_) text->text = shown_;
  text->color = left > kFewShots ? platform::Color::white() : platform::Color::red();
}

void remainshoot::reflect(platform::TypeBuilder<remainshoot>& t) {
  t.RL_FIELD(shoot);
  t.needs_ref(RL_MEMBER_(shoot), {.component = "Text"});
}
RUSHLINE_REGISTER(remainshoot)

}  // namespace game
