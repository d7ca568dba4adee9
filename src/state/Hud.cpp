/*
 * Shows or hides the gameplay clock and pause button, finding the objects by name on each call.
 * The site argument is handed down from the public functions, so a warning points at the script
 * that asked rather than at this code.
 */
#include "state/Hud.h"

#include <string>
#include <string_view>

#include "platform/refs.h"
#include "platform/world.h"

namespace game {

namespace {
platform::Object* find_hud(platform::World& world, std::string_view name,
                           std::source_location site) {
  platform::Object* o = world.find(name);
  // The null still goes back, and the callers pass it on to the platform setters unchecked.
  if (!o)
    world.warn_once(name, "no active HUD object named '" + std::string(name) + "'; step skipped",
                    site);
  return o;
}
}  // namespace

void set_pause_button_visible(platform::World& world, bool on, std::source_location site) {
  platform::Object* pause = find_hud(world, "PauseBtn", site);
  platform::set_renderer_enabled(pause, on, site);
  platform::set_button_enabled(pause, on, site);
}

void set_clock_and_pause_visible(platform::World& world, bool on, std::source_location site) {
  for (const char* name : {"TimerText", "TimerBg"})
    platform::set_renderer_enabled(find_hud(world, name, site), on, site);
  set_pause_button_visible(world, on, site);
}

}  // namespace game
