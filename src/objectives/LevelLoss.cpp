/*
 * Gives other scripts shared scene steps: the loss dialog, health bars, and calls into scripts of
 * other classes. A target script is looked up by type name and its operation through reflection,
 * so a caller does not need that class's header. show_game_over finds its object by name and then
 * goes through call_script. A lookup that yields null ends the step and lets the caller carry on.
 */
#include "objectives/LevelLoss.h"

#include <string>

#include "platform/refs.h"
#include "platform/toolkit.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "state/GameManager.h"

namespace game {

bool blocking(const GameManager& gm) {
  return gm.gamewin || gm.pause || gm.time;
}

void show_game_over(platform::World& world, std::source_location site) {
  platform::Object* controller = world.find("GamePlay");
  if (!controller) {
    world.warn_once("GamePlay#ShowGameOverDialog",
                    "no active object named \"GamePlay\"; the loss is not shown", site);
    return;
  }
  call_script(controller, "GameController", "ShowGameOverDialog", site);
}

void clip_bar(const platform::ObjRef& bar, float health, const platform::Component& owner,
              std::string_view what, std::source_location site) {
  // The fraction becomes the third clip value, so health 0.25 gives (0, 0, 0.25, 1). It is not
  // clamped here.
  if (auto sprite = platform::require_component<platform::ClippedSprite>(
          platform::require(bar, owner, what, site), "ClippedSprite", site))
    sprite->set_clip(0, 0, health, 1);
}

platform::Image* fill_image(const platform::ObjRef& bar, const platform::Component& owner,
                            std::string_view what, std::source_location site) {
  return platform::require_component<platform::Image>(platform::require(bar, owner, what, site),
                                                      "Image", site);
}

void call_script(platform::Object* object, std::string_view type_name, std::string_view operation,
                 std::source_location site) {
  platform::Component* script = platform::require_component(object, type_name, site);
  if (!script) return;
  // A script without type data is handled like one that lacks the operation, so a null type is not
  // dereferenced.
  const platform::OpInfo* op = script->type() ? script->type()->op(operation) : nullptr;
  if (!op) {
    object->world().warn_once(
        object->path() + "#" + std::string(type_name) + "." + std::string(operation),
        object->path() + ": " + std::string(type_name) + " has no operation " +
            std::string(operation) + "; step skipped",
        site);
    return;
  }
  op->call(*script, {});
}

void enable_script(platform::Object* object, std::string_view type_name, bool on,
                   std::source_location site) {
  if (platform::Component* script = platform::require_component(object, type_name, site))
    script->set_enabled(on);
}

}  // namespace game
