// The motorbike on a flat ground: upright through random steering, down when knocked over,
// the speed limit and the boost, backing and pulling away again, the engine note.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio.h"
#include "vehicles/kit_fixture.h"

using namespace kit_test;

TEST(Motorbike, StaysUprightThroughThirtySecondsOfRandomSteering) {
  Ground g(3000);
  MotorbikeController& b = bike(g);
  g.world.random().seed(7);
  g.run(1);
  b.throttle = 0.8f;
  float worst = 0;
  const Vec3 start = b.object().transform().position();
  for (int i = 0; i < 60; ++i) {
    b.steering = g.world.random().range(-1.0f, 1.0f);  // a new helm every half second
    for (int f = 0; f < 30; ++f) {
      g.world.step(kFrame);
      worst = std::max(worst, std::fabs(b.lean));
    }
  }
  EXPECT_FALSE(b.fallen);
  EXPECT_LT(worst, b.crash_angle);
  EXPECT_EQ(b.grounded_wheels, 2);
  EXPECT_GT(flat(b.object().transform().position() - start).magnitude(), 80);
}

TEST(Motorbike, FallsWhenPushedHardSideways) {
  Ground g;
  MotorbikeController& b = bike(g);
  g.run(1);
  b.throttle = 0.6f;
  g.run(3);
  ASSERT_FALSE(b.fallen);
  RigidBody& rb = *b.object().get<RigidBody>();
  const Transform& t = b.object().transform();
  // A car's shove at shoulder height.
  rb.add_force_at_position(t.right() * (220 * 5.0f), t.position() + t.up() * 0.9f,
                           ForceMode::impulse);
  g.run(3);
  EXPECT_TRUE(b.fallen);
  EXPECT_GT(std::fabs(b.lean), 60);
  // Lying down, it slides to rest and stays there, throttle or not; reset stands it up.
  g.run(3);
  const Vec3 lying = t.position();
  g.run(2);
  EXPECT_LT(flat(t.position() - lying).magnitude(), 0.3f);
  b.reset();
  b.object().transform().set_position(lying + Vec3{0, 0.8f, 0});
  g.run(2);
  EXPECT_FALSE(b.fallen);
  EXPECT_LT(std::fabs(b.lean), 5);
}

TEST(Motorbike, HoldsItsSpeedLimitAndShiftBoostsIt) {
  Ground g(3000);
  MotorbikeController& b = bike(g);
  b.speed_limit = 40;
  g.run(1);
  b.throttle = 1;
  float highest = 0;
  for (int i = 0; i < 600; ++i) {
    g.world.step(kFrame);
    highest = std::max(highest, b.current_speed);
  }
  EXPECT_NEAR(b.current_speed, 40, 0.8f);
  EXPECT_LE(highest, 40 * 1.02f);
  b.shift = true;
  g.run(6);
  EXPECT_NEAR(b.current_speed, 48, 1);
  b.shift = false;
  b.throttle = 0;
  b.reverse_throttle = -1;
  g.run(4);
  EXPECT_LT(b.current_speed, 0);  // braked to a stop, then backing
  EXPECT_GT(b.current_speed, -b.reverse_limit * 1.05f);
  EXPECT_FALSE(b.fallen);
  // Rolling back, the throttle opened: it stops the roll and pulls away.
  b.reverse_throttle = 0;
  b.throttle = 1;
  g.run(2);
  EXPECT_GT(b.current_speed, 5);
  EXPECT_FALSE(b.fallen);
}

// The engine note idles at its lower limits, rises with the open throttle at once and with the
// speed as it comes, and reaches the upper limits flat out; an AudioSource on the bike follows.
TEST(Motorbike, EngineSoundFollowsThrottleAndSpeedWithinItsLimits) {
  Ground g(3000);
  MotorbikeController& b = bike(g);
  AudioSource& engine = b.object().add<AudioSource>();
  g.run(1);
  EXPECT_NEAR(b.engine_sound_pitch, b.min_engine_sound_pitch, 0.02f);
  EXPECT_NEAR(b.engine_sound_volume, b.min_engine_sound_volume, 0.02f);
  b.throttle = 1;
  g.run(0.05f);  // a physics step or two
  const float opened = b.engine_sound_pitch;
  EXPECT_GT(opened, b.min_engine_sound_pitch);
  EXPECT_GT(b.engine_sound_volume, b.min_engine_sound_volume);
  g.run(10);
  EXPECT_NEAR(b.engine_sound_pitch, b.max_engine_sound_pitch, 0.05f);
  EXPECT_NEAR(b.engine_sound_volume, b.max_engine_sound_volume, 0.05f);
  EXPECT_EQ(engine.pitch, b.engine_sound_pitch);
  EXPECT_EQ(engine.volume, b.engine_sound_volume);
}
