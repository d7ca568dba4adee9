#pragma once
// The AI bike riders. Each holds its throttle at a random value, rides the level's waypoint
// ring (AIpts) in straight legs, and at each waypoint turns until its heading matches the
// waypoint's, then snaps onto that heading and accelerates away. A stuck watch turns a bike
// that has stopped moving. They write the same four inputs the pedals do, into the motorbike
// controller on their own object.
//
// Two riders share one piece: `bikeAI1` turns by the waypoint's tag and aligns every frame to
// half a degree; `bikeAIv2` turns by the sign of its heading error and aligns every fifth frame
// to 5 degrees. Their numbers are one table (BikeDriverRules).

#include "platform/behaviour.h"
#include "platform/component_cache.h"
#include "platform/math.h"
#include "platform/object.h"

namespace platform {
class MotorbikeController;
}

namespace game {

struct BikeDriverRules {
  float speed_limit_max;        // km/h: the forward speed limit is drawn from 35 up to this
  int stuck_period;             // frames between stuck-watch samples
  float stuck_distance;         // moved less than this since the reference point: stuck
  float alignment_tolerance;    // degrees either side of the reached waypoint's heading
  bool turn_ends_in_straight3;  // else the turn ends at alignment and again in `straight`
};

class BikeDriver : public platform::Behaviour {
 public:
  static constexpr float kThrottleMin = 0.68f, kThrottleMax = 1.1f;
  static constexpr float kPowerMin = 25, kPowerMax = 35;  // engine power, kW
  static constexpr float kSpeedLimitMin = 35;
  static constexpr float kTurnThrottle = 0.1f;
  static constexpr float kAlignedThrottle = 0.8f;
  static constexpr float kStraightThrottle = 0.9f;
  static constexpr int kCheckPeriod = 5;  // frames between waypoint checks
  static constexpr float kStartReferenceAhead = 10;

  platform::ObjRef bikeControl;  // the object carrying the motorbike controller (its own)
  int index = 0;                 // the waypoint ridden to
  float turnPoints_offset = 7;
  float time_to_recover_MIN = 0;
  float time_to_recover_MAX = 0;
  float distanceFindFromPoint = 25;
  float distance = 0;
  int count = 0;                 // frames
  bool check_direction = false;  // turning onto the reached waypoint's heading
  platform::Vec3 vold;
  platform::Vec3 vnew;
  int laps = 0;  // arrivals at the last waypoint of the ring

  void start() override;

  void random_acceleration();
  void init_power_speed();
  void dont_change_my_rot();  // the recovery turn, repeating itself
  void straight();
  void straight2();
  void straight3();

 protected:
  explicit BikeDriver(const BikeDriverRules& rules) : rules_(&rules) {}

  // The bike's motorbike controller, or null (warned once).
  platform::MotorbikeController* bike();
  // Waypoint `i` of the ring, or null (warned once).
  platform::Object* waypoint(int i);
  int ring_size() const;
  // The waypoint just reached: the one before `index`, the last one when `index` is 0.
  int reached() const;
  // The bike's yaw minus the reached waypoint's, raw Euler values with no wrap-around.
  float heading_error();
  bool aligned();
  // Sets the bike's rotation to the reached waypoint's heading, pitch and roll cleared.
  void snap();
  void turn_yaw(float degrees);
  // The next waypoint, round to the first after the last.
  void advance();
  // Samples the stuck watch: true when the bike has moved less than the rules allow since the
  // reference point, which then stays put; otherwise the reference moves to the bike.
  bool stuck();
  // Measures the distance to the current waypoint: true when the bike has arrived there.
  bool arrived();
  // Aligned: straight ahead, snapped, throttle up, and the straightening steps after 0.3 s.
  void settle();
  void copy_tuning();
  virtual void take_tuning() = 0;

  template <class T>
  static void reflect_driver(platform::TypeBuilder<T>& t);

 private:
  const BikeDriverRules* rules_;
  platform::ComponentCache<platform::MotorbikeController> bike_;  // read every frame
};

class bikeAI1 : public BikeDriver {
 public:
  static constexpr BikeDriverRules kRules{50, 150, 1, 0.5f, false};
  static constexpr float kStuckTurn = 80;
  static constexpr float kTuningDelay = 0.1f;

  int flag_vold = 0;  // stuck events so far

  bikeAI1() : BikeDriver(kRules) {}
  void update() override;
  void init_values();
  bool getIndex();  // whether the waypoint ridden to is the ring's last
  static void reflect(platform::TypeBuilder<bikeAI1>& t);

 private:
  void take_tuning() override;
  void on_stuck();
  void begin_turn();
};

class bikeAIv2 : public BikeDriver {
 public:
  static constexpr BikeDriverRules kRules{55, 100, 0.5f, 5, true};
  static constexpr float kStuckTurn = -90;
  static constexpr float kDeadZone = 1;  // degrees of heading error that need no steering

  bikeAIv2() : BikeDriver(kRules) {}
  void update() override;
  static void reflect(platform::TypeBuilder<bikeAIv2>& t);

 private:
  void take_tuning() override { copy_tuning(); }
  void begin_turn();
};

}  // namespace game
