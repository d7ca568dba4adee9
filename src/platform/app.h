#pragma once
// Application services: screen orientation, frame pacing, quitting and opening web pages.
// Headless, each request is recorded (world counters "app.quit", "url.open") and told through
// world.report; a web page is never opened through a shell.

#include <string>
#include <string_view>

#include "platform/world.h"

namespace platform {

enum class Orientation { portrait, landscape_left, landscape_right, auto_rotation };

const char* orientation_name(Orientation o);

class App : public Service {
 public:
  explicit App(World& world) : world_(world) {}

  Orientation orientation() const { return orientation_; }
  // Told only when the orientation changes (the level asks for it every frame).
  void set_orientation(Orientation o);

  int target_frame_rate() const { return target_frame_rate_; }
  void set_target_frame_rate(int fps);
  int vsync_count() const { return vsync_count_; }
  void set_vsync_count(int count);

  // Recorded; the session or the window front end decides what quitting means.
  void quit();
  bool quit_requested() const { return quit_requested_; }

  // Hands an http(s) address to the platform's browser; anything else is refused with a warning.
  // Returns whether the address was handed on.
  bool open_url(std::string_view address);
  const std::string& last_url() const { return last_url_; }

 private:
  World& world_;
  Orientation orientation_ = Orientation::auto_rotation;
  int target_frame_rate_ = -1;  // platform default
  int vsync_count_ = 1;
  bool quit_requested_ = false;
  std::string last_url_;
};

}  // namespace platform
