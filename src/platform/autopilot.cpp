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
  for (Behaviour* hook : control->get_all<Behaviour>())
    if (hook->enabled()) down ? hook->on_pointer_down() : hook->on_pointer_up();
}

}  // namespace platform
