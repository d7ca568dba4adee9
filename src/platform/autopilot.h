#pragma once
// The autopilot: a driver that takes the player's vehicle along a route as a player would drive
// it, through the vehicle's own controls. `rushline run`'s `autopilot on|off` hands the current
// level's route to the driver on the player's vehicle (the active object tagged "Player" or the
// active vehicle below it), whatever its kind: each kind's driver implements this interface
// beside being a component (the car kit's CarAIDriver for trucks and vessels; the motorbike's
// and the hold-button vehicles' drivers the same way).

#include <vector>

#include "platform/object.h"
#include "platform/value.h"

namespace platform {

class Autopilot {
 public:
  // Waypoints an autopilot has room for from the start, so a route handed on in play (to the
  // next vessel's autopilot, say) is taken without allocating.
  static constexpr std::size_t kRouteRoom = 64;

  // Drives along `route` (waypoints in order) from the first, stopping at the last.
  virtual void engage(const std::vector<ObjRef>& route) = 0;
  // Lets go of every control it holds and gives the vehicle back to the player.
  virtual void disengage() = 0;

 protected:
  ~Autopilot() = default;
};

// The autopilot among the object's components, or null.
Autopilot* autopilot_of(Object& vehicle);

// Presses or lets go of an on-screen control as a finger does: its enabled behaviours hear
// pointer down or up. A missing or inactive control hears nothing.
void touch_control(Object* control, bool down);

}  // namespace platform
