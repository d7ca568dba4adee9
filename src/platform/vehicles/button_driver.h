#pragma once
// A driver for the vehicles steered by hold buttons (the pedal cart): while enabled it holds the
// forward button and holds the left or right button whenever the next waypoint lies more than
// `heading_tolerance` off the vehicle's heading, exactly as a player's finger would. It presses
// and lets go through the buttons' own pointer hooks, so the vehicle hears nothing else. As the
// autopilot, `engage` switches it on along the route and `disengage` off, every button let go.

#include <vector>

#include "platform/autopilot.h"
#include "platform/behaviour.h"

namespace platform {

class ButtonDriver : public Behaviour, public Autopilot {
 public:
  ObjRef vehicle;  // whose position and heading are read (null: this object)
  ObjRef forward_button, left_button, right_button;
  std::vector<ObjRef> waypoints;
  float arrival_radius = 3;     // m: a waypoint this near counts as reached
  float heading_tolerance = 3;  // degrees either side of the heading that need no turn

  int index = 0;          // the waypoint driven for
  bool finished = false;  // the last waypoint reached: every button let go
  bool forward_held = false, left_held = false, right_held = false;

  void update() override;
  void on_disable() override;
  // Starts over along the current list of waypoints.
  void restart();
  void engage(const std::vector<ObjRef>& route) override;
  void disengage() override;
  static void reflect(TypeBuilder<ButtonDriver>& t);

  // Signed angle in degrees from the heading `forward` to `to` on the ground plane, positive to
  // the right (clockwise seen from above).
  static float heading_error(Vec3 forward, Vec3 to);

 private:
  Object* next_waypoint(Vec3 at);
  static void hold(const ObjRef& button, bool& held, bool on);
  void let_go();
};

}  // namespace platform
