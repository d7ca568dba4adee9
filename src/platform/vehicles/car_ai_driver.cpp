#include "platform/vehicles/car_ai_driver.h"

#include <algorithm>
#include <cmath>

#include "platform/vehicles/car_controller.h"
#include "platform/vehicles/motorbike_controller.h"
#include "platform/world.h"

namespace platform {

namespace {
Vec3 flat(Vec3 v) {
  return {v.x, 0, v.z};
}

// Angle in degrees between two horizontal directions, 0..180.
float angle_between(Vec3 a, Vec3 b) {
  a = flat(a);
  b = flat(b);
  const float m = a.magnitude() * b.magnitude();
  if (m <= 0) return 0;
  return std::acos(std::clamp(dot(a, b) / m, -1.0f, 1.0f)) * kRadToDeg;
}

// A waypoint gone by within this many arrival radii counts as reached.
constexpr float kAbreastRadii = 3;
}  // namespace

Object* CarAIDriver::waypoint(int i) const {
  const int n = static_cast<int>(waypoints.size());
  if (n == 0) return nullptr;
  Object* o = waypoints[static_cast<std::size_t>(((i % n) + n) % n)].get();
  if (!o)
    world().warn_once(object().path() + "#waypoint",
                      object().path() + ": a waypoint of its AI driver is missing; it stops");
  return o;
}

// How sharply the route turns at waypoint i (0 straight on, 180 back the way it came).
float CarAIDriver::corner_angle(int i) const {
  const int n = static_cast<int>(waypoints.size());
  // A corner needs a waypoint on both sides, so the two ends of an open route count as straight.
  if (n < 3 || (!loop && (i <= 0 || i >= n - 1))) return 0;
  Object *prev = waypoint(i - 1), *at = waypoint(i), *next = waypoint(i + 1);
  if (!prev || !at || !next) return 0;
  const Vec3 p = at->transform().position();
  return angle_between(p - prev->transform().position(), next->transform().position() - p);
}

// Gone by: past the line through the waypoint square to the way there, and within a few arrival
// radii of it. The last waypoint of a route driven once is where it stops: only reaching it
// counts.
bool CarAIDriver::passed_abreast(Vec3 to) const {
  const int n = static_cast<int>(waypoints.size());
  if ((!loop && (index == 0 || index + 1 >= n)) || to.magnitude() > arrival_radius * kAbreastRadii)
    return false;
  Object *from = waypoint(index - 1), *at = waypoint(index);
  if (!from || !at) return false;
  return dot(flat(at->transform().position() - from->transform().position()), to) < 0;
}

CarAIDriver* CarAIDriver::driving(const Object& vehicle) {
  CarAIDriver* ai = vehicle.get<CarAIDriver>();
  return ai && ai->enabled() ? ai : nullptr;
}

CarAIDriver::Inputs CarAIDriver::drive(const CarController& car) {
  return drive(car.current_speed, car.steer_lock(car.current_speed));
}

CarAIDriver::Inputs CarAIDriver::drive(float kmh, float steer_lock) {
  Inputs in;
  const int n = static_cast<int>(waypoints.size());
  const Transform& self = object().transform();
  Object* target = finished ? nullptr : waypoint(index);
  if (!target) {
    in.brake = std::fabs(kmh) > 1 ? 1.0f : 0.0f;
    return in;
  }
  Vec3 to = flat(target->transform().position() - self.position());
  if (to.magnitude() < arrival_radius || passed_abreast(to)) {
    if (index + 1 >= n && !loop) {
      finished = true;
      in.brake = 1;
      return in;
    }
    if (++index >= n) {
      index = 0;
      ++laps;
    }
    target = waypoint(index);
    if (!target) return in;
    to = flat(target->transform().position() - self.position());
  }

  // Steer for the waypoint: the heading error as a share of the lock at this speed.
  const Vec3 local = self.rotation().inverse() * to;
  const float error = std::atan2(local.x, local.z) * kRadToDeg;
  const float lock = std::max(steer_lock, 1.0f);
  in.steering = std::clamp(error / lock, -1.0f, 1.0f);

  // Speed: the target on the straight, slowing into corners and while pointing off course.
  const float distance = to.magnitude();
  const float sharpness = std::clamp(corner_angle(index) / 90.0f, 0.0f, 1.0f);
  float wanted = target_speed;
  if (distance < slow_distance)
    wanted = lerp(target_speed, std::min(corner_speed, target_speed), sharpness);
  if (std::fabs(error) > 45) wanted = std::min(wanted, corner_speed);
  if (!loop && index == n - 1) wanted = std::min(wanted, std::max(distance * 3.0f, 5.0f));
  const float gap = wanted - kmh;
  in.throttle = std::clamp(gap / 5.0f, 0.0f, 1.0f);
  in.brake = gap < -3 ? std::clamp(-gap / 10.0f, 0.0f, 1.0f) : 0.0f;
  return in;
}

void CarAIDriver::engage(const std::vector<ObjRef>& route) {
  waypoints = route;
  index = 0;
  finished = false;
  loop = false;
  set_enabled(true);
  hold_controls(true);
  if (CarController* car = object().get<CarController>()) {
    touch_control(car->gas_pedal.get(), true);
  } else if (!object().get<MotorbikeController>()) {
    world().warn_once(
        object().path() + "#autopilot",
        object().path() + ": its AI driver has no car or motorbike controller to drive");
  }
}

void CarAIDriver::disengage() {
  set_enabled(false);
  hold_controls(false);
  if (CarController* car = object().get<CarController>())
    touch_control(car->gas_pedal.get(), false);
}

void CarAIDriver::hold_controls(bool down) {
  for (const ObjRef& control : held_controls) touch_control(control.get(), down);
}

void CarAIDriver::reflect(TypeBuilder<CarAIDriver>& t) {
  t.RL_FIELD(waypoints)
      .RL_FIELD(loop)
      .RL_FIELD(target_speed)
      .RL_FIELD(corner_speed)
      .RL_FIELD(arrival_radius)
      .RL_FIELD(slow_distance)
      .RL_FIELD(follow_pedals)
      .RL_FIELD(held_controls)
      .RL_STATE(index)
      .RL_STATE(laps)
      .RL_STATE(finished);
}
RUSHLINE_REGISTER(CarAIDriver)

}  // namespace platform
