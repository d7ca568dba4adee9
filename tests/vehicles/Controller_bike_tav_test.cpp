// The bike touch pedals on a real motorbike: ramp timings, thresholds, the steering release
// and the inputs each pedal writes.

#include "vehicles/Controller_bike_tav.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/vehicles/kit_fixture.h"

using namespace kit_test;
using game::Controller_bike_tav;

namespace {

constexpr float kTick = 0.01f;  // fine frames, so the thresholds show to the hundredth

struct Pedals : Ground {
  MotorbikeController& bike_ = bike(*this);

  Pedals() {
    for (const char* name : {"Gas", "Brake", "Left", "Right", "Shift"}) pedal(name);
  }

  Controller_bike_tav& pedal(const std::string& name) {
    Object* o = world.find(name);
    if (!o) {
      Controller_bike_tav& p = world.create(name).add<Controller_bike_tav>();
      p.PLAYER = bike_.object();
      return p;
    }
    return *o->get<Controller_bike_tav>();
  }

  void tick(float seconds, float frame = kTick) {
    const int frames = static_cast<int>(std::lround(seconds / frame));
    for (int i = 0; i < frames; ++i) world.step(frame);
  }
  void hold(const std::string& name, float seconds) {
    pedal(name).on_pointer_down();
    tick(seconds);
  }
  void release(const std::string& name) { pedal(name).on_pointer_up(); }
};

}  // namespace

// A steering pedal steers only past 0.2 (0.04 s of holding), the shift flag comes on past 0.3.
TEST(BikePedals, HeldTimingsAgainstThresholds) {
  struct Case {
    const char* pedal;
    float held;
    float steering;
    bool shift;
  };
  const Case cases[] = {
      {"Left", 0.03f, 0, false},      {"Left", 0.05f, -0.25f, false}, {"Right", 0.03f, 0, false},
      {"Right", 0.05f, 0.25f, false}, {"Right", 0.5f, 1, false},      {"Shift", 0.05f, 0, false},
      {"Shift", 0.07f, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pedal) + " held " + std::to_string(c.held));
    Pedals p;
    p.hold(c.pedal, c.held);
    EXPECT_NEAR(p.bike_.steering, c.steering, 1e-4f);
    EXPECT_EQ(p.bike_.shift, c.shift);
  }
}

// Let go, the steering follows the ramp down to about 0.2, holds there while the pedal lies
// between 0.1 and 0.2, and centres once both steering pedals are below 0.1.
TEST(BikePedals, SteeringReleaseHoldsThenCentres) {
  Pedals p;
  p.hold("Left", 0.3f);
  ASSERT_FLOAT_EQ(p.bike_.steering, -1);
  p.release("Left");
  p.tick(0.1f);
  EXPECT_NEAR(p.bike_.steering, -0.5f, 1e-4f);
  p.tick(0.07f);  // pedal at 0.15: held at the last value written above 0.2
  EXPECT_NEAR(p.pedal("Left").input, 0.15f, 1e-4f);
  EXPECT_LE(p.bike_.steering, -0.2f + 1e-4f);
  EXPECT_GE(p.bike_.steering, -0.25f - 1e-4f);
  p.tick(0.04f);  // pedal at 0.05
  EXPECT_EQ(p.bike_.steering, 0);

  // The other pedal still above 0.1 keeps it from centring.
  p.hold("Right", 0.3f);
  p.hold("Left", 0.3f);
  p.release("Right");
  p.release("Left");
  p.pedal("Right").input = 0.15f;
  p.pedal("Right").sensitivity = 0;  // frozen at its value
  p.tick(0.3f);
  EXPECT_NE(p.bike_.steering, 0);
  EXPECT_FLOAT_EQ(p.pedal("Right").input, 0.15f);
}

// Gas drives the bike and falls back to 0; Brake zeroes the throttle while held and its
// reverse throttle follows the ramp back up to 0 after release.
TEST(BikePedals, GasDrivesAndBrakeReverses) {
  Pedals p;
  p.tick(1, kFrame);
  p.pedal("Gas").on_pointer_down();
  p.tick(3, kFrame);
  EXPECT_FLOAT_EQ(p.bike_.throttle, 1);
  EXPECT_GT(p.bike_.current_speed, 15);
  p.release("Gas");
  p.tick(0.3f);
  EXPECT_EQ(p.bike_.throttle, 0);

  p.hold("Brake", 0.1f);
  EXPECT_NEAR(p.bike_.reverse_throttle, -0.5f, 1e-4f);
  p.pedal("Gas").on_pointer_down();
  p.tick(0.3f);
  EXPECT_FLOAT_EQ(p.bike_.reverse_throttle, -1);  // with Gas held too
  p.release("Gas");
  p.release("Brake");
  p.tick(0.1f);
  EXPECT_NEAR(p.bike_.reverse_throttle, -0.5f, 1e-4f);
  p.tick(0.3f);
  EXPECT_EQ(p.bike_.reverse_throttle, 0);
}

// A pedal of another name ramps and drives nothing; a long frame clamps; sensitivity 0 freezes.
TEST(BikePedals, OtherNamesLongFramesAndFrozenPedals) {
  Pedals p;
  Controller_bike_tav& horn = p.pedal("Horn");
  horn.on_pointer_down();
  p.tick(0.5f);
  EXPECT_FLOAT_EQ(horn.input, 1);
  EXPECT_EQ(p.bike_.throttle, 0);
  EXPECT_EQ(p.bike_.steering, 0);
  EXPECT_FALSE(p.bike_.shift);

  p.pedal("Gas").on_pointer_down();
  p.world.step(0.5f);
  EXPECT_FLOAT_EQ(p.pedal("Gas").input, 1);
  p.release("Gas");
  p.world.step(0.5f);
  EXPECT_EQ(p.pedal("Gas").input, 0);

  Controller_bike_tav& shift = p.pedal("Shift");
  shift.input = 0.6f;
  shift.sensitivity = 0;
  p.tick(0.5f);
  EXPECT_FLOAT_EQ(shift.input, 0.6f);
  EXPECT_TRUE(p.bike_.shift);
}
