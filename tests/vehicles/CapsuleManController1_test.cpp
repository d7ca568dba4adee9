// The ice cream cycle cart's hold buttons: forward roll, per-frame turns, wheel spin and clip.

#include "vehicles/CapsuleManController1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/animation.h"
#include "platform/world.h"

using namespace platform;
using game::CapsuleManController1;

namespace {

struct Cart {
  World world;
  Object& cart = world.create("ice cram cycle");
  Object& wheel1 = world.create("Plane033", &cart);
  Object& wheel2 = world.create("Plane034", &cart);
  Animation& clips = cart.add<Animation>();
  CapsuleManController1& controls = cart.add<CapsuleManController1>();

  void frames(int n, float frame = 1.0f / 60) {
    for (int i = 0; i < n; ++i) world.step(frame);
  }
  float heading() const { return cart.transform().euler_angles().y; }
  float spin() const { return wheel1.transform().local_euler_angles().x; }
};

float wrapped(float degrees) {
  return std::remainder(degrees, 360.0f);
}

}  // namespace

TEST(IceCreamCycle, ForwardRollsWithoutSpinningTheWheels) {
  Cart c;
  c.controls.movedown();
  c.frames(60);
  EXPECT_NEAR(c.cart.transform().position().z, 2, 1e-3f);
  EXPECT_NEAR(c.spin(), 0, 1e-4f);
  EXPECT_FLOAT_EQ(c.controls.speed1, 2);
  EXPECT_FALSE(c.clips.playing());

  c.controls.moveup();
  const Vec3 stopped = c.cart.transform().position();
  c.frames(30);
  EXPECT_NEAR((c.cart.transform().position() - stopped).magnitude(), 0, 1e-5f);
}

// The turn is a fixed step per frame: 48 degrees a second at 60 frames, 24 at 30. The wheels
// spin at 150 degrees per second either way; only the right button starts the clip.
TEST(IceCreamCycle, TurnsPerFrameAndSpinsTheWheels) {
  struct Case {
    bool left, right;
    int fps;
    float turned, spun;
    bool clip;
  };
  const Case cases[] = {
      {false, true, 60, 48, 150, true},
      {false, true, 30, 24, 150, true},
      {true, false, 60, -48, 150, false},
      {true, true, 60, 0, 300, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("left " + std::to_string(k.left) + " right " + std::to_string(k.right) + " at " +
                 std::to_string(k.fps));
    Cart c;
    if (k.left) c.controls.leftdown();
    if (k.right) c.controls.rightdown();
    c.frames(k.fps / 10, 1.0f / k.fps);  // a tenth of a second
    EXPECT_NEAR(wrapped(c.heading()), k.turned / 10, 1e-3f);
    EXPECT_NEAR(wrapped(c.spin()), k.spun / 10, 1e-3f);
    EXPECT_NEAR(wrapped(c.wheel2.transform().local_euler_angles().x), k.spun / 10, 1e-3f);
    EXPECT_EQ(c.clips.last_played() == "Ice cream Cycle", k.clip);

    c.controls.leftup();
    c.controls.rightup();
    const float heading = c.heading();
    c.frames(10);
    EXPECT_NEAR(wrapped(c.heading() - heading), 0, 1e-4f);
  }
}
