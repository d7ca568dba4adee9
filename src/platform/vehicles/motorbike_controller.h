#pragma once
// The motorbike controller: two wheels on Bullet's raycast vehicle (front steered, rear driven)
// and a balance assist that keeps it upright.
//
// Inputs, written by the pedals and the AI riders: `throttle` 0..1 forward (values above 1
// pass on as more power), `reverse_throttle` 0..-1 (brakes while rolling forward, backs off
// from a standstill), `steering` -1 (left) .. 1 (right), and `shift`: the boost, 30 % more
// engine power and a speed limit 20 % higher while it is on.
//
// The tyres' side force is taken at the centre of mass, so turning does not roll the bike; the
// assist holds it upright with limited strength (`max_balance`). A knock that rolls it past
// `crash_angle` is a crash: `fallen` is set, the assist and the engine let go, and the bike lies
// where it fell until reset.
//
// Sound: the engine note rises with speed and the open throttle, louder on the throttle,
// between the `min_`/`max_engine_sound_*` limits (and drives the object's AudioSource).

#include "platform/behaviour.h"
#include "platform/physics.h"
#include "platform/vehicles/wheel_rig.h"

namespace platform {

class MotorbikeController : public Behaviour, public PhysicsAction {
 public:
  float throttle = 0;
  float reverse_throttle = 0;
  float steering = 0;
  bool shift = false;

  float engine_power = 30;   // kW
  float speed_limit = 50;    // km/h, forward
  float reverse_limit = 10;  // km/h
  float brake_force = 2500;  // N, both wheels together
  float max_steer_angle = 30;
  float high_speed_steer_angle = 5;
  float steer_fade_speed = 90;
  float wheel_base = 1.45f;
  float wheel_radius = 0.32f;
  float wheel_mount_height = 0.2f;  // inside the body: a dipping nose never buries the ray
  float suspension_rest_length = 0.5f;
  float suspension_stiffness = 40;
  float suspension_compression = 4;
  float suspension_relaxation = 6;
  float tyre_grip = 1.4f;
  float balance_strength = 150;  // 1/s^2: roll acceleration per radian of lean
  float balance_damping = 25;    // 1/s
  float max_balance = 80;        // rad/s^2: the most the assist can do
  float crash_angle = 55;        // degrees of roll

  float min_engine_sound_pitch = 0.8f;
  float max_engine_sound_pitch = 2.2f;
  float min_engine_sound_volume = 0.35f;
  float max_engine_sound_volume = 0.9f;

  float current_speed = 0;  // km/h, negative backwards
  float lean = 0;           // degrees, positive to the right
  bool fallen = false;
  int grounded_wheels = 0;
  float engine_sound_pitch = 0.8f;
  float engine_sound_volume = 0.35f;

  // Stands the bike up where it is, at rest, and clears a crash.
  void reset();
  // Whether the car kit's AI driver on the object (CarAIDriver) steers the bike: it writes the
  // inputs each step, along its waypoints.
  bool ai_driver() const;
  void set_ai_driver(bool on);

  void on_enable() override;
  void on_disable() override;
  void before_simulate(float step) override;
  static void reflect(TypeBuilder<MotorbikeController>& t);

 private:
  detail::WheelRig& rig() { return rig_.value; }
  void balance(btRigidBody& body, float step);
  void read_ai_driver(float kmh, float lock);
  void update_sound(float kmh, float limit);

  detail::Uncopied<detail::WheelRig> rig_;
  bool was_frozen_ = false;
  float steer_ = 0;  // front wheel angle of this step, radians
};

}  // namespace platform
