/*
 * Drives the moving obstacles of the levels through small hand-built worlds and checks where they
 * are, or what they switched, after a given time. Most tests create the objects, add one script,
 * step a first frame so that it starts, and then advance in fixed frames. Level and stage live in
 * the world's GameManager and are set before that first step when a script depends on them.
 * Positions are compared with tolerances that allow for whole-frame timing.
 */
#include <gtest/gtest.h>

#include <string>

#include "motion/TweenedObstacle.h"
#include "motion/liftercontroller.h"
#include "motion/moveup.h"
#include "motion/rotators.h"
#include "motion/wallf.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/vehicle.h"
#include "platform/world.h"
#include "state/GameManager.h"

using namespace platform;
using game::GameManager;

namespace {

// A power of two is exact in binary, so whole seconds are a whole number of frames and summing
// frames adds no drift.
constexpr float kFrame = 1.0f / 64;

// Each test gets its own fixture and so its own world. The two references point into that world,
// which is why it is declared first.
class ObstacleTest : public ::testing::Test {
 protected:
  World world;
  Tweens& tweens = world.service<Tweens>();
  GameManager& gm = GameManager::Instance(world);

  void SetUp() override { gm.count = 1; }
  // Rounds to the nearest whole frame, so the time run can differ from the request by up to half a
  // frame: 2.2 / 1.5 s becomes 94 frames, or 1.469 s.
  void run(float seconds) {
    for (int frames = static_cast<int>(std::lround(seconds / kFrame)); frames > 0; --frames)
      world.step(kFrame);
  }
  float y(const Object& o) const { return o.transform().local_position().y; }
  float pass_time(const Object& o, TweenKind kind) const {
    for (const MotionInfo& m : tweens.motions_of(o))
      if (m.kind == kind) return m.pass_time;
    // No motion of that kind gives -1, which cannot match a real pass time.
    return -1;
  }
  // True as soon as one motion is paused; an object without motions counts as not paused.
  bool paused(const Object& o) const {
    for (const MotionInfo& m : tweens.motions_of(o))
      if (m.paused) return true;
    return false;
  }
};

// jack on level 3: down to -2.2 after 2 s, back up to -1.45 at once, then a 2 s wait again.
TEST_F(ObstacleTest, AShuttleWaitsOnlyBeforeTheLegThatHasADelay) {
  gm.i_CurrentLevel = 3;
  Object& o = world.create("Jack");
  o.add<game::jack>();
  world.step(kFrame);  // starts: the first leg waits its 2 s
  run(2);
  EXPECT_FLOAT_EQ(y(o), 0);
  run(2.2f / 1.5f);  // down at 1.5 per second
  EXPECT_NEAR(y(o), -2.2f, 1e-3f);
  run(0.75f / 3);  // straight back up at 3 per second
  EXPECT_NEAR(y(o), -1.45f, 1e-3f);
  run(1.9f);
  EXPECT_NEAR(y(o), -1.45f, 1e-3f);
  // This brings the wait to about 2.15 s, so the next descent has had some 0.15 s at 1.5 per
  // second, well past the 0.01 tested.
  run(0.25f);
  EXPECT_LT(y(o), -1.46f);
}

// The pedal crank: still below 0.3, its first rate in the slow band, 360 s or 225 s a pass above.
TEST_F(ObstacleTest, TheCrankChangesBandWithSpeedAndStandsStillBelowTheThreshold) {
  Object& crank = world.create("Crank");
  auto& loop = crank.add<game::LoopRotate_X>();
  world.step(kFrame);
  EXPECT_TRUE(paused(crank));  // speed left at 0
  run(1);
  EXPECT_FLOAT_EQ(crank.transform().local_euler_angles().x, 0);

  // This comes to 538.2 s a pass.
  const float first_rate = (108000.0f - 360) / 200;
  struct Band {
    float speed;
    float pass;
    bool still;
  };
  // The rows run in order on one crank and depend on each other. Speeds below 10 keep the pass set
  // earlier, so 5 still shows the first rate while 3, coming after 20, shows 225. From 10 up the
  // pass is chosen anew: 225 at exactly 10 and from 20, 360 in between.
  const Band bands[] = {{5, first_rate, false}, {0.2f, first_rate, true}, {15, 360, false},
                        {10, 225, false},       {25, 225, false},         {19.9f, 360, false},
                        {20, 225, false},       {3, 225, false},          {0.29f, 225, true}};
  for (const Band& b : bands) {
    SCOPED_TRACE("speed " + std::to_string(b.speed));
    loop.speed = b.speed;
    run(0.5f);  // one speed round
    EXPECT_NEAR(pass_time(crank, TweenKind::rotate), b.pass, 1e-3f);
    EXPECT_EQ(paused(crank), b.still);
    const float before = crank.transform().local_euler_angles().x;
    run(0.25f);
    EXPECT_EQ(crank.transform().local_euler_angles().x == before, b.still);
  }
}

TEST_F(ObstacleTest, FrameRotatorsTurnBySecondOrByFrame) {
  Object& tyre = world.create("Tyre");
  tyre.add<game::TyreRotation>();
  Object& wheel = world.create("Wheel");
  wheel.add<game::rotate>();
  // A step of zero length still counts as a frame: the wheel turns its 2 degrees, while the tyre,
  // which turns 180 degrees per second, does not move.
  world.step(0);  // start
  for (int i = 0; i < 10; ++i) world.step(0.01f);
  EXPECT_NEAR(tyre.transform().local_euler_angles().x, 18, 1e-3f);
  EXPECT_NEAR(wheel.transform().local_euler_angles().z, 22, 1e-3f);  // 2 a frame, 11 frames
}

TEST_F(ObstacleTest, BoasShowsItsPartFromSpeedThree) {
  Object& car = world.create("Car");
  auto& controller = car.add<CarController>();
  Object& part = world.create("Flame");
  Object& o = world.create("Boas");
  auto& b = o.add<game::boas>();
  b.part = part;
  b.car = car;
  // The limit itself counts as fast enough, and the last pair checks that the part is hidden again
  // once the car stops.
  for (auto [speed, shown] : {std::pair{2.9f, false}, {3.0f, true}, {0.0f, false}}) {
    controller.current_speed = speed;
    world.step(kFrame);
    EXPECT_EQ(part.active_self(), shown) << speed;
  }
}

// The truck is asked for its pass every frame and still makes one pass every 90 s.
TEST_F(ObstacleTest, CyclemoveMakesOnePassEvery90Seconds) {
  Object& truck = world.create("Model_Truck");
  world.create("Cycle").add<game::CYCLEMOVE>();
  run(45);
  // Halfway through the 90 s. Had each frame's request restarted the motion, the truck would lag
  // far behind 104.
  EXPECT_NEAR(truck.transform().local_position().z, 104, 0.05f);
  run(44.9f);
  EXPECT_GT(truck.transform().local_position().z, 207);
}

TEST_F(ObstacleTest, CollisionmoveSnapsItsYawByTheTagItTouches) {
  struct Case {
    const char* tag;
    float yaw, expected;
  };
  // The tag "move" leaves the yaw at 0 or 90. "win" turns 45 to 90, leaves 120 alone and sends 121
  // to 0, so 120 is the last value kept. Another tag changes nothing.
  const Case cases[] = {{"move", 100, 90}, {"move", 45, 0},   {"move", 90, 90}, {"win", 45, 90},
                        {"win", 90, 90},   {"win", 120, 120}, {"win", 121, 0},  {"other", 45, 45}};
  for (const Case& c : cases) {
    Object& o = world.create("Door");
    auto& snap = o.add<game::collisionmove>();
    Object& other = world.create("Other");
    other.set_tag(c.tag);
    o.transform().set_local_euler_angles({0, c.yaw, 0});
    Collision contact;
    contact.object = &other;
    // Called directly with a hand-made contact, so neither physics nor a world step takes part.
    snap.on_collision_stay(contact);
    EXPECT_NEAR(o.transform().euler_angles().y, c.expected, 1e-3f) << c.tag << " " << c.yaw;
  }
}

TEST_F(ObstacleTest, DogdownPlacesTheFiguresOnlyAtStageTwo) {
  for (int count : {1, 2}) {
    // A world of its own for each stage, with its own GameManager; the fixture's world is not used
    // here.
    World w;
    GameManager::Instance(w).count = count;
    Object& dog = w.create("Dog");
    Object& dog1 = w.create("Dog1");
    Object& walker = w.create("Walker");
    auto& d = walker.add<game::dogdown>();
    d.dog = dog;
    d.dog1 = dog1;
    w.step(kFrame);
    const bool placed = count == 2;
    EXPECT_EQ(dog.transform().local_position() == (Vec3{2.63f, 2, -10}), placed);
    EXPECT_EQ(dog1.transform().local_position() == (Vec3{2.63f, 1.62f, -3.67f}), placed);
    // The walker moves at both stages; only the placing of the figures depends on the stage.
    EXPECT_TRUE(w.service<Tweens>().is_running(walker, TweenKind::move));
  }
}

// Each leg is replaced by the next one on the frame it would have ended (the scheduled call runs
// before the tweens of that frame), so it turns back one frame's travel short of its end.
TEST_F(ObstacleTest, FinishMoveSlidesBetweenItsTwoPositions) {
  Object& o = world.create("Finish");
  o.add<game::FinishMove>();
  world.step(0);
  // 7 units in 2 s is about 0.055 a frame. The same tolerance holds for all four ends, so the
  // shortfall must not add up from leg to leg.
  const float frame_travel = 7.0f / 2 * kFrame;
  for (float end : {-3.5f, 3.5f, -3.5f, 3.5f}) {
    run(2);
    EXPECT_NEAR(o.transform().local_position().x, end, frame_travel + 1e-3f);
  }
}

TEST_F(ObstacleTest, TheLidsOpenOneAfterTheOther) {
  Object& lid1 = world.create("dhakan1");
  Object& lid2 = world.create("dhakan2");
  // The script is given no references, so the lids must already exist under these names when it
  // starts.
  world.create("Bin").add<game::animation_drop_garbage>();
  world.step(kFrame);
  EXPECT_NEAR(lid2.transform().local_euler_angles().x, 90, 1e-3f);
  run(5.2f);
  // Angles read back between 0 and 360, so -103 appears as 257 and, below, -161 as 199.
  EXPECT_NEAR(lid1.transform().local_euler_angles().x, 360 - 103, 1e-2f);
  EXPECT_NEAR(lid2.transform().local_euler_angles().x, 90, 1e-3f);
  run(6.2f);
  EXPECT_NEAR(lid2.transform().local_euler_angles().x, 360 - 161, 1e-2f);
}

TEST_F(ObstacleTest, TheLiftForkRisesStopsAndSettlesDown) {
  Object& fork = world.create("Fork");
  Object& lift = world.create("Lift");
  auto& controller = lift.add<game::liftercontroller>();
  controller.up1 = fork;
  world.step(kFrame);
  lift.send("up");
  EXPECT_TRUE(gm.up);
  run(2);
  EXPECT_NEAR(y(fork), 0.1f, 2e-3f);  // 0.05 per second
  lift.send("up2");
  EXPECT_FALSE(gm.up);
  run(1);
  // Without the hold, another second would have brought the fork to 0.15.
  EXPECT_NEAR(y(fork), 0.1f, 2e-3f);  // held
  lift.send("down");
  // gm.down is set with a delay: still false after about 0.4 s, true by about 0.6 s.
  run(0.4f);
  EXPECT_FALSE(gm.down);
  run(0.2f);
  EXPECT_TRUE(gm.down);
  EXPECT_FALSE(paused(fork));
}

// The prize rises, then releases the vehicles of the level; Down brings it to 14 and hides the
// pause button while the camera shows it.
TEST_F(ObstacleTest, MoveupHoldsTheVehiclesUntilThePrizeHasRisen) {
  gm.i_CurrentLevel = 8;
  Object& pause = world.create("PauseBtn");
  // Both start disabled, so the check after the rise proves that the script enabled them.
  pause.add<Renderer>().set_enabled(false);
  pause.add<Button>().set_enabled(false);
  Object& cam = world.create("PrizeCam");
  cam.add<Camera>();
  Object& prize = world.create("Prize");
  Object& opener = world.create("Opener");
  auto& m = opener.add<game::moveup>();
  m.camer = cam;
  m.win = prize;
  for (int i = 0; i < 25; ++i) {
    Object& car = world.create("Car" + std::to_string(i));
    car.add<RigidBody>().set_kinematic(true);
    m.car.push_back(car);
  }
  world.step(kFrame);
  run(2.5f);
  // Half of the 5 s rise gives 0.5 cubed, or 0.125 of the height, about 1.96; a linear rise would
  // already be at 7.84.
  EXPECT_LT(y(prize), 15.68f * 0.125f + 0.1f);  // ease-in cubic: slow at first
  run(2.6f);
  EXPECT_NEAR(y(prize), 15.68f, 1e-3f);
  EXPECT_FALSE(cam.active_self());
  EXPECT_TRUE(pause.get<Renderer>()->enabled());
  // Level 8 releases five vehicles, number 0 and numbers 12 to 15; the others must stay kinematic.
  for (int i = 0; i < 25; ++i)
    EXPECT_EQ(m.car[i]->get<RigidBody>()->kinematic(), !(i == 0 || (i >= 12 && i <= 15))) << i;

  opener.send("Down");
  EXPECT_TRUE(cam.active_self());
  EXPECT_FALSE(pause.get<Button>()->enabled());
  run(5.1f);
  EXPECT_NEAR(y(prize), 14, 1e-3f);
  EXPECT_FALSE(cam.active_self());
  EXPECT_FLOAT_EQ(cam.get<Camera>()->depth, -2);
}

// After the wall is blown open the thirty bricks of level 3 fall with real physics and settle.
TEST_F(ObstacleTest, WallPiecesFallApartAndComeToRest) {
  gm.i_CurrentLevel = 3;
  Object& ground = world.create("Ground");
  ground.transform().set_local_position({0, -0.5f, 0});
  // One unit thick and centred at -0.5, so its top lies at height 0.
  ground.add<BoxCollider>().size = {100, 1, 100};
  for (int n = 1; n <= 30; ++n) {
    Object& brick = world.create("Brick" + std::to_string(n));
    // Six columns and five rows. The integer division gives the row, so brick 30 sits in column 5
    // of row 4, at x 5.25 and y 4.5.
    brick.transform().set_local_position({static_cast<float>((n - 1) % 6) * 1.05f,
                                          0.5f + static_cast<float>((n - 1) / 6) * 1.0f, 0});
    brick.add<BoxCollider>();
    brick.add<RigidBody>().set_kinematic(true);
  }
  world.create("Wall").add<game::wallf>();
  run(1);
  Object* top = world.find("Brick30");
  const float held = y(*top);
  EXPECT_FLOAT_EQ(held, 4.5f);

  gm.explor = true;
  // A blast from the side.
  world.step(kFrame);
  for (int n = 1; n <= 30; ++n) {
    auto* body = world.find("Brick" + std::to_string(n))->get<RigidBody>();
    EXPECT_FALSE(body->kinematic()) << n;
    body->add_force({-8, 4, 6}, ForceMode::velocity_change);
  }
  run(12);
  for (int n = 1; n <= 30; ++n) {
    Object* brick = world.find("Brick" + std::to_string(n));
    EXPECT_LT(brick->get<RigidBody>()->velocity().magnitude(), 0.05f) << n;
    // A brick lying flat has its centre near 0.5, so this catches only those that sank into the
    // ground.
    EXPECT_GT(y(*brick), -0.1f) << n;  // resting on the ground, not through it
  }
  EXPECT_LT(y(*top), held - 1);
}

// The lookup is static and needs no world. It depends on level and stage together: level 9 has
// lists at stages 1 and 3 but not at 2, and a null result means there are no pieces.
TEST(WallPieces, ListsByLevelAndStage) {
  using game::wallf;
  EXPECT_EQ(wallf::pieces_for(3, 1)->prefix, "Brick");
  EXPECT_EQ(wallf::pieces_for(9, 1)->prefix, "Brikes");
  EXPECT_EQ(wallf::pieces_for(9, 3)->number, 6);
  EXPECT_EQ(wallf::pieces_for(9, 2), nullptr);
  EXPECT_EQ(wallf::pieces_for(14, 2)->prefix, "Bxs");
  EXPECT_EQ(wallf::pieces_for(15, 1), nullptr);
}

}  // namespace
