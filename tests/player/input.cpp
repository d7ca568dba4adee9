// A person at the window: SDL's mouse, finger and gamepad events pushed into the window player,
// and what they do to the game. Runs under xvfb-run with Mesa's software OpenGL.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/runner.h"
#include "platform/record.h"
#include "platform/scene.h"
#include "platform/screen.h"
#include "platform/store.h"
#include "platform/ui.h"
#include "platform/vehicles/car_pedal.h"
#include "player/player.h"
#include "window_test.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;

using window_test::kHeight;
using window_test::kWidth;

// Input goes through SDL's own queue, so a pushed event has no effect until frames() next handles
// events. Controls are looked up in the last picture drawn, so a change on the screen needs a
// frame before where() can see it.
class AtTheWindow : public window_test::WindowTest {
 protected:
  // Frames as the window plays them: its events, a step, the screen followed; the picture is
  // drawn after the last, for the next press to find its controls in.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      // A failed ASSERT returns from this helper, not from the test that called it.
      ASSERT_TRUE(player_->handle_events());
      world_->step(1.0f / 60);
      player_->stepped();
      player_->follow_screen();
    }
    player_->draw();
  }
  // The half rounds to the nearest frame, so 1.5 s gives 90 frames even if the product falls just
  // short of a whole number.
  void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }
  // SDL copies the event into its queue, so handing it the address of a parameter is enough.
  static void push(SDL_Event e) { SDL_PushEvent(&e); }

  // The centre of an element of that name as the window shows it now, in window coordinates.
  SDL_Point where(const std::string& name) {
    // Element rectangles measure y from the bottom and the window from the top, hence the
    // subtraction from kHeight. A missing name marks the test as failed, but the test carries on
    // with the corner (0, 0).
    for (const auto& e : player_->frame().elements)
      if (e.name == name && e.visible)
        return {static_cast<int>(e.rect.centre_x()), kHeight - static_cast<int>(e.rect.centre_y())};
    ADD_FAILURE() << name << " is not on the screen";
    return {0, 0};
  }
  // The pointer leads into the current frame's elements and must not be used after the next draw.
  // Null means that no visible element has the name.
  const player::Element* element(const std::string& name) {
    for (const auto& e : player_->frame().elements)
      if (e.name == name && e.visible) return &e;
    return nullptr;
  }
  void move_to(SDL_Point p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = p.x;
    e.motion.y = p.y;
    push(e);
  }
  void button(SDL_Point p, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = p.x;
    e.button.y = p.y;
    push(e);
  }
  // Press and release are handled in the same frame, after the pointer has moved there. The frame
  // played at the end draws the result for the next look-up.
  void click(const std::string& name) {
    const SDL_Point p = where(name);
    move_to(p);
    button(p, true);
    button(p, false);
    frames(1);
  }
  // SDL gives finger positions as fractions of the window, from 0 to 1, unlike the pixels of mouse
  // events.
  void finger(Uint32 type, SDL_FingerID id, SDL_Point p) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(p.x) / kWidth;
    e.tfinger.y = static_cast<float>(p.y) / kHeight;
    push(e);
  }
  // Takes SDL's raw axis value, which runs from -32768 to 32767; the 30000 used below is about
  // nine tenths of full travel.
  void axis(SDL_GameControllerAxis which, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = static_cast<Uint8>(which);
    e.caxis.value = value;
    push(e);
  }

  // False also when the field holds something other than a bool. The field has to exist, since the
  // result of find() is used unchecked.
  bool state(const char* field) const {
    const Value v = Records::instance().find("state", field)->get(*world_);
    return v.as<bool>() && *v.as<bool>();
  }
  int scene() const { return world_->service<Scenes>().loaded_index(); }
  bool pressed(const char* pedal) const { return world_->find(pedal)->get<CarPedal>()->pressed; }
  // The truck's heading, degrees clockwise seen from above.
  float heading() const {
    const Vec3 f = world_->find("Model_Truck")->transform().forward();
    return std::atan2(f.x, f.z) * 57.2958f;
  }
  // How far it turned since `before`, degrees; negative is to the left.
  float turned_since(float before) const {
    // Takes the short way round: from 170 to -170 the difference is -340, plus 540 is 200, and
    // less 180 leaves 20 to the right. Adding 540 keeps the value positive, as fmod would
    // otherwise keep a minus sign.
    const float d = std::fmod(heading() - before + 540.0f, 360.0f) - 180.0f;
    return d;
  }

  // From the main menu, its first-run panels answered, to the level's button.
  void to_level(const char* level_button) {
    // Scene 0 is the menu, 1 holds the level buttons and 2 is the level. The waits let each screen
    // settle before its next button is looked up.
    ASSERT_TRUE(world_->service<Scenes>().open(0));
    frames(2);
    click("BtnConsentAccept");
    click("BtnAccept");
    seconds(1.5f);
    click("BtnPlay");
    seconds(0.5f);
    ASSERT_EQ(scene(), 1);
    click(level_button);
    seconds(1);
    ASSERT_EQ(scene(), 2);
  }
};

TEST_F(AtTheWindow, ThePointerHiderKeepsItsRecordAndTheMouseStillPlaysTheLevelAndTheMenuAfterIt) {
  to_level("Level1Btn");
  seconds(0.5f);
  const Screen& screen = world_->service<Screen>();
  // The game has asked for a locked, hidden pointer. The player answers by confining it to the
  // window and hiding it over the 3D view, and shows it over a control so that it can still be
  // aimed.
  ASSERT_TRUE(screen.cursor_locked());
  ASSERT_FALSE(screen.cursor_visible());
  EXPECT_FALSE(SDL_GetRelativeMouseMode()) << "the pointer is never captured";
  move_to({kWidth / 2, kHeight / 3});  // over the 3D view
  frames(1);
  EXPECT_FALSE(player_->pointer_mode().shown);
  EXPECT_TRUE(player_->pointer_mode().confined);
  move_to(where("PauseBtn"));  // over a control it shows
  frames(1);
  EXPECT_TRUE(player_->pointer_mode().shown);

  click("PauseBtn");
  frames(2);
  EXPECT_TRUE(state("pause"));
  EXPECT_TRUE(player_->pointer_mode().shown) << "free while the pause panel is open";
  EXPECT_FALSE(player_->pointer_mode().confined);
  click("PauseResumeBtn");
  frames(2);
  EXPECT_FALSE(state("pause"));
  // The game was resumed above, so the panel has to be opened again to reach its menu button.
  click("PauseBtn");
  frames(2);
  click("PauseMenuBtn");
  seconds(4.5f);
  ASSERT_EQ(scene(), 0);
  EXPECT_FALSE(screen.cursor_locked()) << "given back when the level's scene ended";
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_TRUE(player_->pointer_mode().shown);
  EXPECT_FALSE(player_->pointer_mode().confined);
  seconds(1.5f);
  click("BtnPlay");
  seconds(0.5f);
  EXPECT_EQ(scene(), 1) << "the menu's play button answers after the level";
}

TEST_F(AtTheWindow, TheLeverFollowsTheMouseDraggedAlongIt) {
  // Sets the level number directly and opens the level's scene, without going through the menus.
  Records::instance().find("state", "i_CurrentLevel")->set(*world_, Value(2));
  ASSERT_TRUE(world_->service<Scenes>().open(2));
  seconds(1);
  const player::Element* lever = element("Lever");
  ASSERT_NE(lever, nullptr);
  ASSERT_GT(lever->rect.height, lever->rect.width) << "the lever stands upright";
  // The lever's place copied: each drawn frame builds its elements anew.
  const auto at = [rect = lever->rect](float along) {  // from its bottom up
    // `along` runs from 0 at the bottom to 1 at the top: for a lever 200 high starting at y = 100,
    // 0.6 is the point 220 above the window's bottom edge.
    return SDL_Point{static_cast<int>(rect.centre_x()),
                     kHeight - static_cast<int>(rect.y + along * rect.height)};
  };
  const Slider& slider = *world_->find("Lever")->get<Slider>();
  move_to(at(0.6f));
  button(at(0.6f), true);
  frames(1);
  EXPECT_NEAR(slider.value, 0.6f, 0.01f);
  EXPECT_TRUE(pressed("Gas")) << "the lever's Forwad, full ahead";
  // The button is still down, so this motion is a drag: the value follows it past the middle and
  // the pedal changes from Gas to Brake.
  move_to(at(0.2f));
  frames(1);
  EXPECT_NEAR(slider.value, 0.2f, 0.01f);
  EXPECT_TRUE(pressed("Brake")) << "astern";
  button(at(0.2f), false);
  frames(1);
  // Letting go leaves the lever where it was dragged; it does not spring back.
  EXPECT_NEAR(slider.value, 0.2f, 0.01f);
}

TEST_F(AtTheWindow, TwoFingersHoldTheGasAndSteerLeftAndTheRecordingReplaysThem) {
  const fs::path script = dir_ / "fingers.session";
  player::Recorder recorder(script);
  // Recording begins before the menus, because the replay starts from a new world and needs those
  // clicks to reach the level.
  player_->record(&recorder);
  to_level("Level1Btn");
  seconds(1);
  const float before = heading();
  finger(SDL_FINGERDOWN, 1, where("Gas"));
  finger(SDL_FINGERDOWN, 2, where("SteerLeft"));
  seconds(2);
  EXPECT_TRUE(pressed("Gas"));
  EXPECT_TRUE(pressed("SteerLeft"));
  EXPECT_LT(turned_since(before), -10) << "turned left while accelerating";
  // Fingers are told apart by their id, so lifting the second frees the steering and leaves the
  // gas held.
  finger(SDL_FINGERUP, 2, where("SteerLeft"));
  frames(1);
  EXPECT_FALSE(pressed("SteerLeft"));
  EXPECT_TRUE(pressed("Gas")) << "the other finger still holds the gas";
  finger(SDL_FINGERUP, 1, where("Gas"));
  frames(1);
  // The recording is finished before it is played back from the file.
  recorder.finish();

  World replay;
  // A database of its own keeps whatever the live run saved out of the replay.
  Store fresh(dir_ / "replay.db");
  app::prepare_world(replay, fresh, options_);
  app::Output quiet(true);
  ASSERT_EQ(app::play_session(replay, script, fresh, options_, quiet, nullptr), app::kPassed);
  EXPECT_LT(distance(replay.find("Model_Truck")->transform().position(),
                     world_->find("Model_Truck")->transform().position()),
            0.001f);
}

TEST_F(AtTheWindow, AGamepadsTriggerAndStickDriveAndUnpluggingLetsGo) {
  to_level("Level1Btn");
  seconds(1);
  const float before = heading();
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  seconds(2);
  EXPECT_TRUE(pressed("Gas"));
  EXPECT_TRUE(pressed("SteerLeft"));
  EXPECT_LT(turned_since(before), -10);
  SDL_Event e{};
  // No event brings the trigger or stick back to zero, so the pedals have to be released by the
  // removal itself.
  e.type = SDL_CONTROLLERDEVICEREMOVED;
  push(e);
  frames(1);
  EXPECT_FALSE(pressed("Gas"));
  EXPECT_FALSE(pressed("SteerLeft"));
}

TEST_F(AtTheWindow, ARecordingStartsWithTheScreensSizeWhenItIsNotTheGamesFirst) {
  // The size is set before the recorder is attached, since it belongs at the start of the
  // recording; finishing straight away leaves little else in the file.
  world_->service<Screen>().set_resolution({1000, 600}, false);
  const fs::path script = dir_ / "sized.session";
  player::Recorder recorder(script);
  player_->record(&recorder);
  recorder.finish();
  std::ifstream text(script);
  const std::string all((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("set screen.width 1000\nset screen.height 600\n"), std::string::npos) << all;
}

}  // namespace
