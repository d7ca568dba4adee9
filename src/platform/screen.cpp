/*
 * Publishes five fields of the world's Screen as record "screen" during static initialisation, and
 * sets the window size and mode together.
 */
#include "platform/screen.h"

#include "platform/record.h"

namespace platform {

// The screen's fields by name, each read from the screen of the run asked about.
struct ScreenRecord {
  static bool publish() {
    auto& records = Records::instance();
    // The `auto&` return type matters: without it the lambda would return a copy, not the live
    // member.
    records.add(
        "screen", "full_screen", [](World & w) -> auto& { return screen(w).full_screen_; });
    records.add(
        "screen", "width", [](World & w) -> auto& { return screen(w).width_; });
    records.add(
        "screen", "height", [](World & w) -> auto& { return screen(w).height_; });
    records.add(
        "screen", "cursor_visible", [](World & w) -> auto& { return screen(w).cursor_visible_; });
    records.add(
        "screen", "cursor_locked", [](World & w) -> auto& { return screen(w).cursor_locked_; });
    return true;
  }
  static Screen& screen(World& w) { return w.service<Screen>(); }
};

namespace {
// The constant exists so that its initialiser runs publish once.
[[maybe_unused]] const bool screen_record_published = ScreenRecord::publish();
}  // namespace

// Leaves display_ alone, so current_resolution is unaffected.
void Screen::set_resolution(Resolution size, bool full_screen) {
  width_ = size.width;
  height_ = size.height;
  full_screen_ = full_screen;
}

}  // namespace platform
