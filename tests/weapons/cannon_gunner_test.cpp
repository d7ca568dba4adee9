// The gunner's aim: the deck cannon turned on its pads until a shot comes down on the enemy
// vessel, with real physics, and nothing fired at a vessel out of reach.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "effects/Blinkers.h"
#include "platform/audio.h"
#include "platform/hold_button.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "vehicles/shipconrols.h"
#include "weapons/CannonGunner.h"
#include "weapons/ShootFromMouse.h"

using namespace platform;
using game::CannonGunner;
using game::GameManager;

namespace {

constexpr float kFrame = 1.0f / 50;

Object& pad(World& w, Object& controls, const char* name, const char* turn) {
  Object& o = w.create(name, &controls);
  auto& hold = o.add<HoldButton>();
  hold.target = controls;
  hold.down = turn;
  hold.up = "stop";
  return o;
}

// A cannon on a still deck at the origin and one enemy vessel of level 2, nothing else.
struct Gunnery {
  World world;
  GameManager& gm = GameManager::Instance(world);
  Object& level = world.create("Level2");
  Object& enemy = world.create("Enemy", &level);
  Object& ball = world.create("Ball");
  Object& mount = world.create("Cannon");
  Object& toop = world.create("Toop", &mount);
  Object& muzzle = world.create("Muzzle", &toop);
  Object& controls = world.create("CannonControls");
  Object& fire = world.create("Fire", &controls);
  CannonGunner& gunner = world.create("Vessel").add<CannonGunner>();

  explicit Gunnery(Vec3 at) {
    world.time().set_fixed_step(kFrame);
    gm.i_CurrentLevel = 2;
    gm.shoot = 10;
    enemy.set_tag("Projectile");
    enemy.transform().set_position(at);
    auto& hull = enemy.add<BoxCollider>();
    hull.size = {3, 1.5f, 8};
    hull.set_is_trigger(true);
    auto& body = ball.add<RigidBody>();
    body.mass = 20;
    ball.add<SphereCollider>().radius = 0.3f;
    ball.set_active(false);
    mount.transform().set_position({0, 2, 0});
    muzzle.transform().set_local_position({0, 0, 2});
    toop.add<AudioSource>();
    world.create("Recoil", &toop).add<game::cannaeffect>();  // clears the cannon for its next shot
    auto& cannon = mount.add<game::ShootFromMouse>();
    cannon.projectile = ball;
    cannon.weapon = toop;
    cannon.spawnProjectilePosition = muzzle;
    cannon.projectileVelocity = 33000;  // 33 m/s off a 20 kg ball in one step
    cannon.projectileLife = 6;
    controls.add<game::toopcontrol>().toopo = toop;
    gunner.up = pad(world, controls, "Up", "up");
    gunner.down = pad(world, controls, "Down", "down");
    gunner.left = pad(world, controls, "Left", "left");
    gunner.right = pad(world, controls, "Right", "right");
    auto& button = fire.add<Button>();
    button.target = mount;
    button.operation = "shoot";
    gunner.cannon = mount;
    gunner.deck = mount;
    gunner.fire = fire;
    gunner.set_enabled(false);
    world.step(kFrame);
  }

  Object* flying_ball() const {
    for (Object* o : world.roots())
      if (o != &ball && o->name().starts_with("Ball") && o->active_in_hierarchy()) return o;
    return nullptr;
  }

  // Follows the first shot once it is fired (within `seconds`) until it is gone and returns
  // how near it passed to the vessel's middle, the mark the gunner aims at (her hull lets the
  // ball through, so the whole path counts); negative when nothing was fired.
  float first_miss(float seconds) {
    gunner.engage({});
    for (int i = static_cast<int>(seconds / kFrame); i > 0 && gm.shoot == 10; --i)
      world.step(kFrame);
    Object* shot = flying_ball();
    if (!shot) return -1;
    float nearest = 1e9f;
    Vec3 was = shot->transform().position();
    while (flying_ball() == shot && was.y > -20) {
      world.step(kFrame);
      const Vec3 now = shot->transform().position();
      nearest = std::min(nearest, from_segment(enemy.transform().position(), was, now));
      was = now;
    }
    return nearest;
  }

  static float from_segment(Vec3 p, Vec3 a, Vec3 b) {
    const Vec3 ab = b - a;
    const float length2 = dot(ab, ab);
    const float t = length2 > 0 ? std::clamp(dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    return (a + ab * t - p).magnitude();
  }
};

}  // namespace

TEST(CannonGunner, TurnsThePadsUntilTheShotComesDownOnTheVessel) {
  struct Case {
    Vec3 at;
    const char* where;
  } cases[] = {
      {{0, 0, 60}, "dead ahead"},
      {{20, -1, 70}, "to the left pad's side, lower"},
      {{-15, 0, 45}, "to the right pad's side"},
      {{8, 3, 90}, "far and higher"},
  };
  for (const Case& c : cases) {
    Gunnery g(c.at);
    const float miss = g.first_miss(60);
    ASSERT_GE(miss, 0) << c.where << ": nothing fired";
    EXPECT_LT(miss, 1) << c.where;
    EXPECT_FALSE(g.gunner.up->get<HoldButton>()->pressed) << c.where << ": a pad held while firing";
  }
}

TEST(CannonGunner, LeadsAVesselUnderWay) {
  Gunnery g({-20, 0, 90});
  g.gunner.cannon->get<game::ShootFromMouse>()->projectileVelocity = 55000;  // 55 m/s
  auto& body = g.enemy.add<RigidBody>();
  body.use_gravity = false;
  body.mass = 12000;
  g.world.step(kFrame);
  body.set_velocity({1.2f, 0, 0});  // a patrol's way: the cannon turns faster than she crosses
  const float miss = g.first_miss(60);
  ASSERT_GE(miss, 0) << "nothing fired";
  EXPECT_LT(miss, 1);
}

TEST(CannonGunner, HoldsFireAtAVesselOutOfReachAndLetsGoOfThePads) {
  Gunnery beyond({0, 0, 400});
  EXPECT_LT(beyond.first_miss(20), 0);
  Gunnery aside({60, 0, 20});  // past the cannon's traverse
  EXPECT_LT(aside.first_miss(20), 0);

  Gunnery g({0, 0, 60});
  g.gunner.engage({});
  for (int i = 0; i < 50; ++i) g.world.step(kFrame);
  ASSERT_TRUE(g.gunner.up->get<HoldButton>()->pressed);  // raising the cannon
  g.gunner.disengage();
  EXPECT_FALSE(g.gunner.up->get<HoldButton>()->pressed);
}

TEST(CannonGunner, SolutionLandsOnTheMarkAndNoneBeyondTheRange) {
  // 33 m/s reaches 111 m on flat water at most (at 45 degrees).
  EXPECT_FALSE(CannonGunner::solve({0, 0, 0}, {0, 0, 115}, 33, 9.81f));
  for (Vec3 at : {Vec3{0, 0, 50}, Vec3{30, -4, 60}, Vec3{-20, 5, 80}}) {
    const auto aim = CannonGunner::solve({0, 0, 0}, at, 33, 9.81f);
    ASSERT_TRUE(aim);
    const CannonGunner::Miss off = CannonGunner::miss(*aim, aim->yaw, aim->pitch, 33, 9.81f);
    EXPECT_LT(off.side, 0.01f);
    EXPECT_LT(off.range, 0.01f);
    // A degree high overshoots: the lower arc is the one taken.
    EXPECT_GT(CannonGunner::miss(*aim, aim->yaw, aim->pitch - 1, 33, 9.81f).range, 1);
  }
}
