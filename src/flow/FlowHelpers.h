#pragma once
// Small steps the game scripts share: acting on scene references that may be missing
// (skipped with one warning per caller and name, never a crash) and on the HUD's data components.

#include <source_location>
#include <string_view>

#include "platform/object.h"
#include "platform/world.h"

namespace game {

namespace flow {

// Activates or deactivates the referenced object; a missing one is skipped with a warning.
void activate(const platform::ObjRef& ref, bool on, const platform::Component& owner,
              std::string_view what, std::source_location site = std::source_location::current());
// Sets the local scale of the referenced object to `scale` on every axis.
void set_scale(const platform::ObjRef& ref, float scale, const platform::Component& owner,
               std::string_view what, std::source_location site = std::source_location::current());
// Makes the object's rigid body kinematic (frozen) or not (released).
void set_kinematic(platform::Object* object, bool frozen,
                   std::source_location site = std::source_location::current());
void set_renderer_enabled(platform::Object* object, bool on,
                          std::source_location site = std::source_location::current());
void set_button_enabled(platform::Object* object, bool on,
                        std::source_location site = std::source_location::current());

// The pause button: its renderer and its input. The clock and the pause button: the renderers of
// "TimerText", "TimerBg" and "PauseBtn" and the pause button's input. A missing one is skipped
// with a warning.
void set_pause_button_visible(platform::World& world, bool on,
                              std::source_location site = std::source_location::current());
void set_clock_and_pause_visible(platform::World& world, bool on,
                                 std::source_location site = std::source_location::current());

}  // namespace flow
}  // namespace game
