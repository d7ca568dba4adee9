/*
 * Steers a vehicle along waypoints by pressing and releasing on-screen buttons. Each update skips
 * the waypoints already reached, measures how far the next one lies off the heading and sets the
 * three buttons to match. The held flags remember what was last sent, so every press and release
 * has to go through hold().
 */
#include "platform/vehicles/button_driver.h"

#include <cmath>

#include "platform/math.h"

namespace platform {

namespace {

Vec3 flat(Vec3 v) {
  return {v.x, 0, v.z};
}
}  // namespace

// Facing +z with the target towards +x gives atan2(1, 0), so 90. A direction with no horizontal
// part gives 0, which asks for no turn.
float ButtonDriver::heading_error(Vec3 forward, Vec3 to) {
  const Vec3 f = flat(forward), d = flat(to);
  if (f.magnitude() < 1e-6f || d.magnitude() < 1e-6f) return 0;
  return std::atan2(cross(f, d).y, dot(f, d)) * kRadToDeg;
}

void ButtonDriver::restart() {
  index = 0;
  finished = false;
}

// Missing waypoints are skipped like reached ones. The index only moves forward here, so a
// waypoint once reached stays behind until restart().
Object* ButtonDriver::next_waypoint(Vec3 at) {
  while (index < static_cast<int>(waypoints.size())) {
    Object* w = waypoints[index].get();
    if (w && (flat(w->transform().position() - at)).magnitude() > arrival_radius) return w;
    ++index;
  }
  return nullptr;
}

void ButtonDriver::update() {
  Object* car = vehicle ? vehicle.get() : &object();
  if (finished || !car) return;
  const Vec3 at = car->transform().position();
  Object* target = next_waypoint(at);
  if (!target) {
    finished = true;
    let_go();
    return;
  }
  const float error =
      heading_error(car->transform().forward(), target->transform().position() - at);
  hold(forward_button, forward_held, true);
  hold(right_button, right_held, error > heading_tolerance);
  hold(left_button, left_held, error < -heading_tolerance);
}

void ButtonDriver::engage(const std::vector<ObjRef>& route) {
  waypoints = route;
  restart();
  set_enabled(true);
}

// The buttons are let go by on_disable(), so disabling the component directly releases them too.
void ButtonDriver::disengage() {
  set_enabled(false);
}

void ButtonDriver::on_disable() {
  let_go();
}

void ButtonDriver::let_go() {
  hold(forward_button, forward_held, false);
  hold(left_button, left_held, false);
  hold(right_button, right_held, false);
}

// A press or a release is sent on a change only, like a finger landing or lifting.
void ButtonDriver::hold(const ObjRef& button, bool& held, bool on) {
  if (held == on) return;
  held = on;
  touch_control(button.get(), on);
}

void ButtonDriver::reflect(TypeBuilder<ButtonDriver>& t) {
  t.RL_FIELD(vehicle)
      .RL_FIELD(forward_button)
      .RL_FIELD(left_button)
      .RL_FIELD(right_button)
      .RL_FIELD(waypoints)
      .RL_FIELD(arrival_radius)
      .RL_FIELD(heading_tolerance)
      .RL_STATE(index)
      .RL_STATE(finished)
      .RL_STATE(forward_held)
      .RL_STATE(left_held)
      .RL_STATE(right_held)
      .RL_OP(restart);
}
RUSHLINE_REGISTER(ButtonDriver)

}  // namespace platform
