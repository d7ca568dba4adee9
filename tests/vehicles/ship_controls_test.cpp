// The ship levels' throttle lever on real vessels of the car kit, and the deck cannon's turns.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "platform/tween.h"
#include "platform/ui.h"
#include "platform/vehicles/kit_fixture.h"
#include "state/GameManager.h"
#include "vehicles/shipconrols.h"

using namespace kit_test;
using game::GameManager;
using game::shipconrols;
using game::toopcontrol;

namespace {

constexpr float kUntouched = 99;  // a top speed no band writes

struct Harbour : Sea {
  CarController& first = boat({0, 0.3f, 0});
  CarController& second = boat({0, 0.3f, 40});
  Slider& lever = world.create("Lever").add<Slider>();
  shipconrols& controls = world.create("ShipControls").add<shipconrols>();

  Harbour() {
    controls.slid = lever.object();
    controls.car = first.object();
    controls.car1 = second.object();
    world.step(kFrame);  // starts the controls: lever at rest
  }
  CarController& active() { return GameManager::Instance(world).cars ? second : first; }
  CarController& other() { return GameManager::Instance(world).cars ? first : second; }
};

float wrapped(float degrees) {
  return std::remainder(degrees, 360.0f);
}

}  // namespace

TEST(ShipControls, LeverBandsWriteTheActiveVesselsTopSpeedAndPedals) {
  struct Case {
    float lever;
    std::optional<float> frame_first, frame_second;  // every-frame top speed (none: untouched)
    float forwad_lever, forwad_first, forwad_second;
    bool gas;  // after Forwad; "Brake" is the opposite
  };
  const Case cases[] = {
      {0.0f, {}, {}, 0.1f, 20, 15, false},
      {0.05f, {}, {}, 0.1f, 20, 15, false},
      {0.08f, 20, 15, 0.1f, 20, 15, false},
      {0.1f, 20, 15, 0.1f, 20, 15, false},
      {0.2f, 20, 15, 0.2f, 20, 15, false},
      {0.36f, 30, 25, 0.36f, 30, 25, true},
      {0.5f, {}, {}, 0.5f, kUntouched, kUntouched, true},
      {0.6f, 60, 45, 0.6f, 70, 45, true},
      {0.75f, {}, {}, 0.75f, 70, 45, true},
      {0.9f, {}, {}, 0.75f, 70, 45, true},
  };
  for (int cars : {0, 1}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "cars " << cars << ", lever " << c.lever);
      Harbour h;
      GameManager::Instance(h.world).cars = cars;
      h.first.top_speed = h.second.top_speed = kUntouched;
      h.lever.value = c.lever;
      h.world.step(kFrame);
      const std::optional<float> frame = cars ? c.frame_second : c.frame_first;
      EXPECT_FLOAT_EQ(h.active().top_speed, frame.value_or(kUntouched));

      h.first.top_speed = h.second.top_speed = kUntouched;
      h.pedal("Gas").pressed = !c.gas;
      h.pedal("Brake").pressed = c.gas;
      h.controls.Forwad();
      EXPECT_FLOAT_EQ(h.lever.value, c.forwad_lever);
      EXPECT_FLOAT_EQ(h.active().top_speed, cars ? c.forwad_second : c.forwad_first);
      EXPECT_FLOAT_EQ(h.other().top_speed, kUntouched);
      if (c.lever != 0.5f) {  // exactly 0.5 is in no band: the pedals stay as they were
        EXPECT_EQ(h.pedal("Gas").pressed, c.gas);
        EXPECT_EQ(h.pedal("Brake").pressed, !c.gas);
      }
    }
  }
}

// The clamp value 0.75 is only written by Forwad, so the first vessel keeps 70 there.
TEST(ShipControls, TheUpperClampKeepsTheHigherTopSpeedOfForwad) {
  Harbour h;
  h.lever.value = 0.9f;
  h.controls.Forwad();
  h.run(1);
  EXPECT_FLOAT_EQ(h.lever.value, 0.75f);
  EXPECT_FLOAT_EQ(h.first.top_speed, 70);
}

TEST(ShipControls, TheVesselSailsFasterOrSlowerByTheLeverAndStopsAtRest) {
  Harbour h;
  h.run(3);  // settles on the water
  h.lever.value = 0.6f;
  h.controls.Forwad();
  h.run(25);
  EXPECT_GT(h.first.current_speed, 45);  // beyond what the middle band allows
  EXPECT_LE(h.first.current_speed, 60 * 1.03f);

  h.lever.value = 0.4f;
  h.controls.Forwad();
  h.run(25);
  EXPECT_LT(h.first.current_speed, 31);
  EXPECT_GT(h.first.current_speed, 20);

  h.lever.value = shipconrols::kRest;
  h.run(0.5f);
  EXPECT_FALSE(h.pedal("Gas").pressed);
  EXPECT_LT(std::fabs(h.first.current_speed), 0.5f);
}

TEST(ShipControls, TheCannonTurnsAtOneDegreeASecondAndHoldsOnStop) {
  World world;
  Object& cannon = world.create("Cannon");
  auto& aim = world.create("CannonControls").add<toopcontrol>();
  aim.toopo = cannon;
  world.step(kFrame);
  auto x = [&] { return wrapped(cannon.transform().local_euler_angles().x); };
  auto y = [&] { return wrapped(cannon.transform().local_euler_angles().y); };
  auto run = [&](float seconds) {
    for (int i = static_cast<int>(std::lround(seconds / kFrame)); i > 0; --i) world.step(kFrame);
  };

  aim.up();
  run(10);
  aim.stop();
  EXPECT_NEAR(x(), -10, 0.1f);
  run(5);
  EXPECT_NEAR(x(), -10, 0.1f);

  aim.left();  // the other axis stays where it is
  run(5);
  EXPECT_NEAR(y(), 5, 0.1f);
  EXPECT_NEAR(x(), -10, 0.1f);
  aim.stop();

  aim.down();  // back at the same rate, from where it stood
  run(5);
  EXPECT_NEAR(x(), -5, 0.1f);
  run(6);
  EXPECT_NEAR(x(), 0, 0.1f);
  EXPECT_NEAR(y(), 5, 0.1f);

  aim.right();
  run(40);
  EXPECT_NEAR(y(), -30, 0.1f);  // the traverse limit
}
