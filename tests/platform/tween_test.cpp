/*
 * These tests drive the tween service through whole fixed frames and check where objects stand,
 * which motions still run and which completion operations were sent. Most requests are built
 * fluently from an object and take effect only as the world is stepped, so each test starts
 * motions, runs some seconds and then compares values worked out by hand. Requests, pauses and
 * pass times are tracked per object and kind of motion. The last test needs no world and checks
 * the easing curves directly.
 */
#include "platform/tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/behaviour.h"
#include "platform/easing.h"
#include "platform/world.h"
#include "support/alloc_counter.h"

using namespace platform;

namespace {

// Receives completion operations; `moveDown` and `startMoving` shuttle the object between two
// heights by naming each other, as the obstacle scripts do.
class Receiver : public Behaviour {
 public:
  int done = 0;
  int legs = 0;

  void on_done() { ++done; }
  void moveDown() { leg(0, "startMoving"); }
  void startMoving() { leg(2, "moveDown"); }
  // The leg takes one second, and its completion calls the operation named by `next`, which starts
  // the opposite leg. The chain therefore keeps itself going after one outside call.
  void leg(float y, const char* next) {
    ++legs;
    world().service<Tweens>().move(object()).y(y).time(1).then(next).start();
  }

  // `then` finds operations by the names registered here, so `on_done` is reached as "done" and
  // the two shuttle methods under their own names.
  static void reflect(TypeBuilder<Receiver>& t) {
    t.RL_STATE(done).op("done", &Receiver::on_done).RL_OP(moveDown).RL_OP(startMoving);
  }
};
RUSHLINE_REGISTER(Receiver)

// A power of two, so that pass fractions add up exactly.
constexpr float kFrame = 1.0f / 64;

class TweenTest : public ::testing::Test {
 protected:
  // Must stay the first member: `tweens` and `obj` are references obtained from it while the
  // fixture is being constructed.
  World world;
  Tweens& tweens = world.service<Tweens>();
  Object& obj = world.create("Obstacle");

  // Steps a whole number of frames, rounding to the nearest: 0.5 s is 32 frames and 1 s is 64.
  void run(float seconds) {
    for (int frames = static_cast<int>(std::lround(seconds / kFrame)); frames > 0; --frames)
      world.step(kFrame);
  }
  Vec3 pos() const { return obj.transform().local_position(); }
  float euler_x() const { return obj.transform().local_euler_angles().x; }
  // Returns -1, which no pass can report, when the object has no motion of that kind.
  float progress(TweenKind kind) const {
    for (const MotionInfo& m : tweens.motions_of(obj))
      if (m.kind == kind) return m.progress;
    return -1;
  }
};

TEST_F(TweenTest, SpeedGivesAPassOfTheStraightDistanceOverAllAxes) {
  obj.transform().set_local_position({1, 1, 7});
  tweens.move(obj).x(4).y(5).local().speed(2.5f).start();  // distance 5: two seconds
  run(1);
  // Halfway through the pass each named axis has covered half its own distance: 1 + 3/2 = 2.5 and
  // 1 + 4/2 = 3.
  EXPECT_FLOAT_EQ(pos().x, 2.5f);
  EXPECT_FLOAT_EQ(pos().y, 3);
  EXPECT_FLOAT_EQ(pos().z, 7);  // unnamed axis kept
  run(1);
  EXPECT_EQ(pos(), (Vec3{4, 5, 7}));
  EXPECT_FALSE(tweens.is_running(obj, TweenKind::move));
}

TEST_F(TweenTest, ZeroLengthPassesCompleteOnTheNextTweenPhase) {
  auto& r = obj.add<Receiver>();
  obj.transform().set_local_position({3, 0, 0});
  tweens.move(obj).x(3).speed(1).then("done").start();  // no distance to cover
  // Even a pass with no distance stays pending until the next step, so this identical request is
  // refused and adds no second completion.
  EXPECT_FALSE(tweens.move(obj).x(3).speed(1).then("done").start());
  Object& stuck = world.create("Stuck");
  EXPECT_FALSE(tweens.move(stuck).x(3).speed(0).start());  // would never arrive
  Object& dialog = world.create("PauseDialog");
  dialog.transform().set_local_position({15, 0, 0});
  tweens.move(dialog).x(0).local().time(0).then("done", obj).start();
  world.step(kFrame);
  EXPECT_EQ(dialog.transform().local_position().x, 0);
  // One completion comes from the object's own motion and one from the dialog's, which names this
  // object as its receiver.
  EXPECT_EQ(r.done, 2);
  EXPECT_EQ(tweens.motion_count(), 0u);
}

TEST_F(TweenTest, DelayTakesTheStartValuesWhenTheMotionStarts) {
  tweens.move(obj).x(10).time(1).delay(1).start();
  run(0.5f);
  EXPECT_TRUE(tweens.motions_of(obj).at(0).waiting);
  obj.transform().set_local_position({6, 0, 0});  // moved during the delay
  run(0.5f);
  EXPECT_EQ(pos().x, 6);
  run(0.5f);
  // The pass runs from the 6 found when the delay ended, not the 0 at the request: half of the way
  // from 6 to 10 gives 8.
  EXPECT_FLOAT_EQ(pos().x, 8);
}

TEST_F(TweenTest, LoopRestartsFromTheStartAndPingPongComesBack) {
  struct Case {
    Repeat repeat;
    float at_1_25, at_2_25, at_3_25;
  };
  for (Case c :
       {Case{Repeat::loop, 0.25f, 0.25f, 0.25f}, Case{Repeat::ping_pong, 0.75f, 0.25f, 0.75f}}) {
    World w;
    Tweens& tw = w.service<Tweens>();
    Object& o = w.create("Mover");
    auto& r = o.add<Receiver>();
    // Pass time and easing are left at their defaults; the expected positions rely on a linear
    // pass of one second.
    TweenRequest req;
    req.set_axis(0, 1);
    req.repeat = c.repeat;
    req.on_complete = "done";
    req.receiver = o;
    tw.start(o, req);
    const float expected[] = {c.at_1_25, c.at_2_25, c.at_3_25};
    // 80 frames are 1.25 s. A loop is then a quarter into its second pass, at 0.25, while
    // ping-pong is a quarter of the way back, at 0.75. Each further 64 frames add one pass, so
    // ping-pong alternates and the loop repeats its value.
    for (int i = 0; i < 80; ++i) w.step(kFrame);
    for (float x : expected) {
      EXPECT_FLOAT_EQ(o.transform().position().x, x) << repeat_name(c.repeat);
      for (int i = 0; i < 64; ++i) w.step(kFrame);
    }
    EXPECT_EQ(r.done, 0) << "repeating motions never complete";
    EXPECT_TRUE(tw.is_running(o, TweenKind::move));
  }
}

TEST_F(TweenTest, CompletionIsSentOnceAndAnUnknownOperationIsIgnored) {
  auto& r = obj.add<Receiver>();
  Object& bare = world.create("Bare");
  tweens.move(obj).y(1).time(0.5f).then("done").start();
  tweens.move(bare).y(1).time(0.5f).then("noSuchOperation").start();
  // Runs far beyond the half-second passes, so a completion sent again on later frames would show
  // in the count.
  run(3);
  EXPECT_EQ(r.done, 1);
  EXPECT_FLOAT_EQ(bare.transform().position().y, 1);
}

TEST_F(TweenTest, IdenticalRequestIsIgnoredWhileRunningAndAcceptedAfterwards) {
  auto request = [&] { return tweens.move(obj).z(4).local().time(1).loop().start(); };
  EXPECT_TRUE(request());
  run(0.5f);
  EXPECT_FALSE(request());  // a traffic car asking every frame keeps its pass going
  EXPECT_FLOAT_EQ(pos().z, 2);
  // Stopping leaves the object at z 2 and ends the motion that made the same request a duplicate.
  tweens.stop(obj);
  EXPECT_TRUE(request());
  run(0.25f);
  EXPECT_FLOAT_EQ(pos().z, 2 + 2 * 0.25f);  // restarted from where it stood
}

TEST_F(TweenTest, LegsThatNameEachOtherShuttleForever) {
  auto& r = obj.add<Receiver>();
  obj.transform().set_local_position({0, 2, 0});
  r.moveDown();
  run(0.5f);
  EXPECT_FLOAT_EQ(pos().y, 1);
  run(3.5f);
  // The direct call starts the first leg, and the completions at 1, 2, 3 and 4 s start four more.
  // The fifth has only just begun, so the object is still at the top.
  EXPECT_EQ(r.legs, 5);  // each leg's identical successor was accepted once the previous ended
  EXPECT_FLOAT_EQ(pos().y, 2);
}

TEST_F(TweenTest, DifferingRequestReplacesOnlyItsOwnKind) {
  tweens.move(obj).x(10).time(1).start();
  tweens.rotate(obj).y(90).time(1).start();
  run(0.5f);
  tweens.move(obj).x(0).time(1).start();  // from x 5 back to 0
  run(0.5f);
  // The replacement has its own full second, so after half of it x is halfway from 5 to 0. The
  // rotation kept its original timing and has just finished.
  EXPECT_FLOAT_EQ(pos().x, 2.5f);
  EXPECT_FLOAT_EQ(obj.transform().euler_angles().y, 90);
  EXPECT_TRUE(tweens.is_running(obj, TweenKind::move));
  EXPECT_FALSE(tweens.is_running(obj, TweenKind::rotate));
}

// A target more than 180 degrees from the start is brought closer by a single turn of 360: 1080
// becomes 720, 270 becomes -90, and 350 to 10 becomes a turn of +20. Whatever remains is swept in
// full, so 720 degrees really makes two turns.
TEST_F(TweenTest, RotationTargetsAreAdjustedOnceAndTurnThroughEveryAngle) {
  struct Case {
    float start, target;
    std::vector<float> every_quarter;  // Euler x after each quarter of a 1 s pass
  };
  const Case cases[] = {
      {0, 1080, {180, 0, 180, 0}},           // 720 degrees forward
      {0, -1080, {180, 0, 180, 0}},          // 720 degrees backward
      {0, 270, {337.5f, 315, 292.5f, 270}},  // -90 the short way
      {350, 10, {355, 0, 5, 10}},           {0, 90, {22.5f, 45, 67.5f, 90}},
  };
  for (const Case& c : cases) {
    World w;
    Object& o = w.create("Crank");
    o.transform().set_local_euler_angles({c.start, 0, 0});
    w.service<Tweens>().rotate(o).x(c.target).local().time(1).start();
    for (float expected : c.every_quarter) {
      for (int i = 0; i < 16; ++i) w.step(kFrame);
      EXPECT_NEAR(o.transform().local_euler_angles().x, expected, 1e-3f)
          << c.start << " -> " << c.target;
    }
  }
  // The forward and backward turns differ mid-way: check an eighth of the way.
  for (float target : {1080.0f, -1080.0f}) {
    World w;
    Object& o = w.create("Crank");
    w.service<Tweens>().rotate(o).x(target).local().time(1).start();
    // Eight frames are an eighth of the pass, 90 degrees either way. At the quarter marks +180 and
    // -180 are the same pose and could not tell the directions apart.
    for (int i = 0; i < 8; ++i) w.step(kFrame);
    const Quat expected = Quat::euler(target > 0 ? 90 : -90, 0, 0);
    EXPECT_NEAR(angle_between(o.transform().local_rotation(), expected), 0, 0.01f) << target;
  }
}

TEST_F(TweenTest, PauseAndResumeAllMotionsOfTheObject) {
  tweens.move(obj).x(1).time(1).start();
  tweens.scale(obj).to({2, 2, 2}).time(1).start();
  run(0.25f);
  tweens.pause(obj);
  tweens.pause(obj);
  run(1);
  EXPECT_FLOAT_EQ(pos().x, 0.25f);
  EXPECT_FLOAT_EQ(obj.transform().local_scale().y, 1.25f);
  for (const MotionInfo& m : tweens.motions_of(obj)) EXPECT_TRUE(m.paused);
  tweens.resume(obj);  // one resume undoes any number of pauses
  run(0.25f);
  tweens.resume(obj);  // resuming a running motion changes nothing
  run(0.25f);
  // Only three quarter-second runs count towards the pass; the paused second adds nothing.
  EXPECT_FLOAT_EQ(pos().x, 0.75f);
  EXPECT_FLOAT_EQ(obj.transform().local_scale().z, 1.75f);
}

TEST_F(TweenTest, ChangedPassTimeTakesEffectOnARunningLoop) {
  // The pedal crank: 108000 from 0 is lowered to 107640, covered at 200 degrees per second.
  tweens.rotate(obj).x(108000).local().speed(200).loop().start();
  run(1);
  EXPECT_NEAR(euler_x(), 200, 0.05f);
  EXPECT_NEAR(tweens.motions_of(obj).at(0).pass_time, 107640.0f / 200, 1e-2f);
  const float before = progress(TweenKind::rotate);
  EXPECT_TRUE(tweens.set_pass_time(obj, TweenKind::rotate, 360));
  EXPECT_EQ(progress(TweenKind::rotate), before);  // no jump
  run(1);
  // The old pass time of 538.2 s gave 200 degrees per second; 360 s gives 107640 / 360 = 299. One
  // more second reaches 499 degrees, read back as 139.
  EXPECT_NEAR(euler_x(), std::fmod(200 + 107640.0f / 360, 360.0f), 0.1f);
  EXPECT_FALSE(tweens.set_pass_time(obj, TweenKind::move, 1));
}

TEST_F(TweenTest, NothingAdvancesAtTimeScaleZero) {
  tweens.move(obj).x(1).time(1).start();
  Object& late = world.create("Late");
  tweens.move(late).x(1).time(1).delay(0.75f).start();
  run(0.5f);
  world.time().set_scale(0);
  run(2);
  EXPECT_FLOAT_EQ(pos().x, 0.5f);
  EXPECT_TRUE(tweens.motions_of(late).at(0).waiting);
  world.time().set_scale(1);
  run(0.5f);
  EXPECT_FLOAT_EQ(pos().x, 1);
  // Delays stand still at scale zero too. Half a second of the 0.75 had passed, so the last run
  // spends 0.25 s waiting and 0.25 s moving.
  EXPECT_FLOAT_EQ(late.transform().position().x, 0.25f);
}

TEST_F(TweenTest, InactiveObjectsHoldTheirMotionAndDestroyedOnesDropIt) {
  Object& root = world.create("Level3");
  Object& child = world.create("Door", &root);
  tweens.move(child).x(1).local().time(1).start();
  tweens.move(obj).x(1).time(1).loop().start();
  run(0.25f);
  // Deactivating the parent is enough to hold the child's motion, which later goes on from 0.25
  // without catching up.
  root.set_active(false);
  run(1);
  EXPECT_FLOAT_EQ(child.transform().local_position().x, 0.25f);
  root.set_active(true);
  run(0.25f);
  EXPECT_FLOAT_EQ(child.transform().local_position().x, 0.5f);

  // Taken before the destruction, because the plain reference `child` must not be used afterwards,
  // whereas this handle can be asked whether its object still exists.
  const ObjRef door(child);
  world.destroy(root);  // takes the child with it
  world.step(kFrame);
  EXPECT_FALSE(door.get());
  EXPECT_EQ(tweens.motion_count(), 1u);
  EXPECT_TRUE(tweens.is_running(obj, TweenKind::move));
}

TEST_F(TweenTest, WorldSpaceMoveUnderAMovedParent) {
  Object& parent = world.create("Lift");
  parent.transform().set_position({10, 0, 0});
  Object& fork = world.create("Fork", &parent);
  tweens.move(fork).x(0).y(2).time(1).start();
  run(1);
  EXPECT_EQ(fork.transform().position(), (Vec3{0, 2, 0}));
  // Without `local()` the target is in world space, so under a parent at x 10 the local x must end
  // at -10.
  EXPECT_EQ(fork.transform().local_position(), (Vec3{-10, 2, 0}));
}

TEST_F(TweenTest, SteadyFramesOfRunningMotionsAllocateNothing) {
  for (int i = 0; i < 500; ++i) {
    Object& o = world.create("Prop" + std::to_string(i));
    tweens.move(o).y(3).local().speed(1).loop().start();
    tweens.rotate(o).z(-1080).speed(100).ping_pong().ease(Ease::in_out_quad).start();
    tweens.scale(o).to({2, 2, 2}).time(0.5f).delay(static_cast<float>(i % 3)).ping_pong().start();
  }
  // The longest delay is 2 s. Creating objects and starting motions may allocate, so both are
  // finished before the baseline count is read.
  run(3);  // every delay has passed
  const long before = alloc_counter::count();
  // 600 frames are about 9.4 s, long enough for each kind of motion to reach the end of a pass and
  // repeat inside the measured stretch. The slowest is the rotation, with 720 degrees at 100 per
  // second, or 7.2 s.
  for (int i = 0; i < 600; ++i) world.step(kFrame);
  EXPECT_EQ(alloc_counter::count() - before, 0);
  EXPECT_EQ(tweens.motion_count(), 1500u);
}

TEST(Easing, CurvesStartAtZeroEndAtOneAndMatchKnownValues) {
  // Relies on the enumerators being consecutive from zero with `in_out_bounce` last; a curve added
  // after it would go untested.
  for (int i = 0; i <= static_cast<int>(Ease::in_out_bounce); ++i) {
    const auto e = static_cast<Ease>(i);
    EXPECT_NEAR(ease(e, 0), 0, 1e-6f) << ease_name(e);
    EXPECT_NEAR(ease(e, 1), 1, 1e-6f) << ease_name(e);
    EXPECT_EQ(ease_from_name(ease_name(e)), e);
  }
  // The curves agree at both ends, so samples in between tell them apart: at 0.25 `in_out_quad`
  // gives 2 × 0.25² = 0.125 and `in_out_cubic` gives 4 × 0.25³ = 0.0625.
  struct Known {
    Ease e;
    float t, value;
  };
  for (Known k :
       {Known{Ease::linear, 0.3f, 0.3f}, Known{Ease::in_out_quad, 0.25f, 0.125f},
        Known{Ease::in_out_quad, 0.75f, 0.875f}, Known{Ease::in_cubic, 0.5f, 0.125f},
        Known{Ease::in_out_cubic, 0.25f, 0.0625f}, Known{Ease::out_sine, 0.5f, 0.70710678f},
        Known{Ease::out_elastic, 0.1f, 1.25f}, Known{Ease::out_bounce, 0.5f, 0.765625f},
        Known{Ease::in_out_bounce, 0.25f, 0.1171875f}, Known{Ease::in_out_bounce, 0.5f, 0.5f}})
    EXPECT_NEAR(ease(k.e, k.t), k.value, 1e-5f) << ease_name(k.e) << " at " << k.t;
  // Unclamped, the cube of 2 would be 8.
  EXPECT_EQ(ease(Ease::in_cubic, 2), 1);  // clamped
  EXPECT_FALSE(ease_from_name("bouncy"));
}

}  // namespace
