#pragma once
// The car kit's AI driver: while enabled it drives the CarController (or the MotorbikeController)
// on its object along an ordered list of waypoint objects (round and round when `loop`),
// steering for the next waypoint, holding `target_speed` on the straights and slowing for sharp
// corners. A waypoint gone by to one side counts as reached, so a vehicle knocked off its line
// rides on rather than turning back for it.

#include <vector>

#include "platform/autopilot.h"
#include "platform/behaviour.h"

namespace platform {

class CarController;

class CarAIDriver : public Behaviour, public Autopilot {
 public:
  CarAIDriver() { waypoints.reserve(kRouteRoom); }
  CarAIDriver(const CarAIDriver&) = default;
  std::vector<ObjRef> waypoints;
  bool loop = true;
  float target_speed = 40;   // km/h
  float corner_speed = 18;   // km/h through a right-angle corner
  float arrival_radius = 4;  // m: a waypoint this near counts as reached
  float slow_distance = 18;  // m before a corner where slowing starts
  // The autopilot of the player's vehicle: the pedals' throttle is the most the driver gives
  // and their brake the least; it steers, and slows for corners.
  bool follow_pedals = false;
  // On-screen controls it holds down while it is the autopilot, as a finger would (the
  // motorbike's boost pedal).
  std::vector<ObjRef> held_controls;

  int index = 0;          // the waypoint driven for
  int laps = 0;           // times the list was completed
  bool finished = false;  // not looping and the last waypoint reached: it stops there

  struct Inputs {
    float throttle = 0, brake = 0, steering = 0;
  };
  // The vehicle's driver while it drives (enabled), else null: what its controller reads.
  static CarAIDriver* driving(const Object& vehicle);
  // The inputs for this step; called by the controller while the driver is enabled.
  Inputs drive(const CarController& car);
  // The same for any vehicle going `kmh` whose steering turns at most `steer_lock` degrees at
  // that speed (the motorbike's).
  Inputs drive(float kmh, float steer_lock);

  // As the player's autopilot: drives the route once through (no loop) with the car's gas pedal
  // held, steering and slowing for corners itself; on a motorbike it writes all of the bike's
  // inputs (throttle included, unless it follows the pedals).
  void engage(const std::vector<ObjRef>& route) override;
  void disengage() override;

  static void reflect(TypeBuilder<CarAIDriver>& t);

 private:
  Object* waypoint(int i) const;
  float corner_angle(int i) const;
  // Whether the waypoint driven for, `to` away (flat), was gone by beside it.
  bool passed_abreast(Vec3 to) const;
  void hold_controls(bool down);
};

}  // namespace platform
