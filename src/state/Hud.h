#pragma once
// HUD steps that several subsystems take on the gameplay scene's shared HUD objects.

#include <source_location>

#include "platform/reflection.h"

namespace platform {
class World;
}

namespace game {

// The pause button: its renderer and its input. The clock and the pause button: the renderers of
// "TimerText", "TimerBg" and "PauseBtn" and the pause button's input. A missing one is skipped
// with a warning.
void set_pause_button_visible(platform::World& world, bool on,
                              std::source_location site = std::source_location::current());
void set_clock_and_pause_visible(platform::World& world, bool on,
                                 std::source_location site = std::source_location::current());

// What the two steps above need of the scene, for the registration of a script that uses them.
template <class T>
void needs_clock_and_pause(platform::TypeBuilder<T>& t) {
  t.needs_name("TimerText", {.component = "Renderer"})
      .needs_name("TimerBg", {.component = "Renderer"})
      .needs_name("PauseBtn", {.component = "Renderer"})
      .needs_name("PauseBtn", {.component = "Button"});
}

}  // namespace game
