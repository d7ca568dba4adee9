#pragma once
// The player's guns and cannons: physical projectiles pushed once along the weapon's aim and
// destroyed after their life time, and the HUD count of the shots left.

#include <optional>
#include <string>

#include "platform/behaviour.h"
#include "platform/component_cache.h"

namespace platform {
class Text;
}  // namespace platform

namespace game {

// Fires on the fire button, one shot at a time: the next waits until the shot effects clear
// the state record's `shootcheck`, and none is fired with no shots left.
class ShootFromMouse : public platform::Behaviour {
 public:
  platform::ObjRef projectile;  // template with a rigid body
  platform::ObjRef weapon;      // orients the shot and sounds it
  platform::ObjRef spawnProjectilePosition;
  float projectileVelocity = 0;  // force along the projectile's forward axis, for one step
  float projectileLife = 0;      // seconds
  platform::ObjRef smokeParticles;
  platform::ObjRef fireparticeld;

  void shoot();
  // The speed a shot leaves the muzzle at: the one-step push on the projectile body's mass.
  float launch_speed() const;
  static void reflect(platform::TypeBuilder<ShootFromMouse>& t);

 private:
  void fire();
};

// How a shot is turned as it leaves a weapon: by the weapon's own turn on its mount (its local
// rotation), read as a world rotation.
platform::Quat launch_rotation(const platform::Object& weapon);

// A pointer-aimed weapon: it turns towards the pointer and fires on the primary button; the
// secondary button held zooms the main camera in. It keeps no count of shots.
class ShootFromMouse1 : public platform::Behaviour {
 public:
  static constexpr float kZoomedIn = 55;
  static constexpr float kZoomedOut = 90;

  platform::ObjRef projectile;
  platform::ObjRef weapon;
  platform::ObjRef spawnProjectilePosition;
  float projectileVelocity = 0;
  float projectileLife = 0;
  platform::ObjRef smokeParticles;
  std::string shotSound;
  bool lockControls = false;
  platform::Vec3 mousePosition;

  void start() override;
  void update() override;
  static void reflect(platform::TypeBuilder<ShootFromMouse1>& t);

 private:
  void fire();
  platform::Vec3 camera_angles_;  // as the weapon started
};

// The shots left on the HUD, two digits at least, red from 3 down.
class remainshoot : public platform::Behaviour {
 public:
  static constexpr int kFewShots = 3;
  platform::ObjRef shoot;  // the HUD text

  void update() override;
  static void reflect(platform::TypeBuilder<remainshoot>& t);

 private:
  // The count shown, formatted again only when it changes; the text it goes to.
  std::optional<int> shown_count_;
  std::string shown_;
  platform::ComponentCache<platform::Text> text_;
};

}  // namespace game
