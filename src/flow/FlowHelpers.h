#pragma once
// Small steps the level-flow scripts share: acting on scene references that may be missing
// (skipped with one warning, never a crash) and on the HUD's data components.

#include <string_view>

#include "platform/object.h"

namespace game {

namespace flow {

// Activates or deactivates the referenced object; a missing one is skipped with a warning.
void activate(const platform::ObjRef& ref, bool on, const platform::Component& owner,
              std::string_view what);
// Sets the local scale of the referenced object to `scale` on every axis.
void set_scale(const platform::ObjRef& ref, float scale, const platform::Component& owner,
               std::string_view what);
// Makes the object's rigid body kinematic (frozen) or not (released).
void set_kinematic(platform::Object* object, bool frozen);
void set_renderer_enabled(platform::Object* object, bool on);
void set_button_enabled(platform::Object* object, bool on);

}  // namespace flow
}  // namespace game
