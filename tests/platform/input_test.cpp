// The input service pressing on-screen controls: the mouse and fingers through the screen
// layout, keys and gamepad through the binding table, and a hold button outliving its target.

#include "platform/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/hold_button.h"
#include "platform/log.h"
#include "platform/ui.h"
#include "platform/vehicles/car_pedal.h"
#include "platform/world.h"

using namespace platform;

namespace {

// Feeds touches, mouse, key and gamepad input to a world's Input service, steps a frame and checks
// which on-screen control reacted. The fixture lays out two pedals, a button and a slider under
// one canvas; the button and the slider both report to a single Probe, so its count stands for
// clicks and slider changes alike, while a pedal shows its state in pressed. Tests feed first,
// step, then read. The last test does without Input and calls a HoldButton's handlers directly.
class Probe : public Behaviour {
 public:
  int pings = 0;
  void ping() { ++pings; }
  // RL_OP makes ping reachable by its name, which is how wire() and the HoldButton test refer to
  // it, as the string "ping".
  static void reflect(TypeBuilder<Probe>& t) { t.RL_STATE(pings).RL_OP(ping); }
};
RUSHLINE_REGISTER(Probe)

// A HUD on the default 1280 x 720 screen (72 pixels a canvas unit, the origin at its centre).
class Controls : public ::testing::Test {
 protected:
  // Order matters here: control() parents to canvas_ and wire() dereferences probe_, so both must
  // exist before the first control is made.
  void SetUp() override {
    canvas_ = &world_.create("Canvas");
    canvas_->add<Canvas>();
    probe_ = &world_.create("Probe").add<Probe>();
    gas_ = &pedal("Gas", {4, -3, 0});
    steer_ = &pedal("SteerLeft", {-4, -3, 0});
    pause_ = &control("PauseBtn", {6, 4, 0});
    wire(pause_->add<Button>());
    lever_ = &control("Lever", {0, 0, 0});
    // The lever starts on the middle notch, so one key press either way has a notch to go to: up
    // to 0.6 or down to 0.1.
    lever_->add<Slider>().notches = {0.1f, 0.35f, 0.6f};
    lever_->get<Slider>()->value = 0.35f;
    wire(lever_->add<Button>());
  }

  // The Renderer is part of what makes a control count as shown: with it switched off, keys pass
  // the control over.
  Object& control(const char* name, Vec3 at) {
    Object& o = world_.create(name, canvas_);
    o.transform().set_local_position(at);
    o.add<Renderer>();
    return o;
  }
  CarPedal& pedal(const char* name, Vec3 at) { return control(name, at).add<CarPedal>(); }
  void wire(Button& b) {
    b.target = probe_->object();
    b.operation = "ping";
  }
  // Where a canvas position shows on the screen.
  static float px(float x) { return 640 + 72 * x; }
  // Screen y grows upwards here, as canvas y does: the pedals at y = -3 sit at 360 - 216 = 144.
  static float py(float y) { return 360 + 72 * y; }
  void step() { world_.step(1.0f / 60); }
  Input& input() { return world_.service<Input>(); }
  // Steps a frame after each change, so a key("w", true) followed by key("w", false) is held for
  // one frame.
  void key(const char* name, bool down) {
    input().feed_key(name, down);
    step();
  }

  // Owns the objects and components that the raw pointers below refer to; googletest builds a new
  // fixture for each test, so no press or count carries over.
  World world_;
  Object* canvas_ = nullptr;
  Probe* probe_ = nullptr;
  CarPedal *gas_ = nullptr, *steer_ = nullptr;
  Object *pause_ = nullptr, *lever_ = nullptr;
};

TEST_F(Controls, EachFingerHoldsItsOwnControlUntilItLiftsOrSlidesOff) {
  input().feed_touch(1, Input::Touch::down, px(4), py(-3));
  input().feed_touch(2, Input::Touch::down, px(-4), py(-3));
  step();
  EXPECT_TRUE(gas_->pressed);
  EXPECT_TRUE(steer_->pressed);
  input().feed_touch(2, Input::Touch::move, px(-4) + 20, py(-3));  // still on it
  step();
  EXPECT_TRUE(steer_->pressed);
  // Two units from the pedal's centre is 144 pixels, against the 20 of the move before, which
  // stayed on it.
  input().feed_touch(2, Input::Touch::move, px(-2), py(-3));  // off it
  step();
  EXPECT_FALSE(steer_->pressed);
  EXPECT_TRUE(gas_->pressed) << "the other finger still holds the gas";
  input().feed_touch(2, Input::Touch::move, px(-4), py(-3));  // back on: a new press it is not
  step();
  EXPECT_FALSE(steer_->pressed);
  input().lift_finger(1);
  step();
  EXPECT_FALSE(gas_->pressed);
}

TEST_F(Controls, AClickIsAPressThatEndsOverTheButtonItWentDownOn) {
  const struct {
    const char* what;
    float down_x, up_x;
    int clicks;
  } kCases[] = {
      {"down and up on it", px(6), px(6) + 30, 1},
      {"down on it, up beside it", px(6), px(2), 0},
      {"down beside it, up on it", px(2), px(6), 0},
  };
  for (const auto& c : kCases) {
    probe_->pings = 0;
    input().feed_pointer(c.down_x, py(4));
    input().feed_mouse_button(0, true);
    step();
    input().feed_pointer(c.up_x, py(4));
    input().feed_mouse_button(0, false);
    step();
    EXPECT_EQ(probe_->pings, c.clicks) << c.what;
  }
  // Down and up between two frames click as well.
  probe_->pings = 0;
  input().feed_pointer(px(6), py(4));
  input().feed_mouse_button(0, true);
  // No step comes between the two calls, so the press must be kept until the frame; looking just
  // at the button's final state would miss the click.
  input().feed_mouse_button(0, false);
  step();
  EXPECT_EQ(probe_->pings, 1);
}

TEST_F(Controls, ASliderFollowsThePressAlongItAndSendsItsChangeEachTimeItMoves) {
  const Slider& lever = *lever_->get<Slider>();
  // The slider's left end is at 640 - 108 = 532 and it is 3 * 72 = 216 pixels wide, so a quarter
  // along is 532 + 54 = 586.
  const float left = px(-1.5f), width = 3 * 72;  // a slider is 3 units wide at scale 1
  input().feed_touch(7, Input::Touch::down, left + 0.25f * width, py(0));
  step();
  EXPECT_NEAR(lever.value, 0.25f, 1e-4f);
  EXPECT_EQ(probe_->pings, 1);
  // The press keeps hold of the slider although it is now 144 pixels above it, and 100 pixels past
  // the end clamps to 1.
  input().feed_touch(7, Input::Touch::move, left + width + 100, py(2));  // past its end, above it
  step();
  EXPECT_FLOAT_EQ(lever.value, 1);
  EXPECT_EQ(probe_->pings, 2);
  input().feed_touch(7, Input::Touch::move, left + width + 200, py(2));  // no change, no event
  input().lift_finger(7);
  step();
  EXPECT_FLOAT_EQ(lever.value, 1);
  EXPECT_EQ(probe_->pings, 2);
}

TEST_F(Controls, AKeyPressesTheFirstControlOfItsBindingThatTheScreenShows) {
  Slider& lever = *lever_->get<Slider>();
  key("w", true);  // the lever is shown: a notch ahead, and its change event
  EXPECT_FLOAT_EQ(lever.value, 0.6f);
  EXPECT_EQ(probe_->pings, 1);
  EXPECT_FALSE(gas_->pressed);
  key("w", false);
  key("s", true);
  key("s", false);
  EXPECT_FLOAT_EQ(lever.value, 0.35f);

  // Hidden in any way, the lever is passed over for the gas, held while the key is.
  const struct {
    const char* how;
    void (*hide)(Object&, bool);
  } kHidden[] = {
      {"inactive", [](Object& o, bool hide) { o.set_active(!hide); }},
      {"shrunk to nothing",
       [](Object& o, bool hide) {
         o.transform().set_local_scale(Vec3::one() * (hide ? 0.f : 1.f));
       }},
      {"its renderer off", [](Object& o, bool hide) { o.get<Renderer>()->set_enabled(!hide); }},
      {"off the screen",
       [](Object& o, bool hide) {
         // 15 units put the lever at 640 + 1080 = 1720, well beyond the 1280 pixel width.
         o.transform().set_local_position({hide ? 15.f : 0.f, 0, 0});
       }},
  };
  for (const auto& h : kHidden) {
    h.hide(*lever_, true);
    key("w", true);
    // An unchanged value shows that the key did not reach the lever as well as the gas.
    EXPECT_FLOAT_EQ(lever.value, 0.35f) << h.how;
    EXPECT_TRUE(gas_->pressed) << h.how;
    step();
    EXPECT_TRUE(gas_->pressed) << h.how << ": held while the key is";
    key("w", false);
    EXPECT_FALSE(gas_->pressed) << h.how;
    // Shows the lever again, so that the next case tests its own way of hiding alone.
    h.hide(*lever_, false);
  }
}

TEST_F(Controls, AKeyClicksAButtonOnceAsItGoesDownAndNothingWhileItIsHidden) {
  key("escape", true);
  // A second frame with the key still down must not click again.
  step();
  key("escape", false);
  EXPECT_EQ(probe_->pings, 1);
  pause_->get<Button>()->set_enabled(false);
  key("p", true);
  key("p", false);
  EXPECT_EQ(probe_->pings, 1);
}

TEST_F(Controls, AGamepadAxisHoldsPastHalfWayLetsGoBelowAThirdAndUnpluggingLetsGoOfAll) {
  const struct {
    float trigger;
    // 0.4 lies between the two thresholds and keeps the state it finds, here pressed after 0.6;
    // 0.3 is below a third and lets go. The cases therefore depend on their order.
    bool pressed;
  } kTrigger[] = {{0.3f, false}, {0.6f, true}, {0.4f, true}, {0.3f, false}};
  for (const auto& t : kTrigger) {
    input().feed_pad_axis("righttrigger", t.trigger);
    step();
    EXPECT_EQ(gas_->pressed, t.pressed) << "trigger at " << t.trigger;
  }
  input().feed_pad_axis("leftx", -0.9f);
  input().feed_pad_axis("righttrigger", 1);
  step();
  EXPECT_TRUE(steer_->pressed);
  EXPECT_TRUE(gas_->pressed);
  input().release_pad();
  step();
  EXPECT_FALSE(steer_->pressed);
  EXPECT_FALSE(gas_->pressed);
  EXPECT_FLOAT_EQ(input().axis("leftx"), 0);
}

TEST(HoldButtonTarget, GoneBeforeTheReleaseHearsNothingAndNothingWarns) {
  std::vector<std::string> warnings;
  // The sink captures a local by reference, so it has to be replaced before the test returns.
  log::set_sink([&](log::Level level, std::string_view text) {
    if (level == log::Level::warning) warnings.emplace_back(text);
  });
  World world;
  Object& cart = world.create("Cart");
  Probe& probe = cart.add<Probe>();
  HoldButton& hold = world.create("Forward").add<HoldButton>();
  hold.target = cart;
  hold.down = "ping";
  hold.up = "ping";
  hold.on_pointer_down();
  EXPECT_EQ(probe.pings, 1);
  // The probe dies with the cart, so its count may not be read from here on.
  world.destroy_now(cart);
  hold.on_pointer_up();
  EXPECT_FALSE(hold.pressed);
  // front() on an empty vector would be undefined, but the message is evaluated just when the
  // expectation fails, and then there is a warning to show.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  log::set_sink({});
}

}  // namespace
