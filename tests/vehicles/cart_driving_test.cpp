// The pedal cart driven through its hold buttons: each button's press and release reach the
// cart's controls, and the button driver steers it round a corner to the end of its waypoints.

#include <gtest/gtest.h>

#include <string>

#include "platform/animation.h"
#include "platform/hold_button.h"
#include "platform/vehicles/button_driver.h"
#include "platform/world.h"
#include "vehicles/CapsuleManController1.h"

using namespace platform;
using game::CapsuleManController1;

namespace {

// Members initialise in declaration order, so world and cart must stay above controls and the
// buttons, whose initialisers already use both.
struct CartOnButtons {
  World world;
  Object& cart = world.create("ice cram cycle");
  CapsuleManController1& controls = make_controls();
  HoldButton& forward = button("Forward", "movedown", "moveup");
  HoldButton& left = button("Left", "leftdown", "leftup");
  HoldButton& right = button("Right", "rightdown", "rightup");

  // Builds both child objects and the Animation before the controls component goes on, so the cart
  // is complete by the first world step.
  CapsuleManController1& make_controls() {
    world.create("Plane033", &cart);
    world.create("Plane034", &cart);
    cart.add<Animation>();
    return cart.add<CapsuleManController1>();
  }
  // The button holds only the operation names as text. A misspelt one still compiles and shows up
  // only when the press fails to change the cart's flag.
  HoldButton& button(const std::string& name, const std::string& down, const std::string& up) {
    HoldButton& b = world.create(name).add<HoldButton>();
    b.target = cart;
    b.down = down;
    b.up = up;
    return b;
  }
  Object& waypoint(Vec3 at) {
    Object& w = world.create("Wp");
    w.transform().set_position(at);
    return w;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(1.0f / 60);
  }
};

}  // namespace

TEST(HoldButton, PressAndReleaseSendTheirOperations) {
  CartOnButtons c;
  struct Case {
    HoldButton* button;
    // A pointer to member lets one loop check a different flag for each button, read below as
    // c.controls.*k.flag.
    bool CapsuleManController1::*flag;
  };
  for (const Case& k : {Case{&c.forward, &CapsuleManController1::move1},
                        Case{&c.left, &CapsuleManController1::left1},
                        Case{&c.right, &CapsuleManController1::right1}}) {
    SCOPED_TRACE(k.button->object().name());
    k.button->on_pointer_down();
    EXPECT_TRUE(c.controls.*k.flag);
    EXPECT_TRUE(k.button->pressed);
    k.button->on_pointer_up();
    EXPECT_FALSE(c.controls.*k.flag);
  }
}

// Height is ignored: from +z to {1, 5, 1} the flat part is {1, 1}, hence 45. Facing +x, the
// right-hand side is -z, hence 90. A zero direction gives 0.
TEST(ButtonDriver, HeadingErrorIsPositiveToTheRight) {
  struct Case {
    Vec3 forward, to;
    float degrees;
  } cases[] = {
      {{0, 0, 1}, {1, 0, 0}, 90},  {{0, 0, 1}, {-1, 0, 0}, -90}, {{0, 0, 1}, {1, 5, 1}, 45},
      {{1, 0, 0}, {0, 0, -1}, 90}, {{0, 0, 1}, {0, 0, 1}, 0},    {{0, 0, 1}, {0, 0, 0}, 0},
  };
  for (const Case& k : cases)
    EXPECT_NEAR(ButtonDriver::heading_error(k.forward, k.to), k.degrees, 1e-3f);
}

// Round a right-angle corner: forward held all the way, right held through the turn, and every
// button let go at the last waypoint, where the cart stops.
TEST(ButtonDriver, DrivesTheCartRoundACornerThroughItsButtons) {
  CartOnButtons c;
  ButtonDriver& driver = c.world.create("Autopilot").add<ButtonDriver>();
  driver.vehicle = c.cart;
  driver.forward_button = c.forward.object();
  driver.left_button = c.left.object();
  driver.right_button = c.right.object();
  driver.waypoints = {c.waypoint({0, 0, 10}), c.waypoint({10, 0, 10})};

  bool turned_right = false;
  // The cap is 900 frames, 15 s. The legs total about 20 units, some 10 s at the cart's 2 units
  // per second, so a driver that never finishes fails the assertion instead of looping forever.
  for (int i = 0; i < 60 * 15 && !driver.finished; ++i) {
    c.frames(1);
    // Sampled after every single frame and latched, because the flag is false again once the
    // button is let go.
    turned_right |= c.controls.right1;
  }
  ASSERT_TRUE(driver.finished);
  EXPECT_TRUE(turned_right);
  const Vec3 at = c.cart.transform().position();
  EXPECT_NEAR(at.x, 10, 3.5f);
  EXPECT_NEAR(at.z, 10, 3.5f);
  EXPECT_FALSE(c.controls.move1 || c.controls.left1 || c.controls.right1);
  // Half a second with forward still held would move the cart about one unit, far beyond the
  // tolerance.
  c.frames(30);
  EXPECT_NEAR((c.cart.transform().position() - at).magnitude(), 0, 1e-5f);
}
