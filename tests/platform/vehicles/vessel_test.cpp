// The car kit's controller on water: floating, thrust up to the top speed, the rudder, stopping.

#include <gtest/gtest.h>

#include <cmath>

#include "vehicles/kit_fixture.h"

using namespace kit_test;

namespace {
// Tilt of the hull from level, in degrees.
float tilt(const Object& o) {
  return std::acos(std::clamp(o.transform().up().y, -1.0f, 1.0f)) * kRadToDeg;
}
}  // namespace

TEST(Vessel, FloatsLevelAtItsWaterlineAtRest) {
  Sea sea;
  CarController& boat = sea.boat({0, 1.5f, 0});  // dropped in from above the water
  boat.object().transform().set_euler_angles({4, 0, 3});
  sea.run(15);
  const Object& o = boat.object();
  // The hull's bottom sits `draft` under the surface.
  EXPECT_NEAR(o.transform().position().y - 0.75f, -boat.draft, 0.03f);
  EXPECT_LT(tilt(o), 2);
  EXPECT_LT(std::fabs(boat.current_speed), 0.2f);
}

TEST(Vessel, FullThrustReachesTopSpeedTurnsAndStops) {
  Sea sea;
  CarController& boat = sea.boat();
  sea.run(3);
  sea.pedal("Gas").pressed = true;
  float highest = 0, reached = -1;
  for (float t = 0; t < 30; t += kFrame) {
    sea.world.step(kFrame);
    highest = std::max(highest, boat.current_speed);
    if (reached < 0 && boat.current_speed >= 0.98f * 45) reached = t;
  }
  EXPECT_GE(reached, 0);
  EXPECT_LT(reached, 20);
  EXPECT_LE(highest, 45 * 1.02f);
  EXPECT_LT(tilt(boat.object()), 2);

  // Full rudder turns it round; the other way turns it back.
  const float heading = boat.object().transform().euler_angles().y;
  sea.pedal("SteerRight").pressed = true;
  sea.run(4);
  const float turned = wrap_degrees(boat.object().transform().euler_angles().y - heading);
  EXPECT_GT(turned, 60);
  EXPECT_LT(turned, 180);
  sea.pedal("SteerRight").pressed = false;
  sea.pedal("SteerLeft").pressed = true;
  sea.run(4);
  EXPECT_LT(wrap_degrees(boat.object().transform().euler_angles().y - heading), 20);
  sea.pedal("SteerLeft").pressed = false;

  // "Brake" reverses the screw: it stops, then backs off.
  sea.pedal("Gas").pressed = false;
  sea.pedal("Brake").pressed = true;
  float stopped = -1;
  for (float t = 0; t < 20 && stopped < 0; t += kFrame) {
    sea.world.step(kFrame);
    if (boat.current_speed < 0.5f) stopped = t;
  }
  EXPECT_GE(stopped, 0);
  EXPECT_LT(stopped, 8);
  sea.run(5);
  EXPECT_LT(boat.current_speed, -2);
}

TEST(Vessel, OutOfTheWaterItFalls) {
  Sea sea;
  sea.world.find("Water")->get<WaterPlane>()->size = {50, 0, 50};
  CarController& boat = sea.boat({200, 0.3f, 0});
  sea.run(1);
  EXPECT_LT(boat.object().transform().position().y, -2);
}
