#pragma once
// HUD steps that several subsystems take on the gameplay scene's shared HUD objects.

#include <source_location>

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

}  // namespace game
