#pragma once
// The display and the mouse pointer: full-screen flag, window size, the display's own resolution,
// pointer visibility and lock. One display per run (a service of the world), published as record
// "screen" ("screen.full_screen", "screen.width", ...).

#include "platform/world.h"

namespace platform {

struct Resolution {
  int width = 0;
  int height = 0;
};

class Screen : public Service {
 public:
  explicit Screen(World&) {}

  // The game opens in a window of this size.
  static constexpr Resolution kDefaultWindow{1280, 720};
  // The display's own size when nothing else is known (headless runs).
  static constexpr Resolution kDefaultDisplay{1920, 1080};

  bool full_screen() const { return full_screen_; }
  // The size the game is drawn at: the window's, or the display's in full screen.
  Resolution size() const { return {width_, height_}; }
  // The display's own resolution, whatever the game's mode.
  Resolution current_resolution() const { return display_; }
  void set_resolution(Resolution size, bool full_screen);
  void set_display(Resolution display) { display_ = display; }

  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool on) { cursor_visible_ = on; }
  // Locked: the pointer is held at the centre of the window.
  bool cursor_locked() const { return cursor_locked_; }
  void set_cursor_locked(bool on) { cursor_locked_ = on; }
  // A new scene finds the pointer shown and free; a scene that wants it hidden or locked asks.
  void give_back_cursor() {
    cursor_visible_ = true;
    cursor_locked_ = false;
  }

 private:
  friend struct ScreenRecord;

  bool full_screen_ = false;
  int width_ = kDefaultWindow.width;
  int height_ = kDefaultWindow.height;
  Resolution display_ = kDefaultDisplay;
  bool cursor_visible_ = true;
  bool cursor_locked_ = false;
};

}  // namespace platform
