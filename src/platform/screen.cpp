#include "platform/screen.h"

#include "platform/record.h"

namespace platform {

namespace {
// The record exists as soon as something looks it up ("screen.full_screen").
[[maybe_unused]] const bool screen_record_known = [] {
  Records::instance().set_maker("screen", [] { Screen::instance(); });
  return true;
}();
}  // namespace

Screen& Screen::instance() {
  static Screen* screen = new Screen();  // lives until the process ends, like the display
  return *screen;
}

Screen::Screen() {
  auto& records = Records::instance();
  records.add("screen", "full_screen", &full_screen_);
  records.add("screen", "width", &width_);
  records.add("screen", "height", &height_);
  records.add("screen", "cursor_visible", &cursor_visible_);
  records.add("screen", "cursor_locked", &cursor_locked_);
}

void Screen::set_resolution(Resolution size, bool full_screen) {
  width_ = size.width;
  height_ = size.height;
  full_screen_ = full_screen;
}

void Screen::reset() {
  set_resolution(kDefaultWindow, false);
  display_ = kDefaultDisplay;
  cursor_visible_ = true;
  cursor_locked_ = false;
}

}  // namespace platform
