// The fire button's shots (one at a time, counted down, real projectiles that fly and go) and
// the pointer-aimed gun.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio.h"
#include "platform/camera.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"
#include "weapons/ShootFromMouse.h"

using namespace platform;
using game::GameManager;

namespace {

constexpr float kFrame = 1.0f / 50;

// Every test builds its own scene, so shots and copies never carry over between tests. `world` has
// to stay the first member, because the references below it are initialised from it in declaration
// order.
struct Range {
  World world;
  GameManager& gm = GameManager::Instance(world);
  Object& ball = world.create("Ball");
  Object& gun = world.create("Gun");
  Object& muzzle = world.create("Muzzle");
  Object& smoke = world.create("Smoke");
  Object& flash = world.create("Flash");
  game::ShootFromMouse& cannon = world.create("Cannon").add<game::ShootFromMouse>();

  Range() {
    world.time().set_fixed_step(kFrame);
    ball.add<RigidBody>().use_gravity = false;
    ball.add<SphereCollider>();
    // Only active objects are counted by copies_of, so a fired ball shows up there only if the
    // shot switched its copy on.
    ball.set_active(false);  // the template waits out of play
    gun.add<AudioSource>();
    // A yaw of 90 degrees swings forward from +Z to +X, which is why the flight test expects x to
    // grow and z to stay near 0.
    gun.transform().set_local_euler_angles({0, 90, 0});  // aimed along +X
    muzzle.transform().set_position({0, 2, 0});
    smoke.set_active(false);
    flash.set_active(false);
    cannon.projectile = ball;
    cannon.weapon = gun;
    cannon.spawnProjectilePosition = muzzle;
    cannon.projectileVelocity = 500;
    cannon.projectileLife = 2;
    cannon.smokeParticles = smoke;
    cannon.fireparticeld = flash;
    world.step(kFrame);
  }
  // The live copies of a template (the template itself is kept out of play).
  std::vector<Object*> copies_of(const Object& original) const {
    // Copies are matched by name prefix among the root objects, so no template's name may begin
    // with another's, and a copy parented under something would be missed.
    std::vector<Object*> found;
    for (Object* o : world.roots())
      if (o != &original && o->name().starts_with(original.name()) && o->active_in_hierarchy())
        found.push_back(o);
    return found;
  }
  int copies(const Object& original) const { return static_cast<int>(copies_of(original).size()); }
  void run(float seconds) {
    // Rounding keeps a quotient just below a whole number from losing a step: 1.1 s gives 55
    // steps.
    for (int i = static_cast<int>(std::lround(seconds / kFrame)); i > 0; --i) world.step(kFrame);
  }
};

}  // namespace

TEST(Shooting, AShotSpendsOneAndBlocksTheNextUntilTheEffectsClearIt) {
  Range r;
  r.gm.shoot = 5;
  r.cannon.shoot();
  EXPECT_EQ(r.gm.shoot, 4);
  EXPECT_TRUE(r.gm.shootcheck);
  EXPECT_EQ(r.copies(r.ball), 1);
  EXPECT_EQ(r.copies(r.smoke), 1);
  EXPECT_EQ(r.copies(r.flash), 1);
  EXPECT_EQ(r.gun.get<AudioSource>()->plays(), 1);

  r.cannon.shoot();  // the effects have not cleared the shot yet
  EXPECT_EQ(r.gm.shoot, 4);
  EXPECT_EQ(r.copies(r.ball), 1);

  // Cleared by hand in place of the effects. No step has run since the first shot, so its ball
  // still counts and the total becomes 2.
  r.gm.shootcheck = false;
  r.cannon.shoot();
  EXPECT_EQ(r.gm.shoot, 3);
  EXPECT_EQ(r.copies(r.ball), 2);

  r.gm.shoot = 0;
  // With the flag down, the empty count is the only thing left to refuse the shot.
  r.gm.shootcheck = false;
  r.cannon.shoot();
  EXPECT_EQ(r.gm.shoot, 0);
  EXPECT_FALSE(r.gm.shootcheck);
  EXPECT_EQ(r.copies(r.ball), 2);
}

TEST(Shooting, TheProjectileFliesAlongTheWeaponsAimAndIsGoneAfterItsLife) {
  // The count is left at its initial value, so this test needs a new GameManager to start with at
  // least one shot.
  Range r;
  r.cannon.shoot();
  r.run(1);
  ASSERT_EQ(r.copies(r.ball), 1);
  Object* ball = r.copies_of(r.ball).front();
  const Vec3 at = ball->transform().position();
  EXPECT_GT(at.x, 1);  // pushed once along the weapon's forward axis
  EXPECT_NEAR(at.z, 0, 0.05f);
  EXPECT_NEAR(at.y, 2, 0.05f);
  // Together with the first second this makes 105 steps, or 2.1 s, just past the projectileLife of
  // 2.
  r.run(1.1f);
  EXPECT_EQ(r.copies(r.ball), 0);
}

TEST(Shooting, TheHudShowsTwoDigitsRedFromThreeDown) {
  World world;
  Object& label = world.create("ShotsText");
  Text& text = label.add<Text>();
  world.create("Shots").add<game::remainshoot>().shoot = label;
  struct Case {
    int shots;
    const char* shown;
    bool red;
  };
  // The 4 and 3 cases pin the colour change to its exact boundary, while 15 and 7 show that only
  // single digits gain a leading zero.
  for (const Case& c : {Case{15, "15", false}, Case{7, "07", false}, Case{4, "04", false},
                        Case{3, "03", true}, Case{0, "00", true}}) {
    GameManager::Instance(world).shoot = c.shots;
    // The label is refreshed during the step, so the count must be set before it and the text read
    // after.
    world.step(kFrame);
    EXPECT_EQ(text.text, c.shown);
    EXPECT_EQ(text.color == Color::red(), c.red) << c.shots;
  }
}

namespace {

// A pointer-aimed gun beside the main camera of the state record.
struct Gallery {
  World world;
  GameManager& gm = GameManager::Instance(world);
  Object& camera = world.create("MainCamera");
  Camera& lens = camera.add<Camera>();
  Object& ball = world.create("Ball");
  Object& gun = world.create("Gun");
  Object& muzzle = world.create("Muzzle");
  Object& smoke = world.create("Smoke");
  Object& shooter = world.create("Shooter");
  game::ShootFromMouse1& aimed = shooter.add<game::ShootFromMouse1>();
  AudioSource& sound = shooter.add<AudioSource>();

  Gallery() {
    camera.transform().set_position({0, 6, -12});
    gm.go_MainCamera = camera;
    ball.add<RigidBody>().use_gravity = false;
    ball.add<SphereCollider>();
    ball.set_active(false);
    smoke.set_active(false);
    muzzle.transform().set_position({0, 1, 0});
    aimed.projectile = ball;
    aimed.weapon = gun;
    aimed.spawnProjectilePosition = muzzle;
    aimed.projectileVelocity = 500;
    aimed.projectileLife = 2;
    aimed.smokeParticles = smoke;
    world.step(kFrame);
  }
  int balls() const {
    int n = 0;
    for (Object* o : world.roots())
      if (o != &ball && o->name().starts_with("Ball") && o->active_in_hierarchy()) ++n;
    return n;
  }
  void click(int button) {
    world.service<Input>().feed_mouse_button(button, true);
    world.step(kFrame);
    world.service<Input>().feed_mouse_button(button, false);
    world.step(kFrame);
  }
  void hold(int button, float seconds) {
    world.service<Input>().feed_mouse_button(button, true);
    for (int i = static_cast<int>(std::lround(seconds / kFrame)); i > 0; --i) world.step(kFrame);
    world.service<Input>().feed_mouse_button(button, false);
  }
};

}  // namespace

// It aims at the pointer's point and fires on the primary button, one shot a click, whatever
// the fire button's count and its one-at-a-time flag say, and leaves both alone.
TEST(PointerAimedGun, FiresOnEachPrimaryClickWithoutTheShotCount) {
  Gallery g;
  g.gm.shoot = 0;
  g.gm.shootcheck = true;
  g.world.service<Input>().feed_pointer(300, 200);
  g.click(0);
  g.click(0);
  EXPECT_EQ(g.balls(), 2);
  EXPECT_EQ(g.sound.one_shots(), 2);
  EXPECT_EQ(g.gm.shoot, 0);
  EXPECT_TRUE(g.gm.shootcheck);
  const Vec3 to_aim = (g.aimed.mousePosition - g.gun.transform().position()).normalized();
  EXPECT_NEAR(dot(g.gun.transform().forward(), to_aim), 1, 1e-3f);
  g.click(1);  // the secondary button does not fire
  EXPECT_EQ(g.balls(), 2);
}

// Locked, it neither follows the pointer nor fires, and eases back to no turn; the secondary
// button still zooms the main camera in to 55 and, let go, out to 90, never past either even
// over a long frame.
TEST(PointerAimedGun, LockedItEasesBackAndFiresNothingButStillZooms) {
  Gallery g;
  g.aimed.lockControls = true;
  g.gun.transform().set_local_euler_angles({0, 90, 0});
  g.click(0);
  EXPECT_EQ(g.balls(), 0);
  const float turned = angle_between(g.gun.transform().local_rotation(), Quat{});
  EXPECT_LT(turned, 90);
  g.hold(1, 3);
  EXPECT_LT(angle_between(g.gun.transform().local_rotation(), Quat{}), turned / 2);
  EXPECT_NEAR(g.lens.field_of_view, 55, 0.5f);
  for (int i = 0; i < 150; ++i) g.world.step(kFrame);
  EXPECT_NEAR(g.lens.field_of_view, 90, 0.5f);

  g.world.service<Input>().feed_mouse_button(1, true);
  g.world.step(0.75f);  // twice the frame time is past a whole step to the target
  EXPECT_FLOAT_EQ(g.lens.field_of_view, 55);
}
