#pragma once
// Steps shared by the health and hazard scripts: the blocking rule, the level controller's
// loss, the health bars and operations sent to one script of another subsystem.

#include <source_location>
#include <span>
#include <string_view>
#include <vector>

#include "platform/object.h"
#include "platform/reflection.h"

namespace platform {
class Image;
}

namespace game {

class GameManager;

// A loss is not taken while the level is won, paused or timed out.
bool blocking(const GameManager& gm);

// Calls `ShowGameOverDialog` of the level controller on "GamePlay".
void show_game_over(platform::World& world,
                    std::source_location site = std::source_location::current());

// A clipped-sprite health bar shows the fraction `health` as the left part of the sprite.
void clip_bar(const platform::ObjRef& bar, float health, const platform::Component& owner,
              std::string_view what, std::source_location site = std::source_location::current());

// The fill image of a health bar, or null with a warning.
platform::Image* fill_image(const platform::ObjRef& bar, const platform::Component& owner,
                            std::string_view what,
                            std::source_location site = std::source_location::current());

// Runs `operation` of the script of class `type_name` on `object`, and of no other script there.
void call_script(platform::Object* object, std::string_view type_name, std::string_view operation,
                 std::source_location site = std::source_location::current());

// Enables or disables the script of class `type_name` on `object`.
void enable_script(platform::Object* object, std::string_view type_name, bool on,
                   std::source_location site = std::source_location::current());

// What `show_game_over` needs of the scene.
template <class T>
void needs_level_controller(platform::TypeBuilder<T>& t) {
  t.needs_name("GamePlay", {.component = "GameController"});
}

}  // namespace game
