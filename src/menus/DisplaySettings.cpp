/*
 * Three independent behaviours that push display settings into the platform services. One polls a
 * key each frame to switch the window mode, one sets a frame rate at start, and one hides the
 * pointer at start and locks it every frame.
 */
#include "menus/DisplaySettings.h"

#include <string>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/screen.h"
#include "platform/world.h"

namespace game {

using platform::Screen;

void FullScreenOption::update() {
  // Pressed, not held: one toggle per press however long the key stays down.
  if (!world().service<platform::Input>().key_pressed("f5")) return;
  Screen& screen = world().service<Screen>();
  // The mode is read from the screen rather than kept here, so a change made elsewhere cannot put
  // the toggle out of step.
  if (screen.full_screen()) {
    screen.set_resolution(Screen::kDefaultWindow, false);
  } else {
    screen.set_resolution(screen.current_resolution(), true);
  }
  const auto size = screen.size();
  world().report("screen " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                 (screen.full_screen() ? " full screen" : " window"));
}

void FullScreenOption::reflect(platform::TypeBuilder<FullScreenOption>&) {}
RUSHLINE_REGISTER(FullScreenOption)

void SetFPS::start() {
  world().service<platform::App>().set_target_frame_rate(kFrameRate);
}

void SetFPS::reflect(platform::TypeBuilder<SetFPS>&) {}
RUSHLINE_REGISTER(SetFPS)

void CursorLockHide::start() {
  world().service<Screen>().set_cursor_visible(false);
}

// The lock is requested again every frame, so one released elsewhere lasts until the next update.
void CursorLockHide::update() {
  world().service<Screen>().set_cursor_locked(true);
}

void CursorLockHide::reflect(platform::TypeBuilder<CursorLockHide>&) {}
RUSHLINE_REGISTER(CursorLockHide)

}  // namespace game
