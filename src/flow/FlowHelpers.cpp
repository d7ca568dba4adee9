/*
 * Wraps common scene changes so that each one first resolves its object or component and acts only
 * if it is there. The caller's source location is passed down through every layer, so a warning
 * points at the script that asked and not at this code. The HUD functions build on the component
 * setters, and the clock function ends by calling the pause button one.
 */
#include "flow/FlowHelpers.h"

#include <string>

#include "platform/log.h"
#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/ui.h"

namespace game::flow {

void activate(const platform::ObjRef& ref, bool on, const platform::Component& owner,
              std::string_view what, std::source_location site) {
  if (platform::Object* o = platform::require(ref, owner, what, site)) o->set_active(on);
}

void set_scale(const platform::ObjRef& ref, float scale, const platform::Component& owner,
               std::string_view what, std::source_location site) {
  if (platform::Object* o = platform::require(ref, owner, what, site))
    o->transform().set_local_scale({scale, scale, scale});
}

void set_kinematic(platform::Object* object, bool frozen, std::source_location site) {
  if (auto* body = platform::require_component<platform::RigidBody>(object, "RigidBody", site))
    body->set_kinematic(frozen);
}

void set_renderer_enabled(platform::Object* object, bool on, std::source_location site) {
  if (auto* renderer = platform::require_component<platform::Renderer>(object, "Renderer", site))
    renderer->set_enabled(on);
}

void set_button_enabled(platform::Object* object, bool on, std::source_location site) {
  if (auto* button = platform::require_component<platform::Button>(object, "Button", site))
    button->set_enabled(on);
}

namespace {
// Returns null after warning, so callers must pass the result on to something that checks it.
platform::Object* find_hud(platform::World& world, std::string_view name,
                           std::source_location site) {
  platform::Object* o = world.find(name);
  if (!o)
    world.warn_once(name, "no active HUD object named '" + std::string(name) +
                                          "'; step skipped",
                                site);
  return o;
}
}  // namespace

void set_pause_button_visible(platform::World& world, bool on, std::source_location site) {
  // One lookup serves both steps, since the button must stop taking input as well as disappear.
  platform::Object* pause = find_hud(world, "PauseBtn", site);
  set_renderer_enabled(pause, on, site);
  set_button_enabled(pause, on, site);
}

void set_clock_and_pause_visible(platform::World& world, bool on, std::source_location site) {
  // Only the renderers are switched. The objects stay active, which the lookup by name requires,
  // so a later call can still find them and show them again.
  for (const char* name : {"TimerText", "TimerBg"})
    set_renderer_enabled(find_hud(world, name, site), on, site);
  set_pause_button_visible(world, on, site);
}

}  // namespace game::flow
