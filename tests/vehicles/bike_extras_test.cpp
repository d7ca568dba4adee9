// The scripts beside the bike pedals: the pedal crank that turns with the bike's speed and the
// tank a button hands over to physics.

#include "vehicles/bike_extras.h"

#include <gtest/gtest.h>

#include "platform/vehicles/kit_fixture.h"

using namespace kit_test;

namespace {
float field(const Component& c, const char* name) {
  const Value v = c.type()->field(name)->get(c);
  if (const float* f = v.as<float>()) return *f;
  return v.as<bool>() && *v.as<bool>() ? 1.0f : 0.0f;
}
}  // namespace

// The crank gets its rotator when the bike starts and is fed the bike's speed every frame: at
// rest it stands, under throttle it turns.
TEST(BikeExtras, PedalCrankTurnsWithTheBikesSpeed) {
  Ground g;
  MotorbikeController& b = bike(g);
  Object& crank = g.world.create("Crank");
  crank.set_parent(&b.object());
  b.object().add<game::bicycle_p_control>().pedal = &crank;
  g.run(1);
  Component* rotator = crank.get("LoopRotate_X");
  ASSERT_NE(rotator, nullptr);
  EXPECT_EQ(field(*rotator, "turning"), 0);
  b.throttle = 1;
  g.run(3);
  EXPECT_FLOAT_EQ(field(*rotator, "speed"), b.current_speed);
  EXPECT_GT(field(*rotator, "speed"), 10);
  EXPECT_EQ(field(*rotator, "turning"), 1);
}

// Either of the button's operations lets the tank fall under physics.
TEST(BikeExtras, TankReleasedByItsButton) {
  for (const char* operation : {"pointerup", "pointerenter"}) {
    SCOPED_TRACE(operation);
    Ground g;
    Object& tan = g.world.create("Tank");
    tan.transform().set_position({0, 5, 0});
    tan.add<BoxCollider>();
    tan.add<RigidBody>().set_kinematic(true);
    Object& button = g.world.create("TankBtn");
    button.add<game::tank>().tan = &tan;
    g.run(0.5f);
    EXPECT_NEAR(tan.transform().position().y, 5, 1e-4f);
    button.send(operation);
    g.run(0.5f);
    EXPECT_FALSE(tan.get<RigidBody>()->kinematic());
    EXPECT_LT(tan.transform().position().y, 4.5f);
  }
}
