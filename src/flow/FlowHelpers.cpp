#include "flow/FlowHelpers.h"

#include "platform/physics.h"
#include "platform/refs.h"
#include "platform/ui.h"

namespace game::flow {

void activate(const platform::ObjRef& ref, bool on, const platform::Component& owner,
              std::string_view what) {
  if (platform::Object* o = platform::require(ref, owner, what)) o->set_active(on);
}

void set_scale(const platform::ObjRef& ref, float scale, const platform::Component& owner,
               std::string_view what) {
  if (platform::Object* o = platform::require(ref, owner, what))
    o->transform().set_local_scale({scale, scale, scale});
}

void set_kinematic(platform::Object* object, bool frozen) {
  if (auto* body = platform::require_component<platform::RigidBody>(object, "RigidBody"))
    body->set_kinematic(frozen);
}

void set_renderer_enabled(platform::Object* object, bool on) {
  if (auto* renderer = platform::require_component<platform::Renderer>(object, "Renderer"))
    renderer->set_enabled(on);
}

void set_button_enabled(platform::Object* object, bool on) {
  if (auto* button = platform::require_component<platform::Button>(object, "Button"))
    button->set_enabled(on);
}

}  // namespace game::flow
