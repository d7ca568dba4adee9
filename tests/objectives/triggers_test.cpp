/*
 * Lets bodies meet triggers and targets in a world stepped at 60 frames a second, and checks what
 * the objective scripts do about it. Most contacts come from the physics: a body is placed or
 * given a velocity, the world runs for a fraction of a second, and the test reads GameManager, the
 * recorded operations and the state of the objects. Cases that share a world are spread along z or
 * destroy their objects, so that an earlier case does not get in the way of a later one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "objectives/Health.h"
#include "objectives/LevelComplete.h"
#include "objectives/MissionColliders.h"
#include "platform/physics.h"
#include "platform/store.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/vehicles/car_ai_driver.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;

namespace {

// Stands in for the level controller and its ship control sets: records the operations sent.
class ControlSets : public Behaviour {
 public:
  // Kept in the order of arrival and compared as a whole, so a missing, extra or swapped operation
  // fails a test.
  std::vector<std::string> sent;
  void shipcontrols() { sent.push_back("shipcontrols"); }
  void toopcontrol() { sent.push_back("toopcontrol"); }
  void fire() { sent.push_back("fire"); }
  void ShowAnimation() { sent.push_back("ShowAnimation"); }
  void ShowLevelCompleteDialog() { sent.push_back("ShowLevelCompleteDialog"); }
  static void reflect(TypeBuilder<ControlSets>& t) {
    // The tests call none of these directly; as registered operations they can be reached by
    // whatever sends them to this object.
    t.RL_OP(shipcontrols)
        .RL_OP(toopcontrol)
        .RL_OP(fire)
        .RL_OP(ShowAnimation)
        .RL_OP(ShowLevelCompleteDialog);
  }
};
RUSHLINE_REGISTER(ControlSets)

// Stands in for the finish script that the cargo loader's object carries.
class StageRecorder : public Behaviour {
 public:
  int unhides = 0;
  void unhide1() { ++unhides; }
  static void reflect(TypeBuilder<StageRecorder>& t) { t.RL_OP(unhide1); }
};
RUSHLINE_REGISTER(StageRecorder)

constexpr float kFrame = 1.0f / 60.0f;

// Holds the recorder and an explosion template that sits under an inactive parent, so that only
// copies of it count as explosions.
class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controls = &world.create("GamePlay").add<ControlSets>();
    Object& templates = world.create("Templates");
    explosion = &world.create("Explosion", &templates);
    templates.set_active(false);
  }

  GameManager& gm() { return GameManager::Instance(world); }

  void run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.step(kFrame);
  }

  // Gravity is off, so a body stays where it is put until a velocity or a hit moves it.
  Object& body(const std::string& name, const std::string& tag, Vec3 at) {
    Object& o = world.create(name);
    o.set_tag(tag);
    o.transform().set_position(at);
    o.add<RigidBody>().use_gravity = false;
    o.add<BoxCollider>();
    return o;
  }

  // A cannon ball fired at `target` from 3 m off along x; it arrives within a few frames.
  Object& fire_at(Object& target) {
    // Starts 3 m to the negative x side. At 30 m/s it needs at most 0.1 s, about 6 frames, so the
    // 0.3 s the tests run leaves time for the hit and its results.
    Object& ball = body("CannonBall", "Untagged", target.transform().position() - Vec3{3, 0, 0});
    ball.add<game::LevelComplete>().Explosion = *explosion;
    world.step(kFrame);
    ball.get<RigidBody>()->set_velocity({30, 0, 0});
    return ball;
  }

  int explosions() const {
    int n = 0;
    // Counts root objects whose name begins with "Explosion". The template itself is a child of
    // Templates and so is not among the roots.
    for (Object* root : world.roots()) n += root->name().rfind("Explosion", 0) == 0;
    return n;
  }

  World world;
  ControlSets* controls = nullptr;
  Object* explosion = nullptr;
};

}  // namespace

TEST_F(TriggerTest, OnLevelTwoACannonBallSinksTheVesselAndHandsOverTheActiveSet) {
  struct Case {
    int i;
    std::vector<std::string> sent;
  };
  // The value of i picks the control set that is sent first, shipcontrols for 1 and toopcontrol
  // for 2; fire follows in both cases.
  const Case cases[] = {{1, {"shipcontrols", "fire"}}, {2, {"toopcontrol", "fire"}}};
  float z = 0;
  for (const Case& c : cases) {
    gm().i_CurrentLevel = 2;
    gm().i = c.i;
    gm().gamewin = false;
    gm().timer = 60;
    controls->sent.clear();
    // Explosions of the earlier case may still be there, so the check is for one more and not for
    // a total.
    const int before = explosions();
    // Vessels stand 20 m apart in z, so the second ball, which flies along x, cannot reach the
    // first vessel.
    Object& vessel = body("EnemyShip", "Projectile", {0, 0, z += 20});
    auto& driver = vessel.add<CarAIDriver>();
    // Held as a reference because the hit destroys the ball; the reference then reads null, where
    // a plain pointer could not be tested.
    ObjRef ball = fire_at(vessel);
    run(0.3f);
    EXPECT_EQ(ball.get(), nullptr) << "i " << c.i;
    EXPECT_TRUE(gm().gamewin);
    // Sinking the vessel adds 5 to the timer: 60 becomes 65.
    EXPECT_FLOAT_EQ(gm().timer, 65);
    EXPECT_EQ(controls->sent, c.sent);
    EXPECT_FALSE(vessel.get<BoxCollider>()->enabled());
    EXPECT_FALSE(driver.enabled());
    EXPECT_EQ(explosions(), before + 1);
    EXPECT_GT(vessel.get<RigidBody>()->velocity().y, 0) << "lifted by the hit";
  }
}

TEST_F(TriggerTest, OnTheTwoShipLevelsTheShipSetOnlyHidesTheControlsAndDealsNoDamage) {
  for (int level : {7, 10}) {
    for (const char* hull : {"Projectile", "Projectile1"}) {
      gm().i_CurrentLevel = level;
      // With i at 1 the hit does no damage. The later test of level 7 sets i to 2 and gets damage
      // from the same hulls.
      gm().i = 1;
      gm().enemy = 0;
      controls->sent.clear();
      Object& vessel = body(hull, hull, {0, 0, 40.0f + level});
      ObjRef ball = fire_at(vessel);
      run(0.3f);
      EXPECT_EQ(ball.get(), nullptr);
      EXPECT_EQ(controls->sent, (std::vector<std::string>{"shipcontrols", "fire"}))
          << level << hull;
      EXPECT_TRUE(vessel.get<BoxCollider>()->enabled());
      EXPECT_EQ(gm().enemy, 0);
      // Both hulls of a level use the same spot, so the vessel is destroyed and a frame passes
      // before the next one is placed.
      world.destroy(vessel);
      run(kFrame);
    }
  }
}

TEST_F(TriggerTest, WaterAndRoadTakeTheBallAwayAndOtherLevelsIgnoreTheHull) {
  // In each case the ball must vanish while the level goes on: no win, no operation sent and the
  // target's collider still enabled.
  const struct {
    int level;
    const char* tag;
  } cases[] = {{5, "Projectile"}, {2, "water"}, {2, "road"}, {5, "Projectile1"}};
  float z = 100;
  for (const auto& c : cases) {
    gm().i_CurrentLevel = c.level;
    gm().gamewin = false;
    controls->sent.clear();
    Object& target = body("Target", c.tag, {0, 0, z += 20});
    ObjRef ball = fire_at(target);
    run(0.3f);
    EXPECT_EQ(ball.get(), nullptr) << c.tag;
    EXPECT_FALSE(gm().gamewin) << c.tag;
    EXPECT_TRUE(controls->sent.empty()) << c.tag;
    EXPECT_TRUE(target.get<BoxCollider>()->enabled()) << c.tag;
  }
}

TEST_F(TriggerTest, TheCargoLoaderStepsThroughItsStagesWhileTheLifterMoves) {
  Object& truck = body("Model_Truck", "Player", {0, 0, 0});
  auto& stages = truck.add<StageRecorder>();
  auto& loader = truck.add<game::load>();
  for (int k = 0; k < 4; ++k) loader.loads.push_back(world.create("Load" + std::to_string(k)));
  // Loads 1 and 2 start hidden and 0 and 3 visible, so the first two stages have something to show
  // and each stage something to hide.
  loader.loads[1]->set_active(false);
  loader.loads[2]->set_active(false);
  Object& lifted = world.create("Lift");
  loader.up1 = lifted;
  Object& zone = world.create("LoadZone");
  zone.set_tag("Untagged");
  // The zone and the truck are both at the origin, so they overlap while the stages are tested.
  zone.add<BoxCollider>().set_is_trigger(true);
  run(0.1f);
  EXPECT_EQ(stages.unhides, 0) << "nothing while the lifter rests";

  // The lifter going up: one stage per physics step, in order, each clearing the lifter's flags.
  const struct {
    // A reference into the loader, so the check after the run reads the flag as it is then and not
    // as it was when the table was built.
    bool& done;
    // Loads 0 and 1 swap, then 1 and 2, and last 3 goes while 1 comes back. Load 2 is not touched
    // by the third stage.
    int off, on;
  } steps[] = {{loader.check, 0, 1}, {loader.check1, 1, 2}, {loader.check2, 3, 1}};
  for (const auto& s : steps) {
    // Raised again for each stage, since a stage clears it; one raised flag moves the loader on by
    // one stage only.
    gm().up = true;
    run(3 * kFrame);
    EXPECT_TRUE(s.done);
    EXPECT_FALSE(gm().up);
    EXPECT_FALSE(gm().down);
    EXPECT_FALSE(loader.loads[s.off]->active_self());
    EXPECT_TRUE(loader.loads[s.on]->active_self());
  }
  EXPECT_EQ(stages.unhides, 3);
  run(1);
  EXPECT_NEAR(lifted.transform().local_position().y, 0.05f, 0.01f) << "rises at 0.05 a second";

  // Down again inside a trigger tagged "up": that stage runs again, without a once-guard.
  zone.set_tag("up");
  gm().down = true;
  run(3 * kFrame);
  EXPECT_EQ(stages.unhides, 4);
  // The extra time shows that one raised flag gives one more run, not one for every step spent in
  // the trigger.
  run(0.2f);
  EXPECT_EQ(stages.unhides, 4);
}

TEST_F(TriggerTest, TheFinishEffectMovesToTheNumberedFinishAndShowsOnTheFirstCarOnly) {
  Object& effect = world.create("FXinish");
  // The renderer is on a child and starts off, so moving the effect and showing it can be checked
  // apart.
  Object& shown = world.create("Effect", &effect);
  shown.add<Renderer>().set_enabled(false);
  Object& finish = world.create("finish0");
  finish.transform().set_position({5, 0, 50});
  Object& line = world.create("FinishLine");
  line.add<BoxCollider>().set_is_trigger(true);
  auto& mover = line.add<game::collider_to_create_finish_line>();

  Object& bike = body("Bike", "collider_bike", {0, 0, -3});
  run(kFrame);
  // From z -3 at 20 m/s the bike covers 6 m in 0.3 s, which takes it right through the line at the
  // origin.
  bike.get<RigidBody>()->set_velocity({0, 0, 20});
  run(0.3f);
  // The first entry leaves rank at 1 and the effect at finish0. The bike uses up the move, but it
  // does not light the effect.
  EXPECT_EQ(mover.rank, 1);
  EXPECT_FALSE(mover.once);
  EXPECT_EQ(effect.transform().position(), (Vec3{5, 0, 50}));
  EXPECT_FALSE(shown.get<Renderer>()->enabled());

  auto drive_car_through = [&] {
    Object& car = body("Car", "myCar", {0, 0, -3});
    run(kFrame);
    car.get<RigidBody>()->set_velocity({0, 0, 20});
    run(0.3f);
    // Removed so that the next car can start from the same place.
    world.destroy(car);
  };
  drive_car_through();
  EXPECT_FALSE(mover.second);
  EXPECT_TRUE(shown.get<Renderer>()->enabled());
  // Switched off by hand, so that a second showing would be noticed.
  shown.get<Renderer>()->set_enabled(false);
  drive_car_through();
  EXPECT_FALSE(shown.get<Renderer>()->enabled()) << "the second car shows nothing";
}

TEST_F(TriggerTest, SmallHelpers) {
  Object& gate = world.create("Gate");
  gate.add<BoxCollider>().set_is_trigger(true);
  gate.add<game::active>();
  // The tagged body and the other one both overlap the gate, so only the tag can explain why one
  // is hidden.
  Object& tolve = body("Tolve", "tolve", {0, 0, 0});
  Object& other = body("Other", "Untagged", {0, 0, 0});
  run(0.05f);
  EXPECT_FALSE(tolve.active_self());
  EXPECT_TRUE(other.active_self());

  // At height 30 the spinner and the ramp are clear of the bodies left at the origin.
  Object& spinner = body("Spinner", "Untagged", {0, 30, -3});
  spinner.add<game::newhadel>();
  Object& ramp = world.create("Ramp");
  ramp.set_tag("jump");
  ramp.transform().set_position({0, 30, 0});
  ramp.add<BoxCollider>();
  run(kFrame);
  spinner.get<RigidBody>()->set_velocity({0, 0, 20});
  float spin = 0;  // the contact's physics step leaves the spin set; later steps wear it down
  // The 3 m to the ramp's centre take 0.15 s at 20 m/s, 9 frames, so 12 frames include the
  // contact.
  for (int frame = 0; frame < 12; ++frame) {
    world.step(kFrame);
    spin = std::max(spin, spinner.get<RigidBody>()->angular_velocity().y);
  }
  EXPECT_NEAR(spin, 20, 1e-3);

  Object& list = world.create("List");
  auto& ok = list.add<game::ok>();
  for (int k = 0; k < 5; ++k) ok.trye.push_back(world.create("Trye" + std::to_string(k)));
  ok.end();
  for (const ObjRef& o : ok.trye) EXPECT_FALSE(o->active_self());
}

TEST_F(TriggerTest, MissionCollidersEndOnlyTheirOwnLevel) {
  const struct {
    const char* trigger;
    int level;
    const char* sent;  // null: nothing
  } cases[] = {
      {"Collider5", 4, nullptr},
      {"Collider4", 4, "ShowAnimation"},
      {"Collider3", 3, "ShowAnimation"},
      {"Collider6", 6, "ShowAnimation"},  // no finish script on this vehicle to stage it
      {"Collider7", 7, "ShowAnimation"},
      {"Collider8", 8, "ShowLevelCompleteDialog"},
      {"Collider8", 7, nullptr},
  };
  // Starts away from the triggers, the first of which is at z 20, and is then moved onto them one
  // at a time.
  Object& vehicle = body("Vehicle", "Player", {0, 0, -50});
  vehicle.add<game::characterCollider>();
  float z = 0;
  for (const auto& c : cases) {
    Object& root = world.create("Level" + std::to_string(c.level));
    *gm().level_root(c.level) = root;
    // A child of the level root, so hiding the root takes the trigger with it.
    Object& trigger = world.create(c.trigger, &root);
    trigger.set_tag("MissionCollider");
    trigger.transform().set_position({0, 0, z += 20});
    trigger.add<BoxCollider>().set_is_trigger(true);
    gm().i_CurrentLevel = c.level;
    // Set again for each case, because every entry clears it, even one for a level that is not
    // being played.
    gm().b_IsDialogOpened = true;
    controls->sent.clear();
    vehicle.transform().set_position({0, 0, z});
    run(2 * kFrame);
    EXPECT_FALSE(gm().b_IsDialogOpened) << c.trigger << " on " << c.level;
    const std::vector<std::string> expected =
        c.sent ? std::vector<std::string>{c.sent} : std::vector<std::string>{};
    EXPECT_EQ(controls->sent, expected) << c.trigger << " on " << c.level;
    // The root is hidden exactly when an operation was sent; a collider of another level leaves
    // the scene as it was.
    EXPECT_EQ(root.active_self(), c.sent == nullptr) << c.trigger << " on " << c.level;
    // Levels 4 and 7 come up twice, so the old root goes before another of the same name is made.
    world.destroy(root);
  }
}

TEST_F(TriggerTest, OnLevelSevenTheThirdHitSinksAVesselAndTheSecondSunkWinsAfterThreeQuarters) {
  gm().i_CurrentLevel = 7;
  // Selects the state in which hits count on this level; with 1 they deal no damage.
  gm().i = 2;
  gm().enemy = 0;
  gm().timer = 60;
  const struct {
    const char* name;
    const char* hull;
    bool wins;  // sinking this one wins the level
  } ships[] = {{"passangership1", "Projectile", false}, {"passangership2", "Projectile1", true}};
  float z = 200;
  // Both vessels exist before the first shot, so the first sinking happens while the second is
  // still afloat and must not win the level.
  for (const auto& ship : ships) {
    Object& vessel = body(ship.name, ship.hull, {0, 0, z += 20});
    vessel.get<RigidBody>()->set_kinematic(true);  // held in place for three hits
    Object& fill = world.create(std::string(ship.name) + "Bar");
    fill.add<Image>();
    vessel.add<game::shiphealth>().bar = fill;
  }
  for (const auto& ship : ships) {
    Object& vessel = *world.find(ship.name);
    for (int hit = 1; hit <= 3; ++hit) {
      ObjRef ball = fire_at(vessel);
      run(0.3f);
      EXPECT_EQ(ball.get(), nullptr);
      // Hits one and two leave the collider on, and the third, which sinks the vessel, switches it
      // off.
      EXPECT_EQ(vessel.get<BoxCollider>()->enabled(), hit < 3) << ship.name << " hit " << hit;
    }
    // The last ball needs up to 0.1 s of its 0.3 s run to arrive, so only about 0.2 s have passed
    // since the sinking. The 0.6 s below bring that to about 0.8 s, just past the delay.
    EXPECT_FALSE(gm().gamewin) << "not yet: the win follows the sinking by 0.75 s";
    run(0.6f);
    EXPECT_EQ(gm().gamewin, ship.wins) << ship.name;
  }
  EXPECT_EQ(gm().enemy, 2);
  // Hits on the first hull add no time. Three on the second add 15 and the win 5, so 60 becomes
  // 80.
  EXPECT_FLOAT_EQ(gm().timer, 60 + 3 * 5 + 5) << "5 s for each hit on the second hull and the win";
}
