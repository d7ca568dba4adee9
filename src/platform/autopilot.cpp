#include "platform/autopilot.h"

#include "platform/behaviour.h"

namespace platform {

Autopilot* autopilot_of(Object& vehicle) {
  for (const auto& c : vehicle.components())
    if (auto* driver = dynamic_cast<Autopilot*>(c.get())) return driver;
  return nullptr;
}

void touch_control(Object* control, bool down) {
  if (!control || !control->active_in_hierarchy()) return;
  // The components it has now, by index: a hook may add one (it hears nothing) and removals
  // wait for the end of the frame, unless the object itself goes.
  const std::size_t count = control->components().size();
  for (std::size_t i = 0; i < count && i < control->components().size(); ++i) {
    Component& c = *control->components()[i];
    if (!c.is<Behaviour>() || !c.enabled()) continue;
    auto& hook = static_cast<Behaviour&>(c);
    down ? hook.on_pointer_down() : hook.on_pointer_up();
  }
}

}  // namespace platform
