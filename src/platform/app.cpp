/*
 * Holds the application's settings and requests for others to read, telling the world about them.
 * The setters return early on an unchanged value, so calling them every frame reports nothing new,
 * while quit and open_url count every accepted call.
 */
#include "platform/app.h"

#include "platform/log.h"

namespace platform {

const char* orientation_name(Orientation o) {
  switch (o) {
    case Orientation::portrait:
      return "portrait";
    case Orientation::landscape_left:
      return "landscape left";
    case Orientation::landscape_right:
      return "landscape right";
    case Orientation::auto_rotation:
      return "auto rotation";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer.
  return "unknown";
}

void App::set_orientation(Orientation o) {
  if (orientation_ == o) return;
  orientation_ = o;
  world_.report(std::string("orientation ") + orientation_name(o));
}

void App::set_target_frame_rate(int fps) {
  if (target_frame_rate_ == fps) return;
  target_frame_rate_ = fps;
  world_.report("target frame rate " + std::to_string(fps));
}

void App::set_vsync_count(int count) {
  if (vsync_count_ == count) return;
  vsync_count_ = count;
  world_.report("vertical sync " + std::to_string(count));
}

// Returns to the caller like any other call; the flag stays set from then on.
void App::quit() {
  quit_requested_ = true;
  world_.count("app.quit");
  world_.report("app.quit");
}

namespace {
bool is_web_address(std::string_view a) {
  return a.starts_with("https://") || a.starts_with("http://");
}
}  // namespace

bool App::open_url(std::string_view address) {
  // Refused before anything is stored, so last_url_ still holds the last accepted address.
  if (!is_web_address(address)) {
    log::warning("not a web address, not opened: " + std::string(address));
    return false;
  }
  last_url_ = std::string(address);
  world_.count("url.open");
  world_.report("url.open " + last_url_);
  return true;
}

}  // namespace platform
