#pragma once
// The car kit's vehicle controller: drives a road vehicle on four wheels (Bullet's raycast
// vehicle) or, with `vessel` set, a boat on the water planes, from its pedals or its AI driver.
//
// Each physics step, right before Bullet simulates:
//   1. inputs: from the CarAIDriver on the object while it is enabled, else from the pedals
//      the controller names (a pedal left unnamed leaves its input as a script wrote it);
//   2. a road vehicle: Ackermann steering within a lock that narrows with speed; engine force
//      from the torque curve up to `top_speed`, braking above it; "Brake" brakes while rolling
//      forward and reverses (up to `reverse_speed`) from a standstill; the handbrake holds and
//      loosens the rear wheels; wheels, suspension and tyres step;
//      a vessel: buoyancy at the hull's sample points, drag in water, thrust and rudder;
//   3. sound: engine pitch and volume between the sound limits by speed; brake and skid
//      within the brake sound limit (skid on a road vehicle braking hard at speed).
// A frozen (kinematic) body is left alone and reads speed 0; released, it starts from rest.

#include <array>

#include "platform/behaviour.h"
#include "platform/physics.h"
#include "platform/vehicles/wheel_rig.h"

namespace platform {

class CarAIDriver;

class CarController : public Behaviour, public PhysicsAction {
 public:
  // Speeds in km/h, forces in newtons, lengths in metres, angles in degrees.
  float top_speed = 70;  // writable at any time
  float reverse_speed = 20;
  float engine_force = 9000;  // at the peak of the torque curve, all wheels together
  float brake_force = 12000;
  float handbrake_force = 6000;  // rear wheels
  float max_steer_angle = 35;    // at a standstill
  float high_speed_steer_angle = 8;
  float steer_fade_speed = 120;  // speed at which the lock has narrowed to high_speed_steer_angle
  float drag_area = 0.8f;        // air: drag coefficient x frontal area (m^2)
  float rolling_resistance = 0.015f;
  // Wheel layout: axles wheel_base apart, centred axle_offset ahead of the centre of mass.
  float wheel_base = 3.2f;
  float track_width = 1.8f;
  float axle_offset = 0;
  float wheel_mount_height = -0.1f;  // where the suspension meets the body, below its origin
  float wheel_radius = 0.45f;
  float suspension_rest_length = 0.45f;
  float suspension_stiffness = 25;  // per kilogram of vehicle (sag g / (4 k) at rest)
  float suspension_compression = 2.5f;
  float suspension_relaxation = 4.0f;
  float tyre_grip = 1.2f;
  float roll_influence = 0.1f;

  // Vessel: a hull box of hull_size around the origin that floats draft deep.
  bool vessel = false;
  Vec3 hull_size{3, 1.5f, 8};
  float draft = 0.5f;
  float water_drag = 0.1f;          // per second, along the keel
  float water_side_drag = 2.5f;     // per second, across it
  float water_angular_drag = 1.5f;  // per second
  float rudder_turn_rate = 25;      // degrees per second at full rudder and speed
  float buoyancy_damping = 3;       // per second, vertical motion of the sample points

  // Sound limits: pitch and volume run from the minimum at rest to the maximum at top speed.
  float min_engine_sound_pitch = 0.75f;
  float max_engine_sound_pitch = 2;
  float min_engine_sound_volume = 0.85f;
  float max_engine_sound_volume = 0.05f;
  float max_brake_sound_volume = 0.2f;
  float max_crash_sound_volume = 0.5f;

  // Pedals (on-screen CarPedal objects).
  ObjRef gas_pedal, brake_pedal, left_pedal, right_pedal, handbrake_pedal;

  // Inputs of the last step: 0..1, steering -1 (left) .. 1 (right).
  float throttle = 0, brake = 0, steering = 0, handbrake = 0;
  // Outputs.
  float engine_sound_pitch = 0.75f;
  float engine_sound_volume = 0.85f;
  float brake_sound_volume = 0;
  float skid_sound_volume = 0;   // tyres sliding under hard braking or the handbrake
  float crash_sound_volume = 0;  // of the last knock
  int crashes = 0;               // knocks loud enough to hear, so far
  float steer_angle = 0;         // of the front axle's centre line, signed
  int gear = 1;                  // 0 reversing, 1..5 forward by speed
  int grounded_wheels = 0;

  // Forward speed in km/h (negative backwards), as of the start of the physics step. Writing it
  // sets the body moving at that speed along its heading (at once through set_current_speed, at
  // the next physics step when the field is written), and writing 0 stops it, spin included.
  float current_speed = 0;
  void set_current_speed(float kmh);
  // The AI driver enable flag: the CarAIDriver on this object drives while it is on.
  bool ai_driver() const;
  void set_ai_driver(bool on);

  // Freeze: the body turns kinematic. Release: dynamic again, from rest.
  void freeze();
  void release();
  // Places the vehicle, clears its linear and angular velocity and its wheels' state.
  void reset_to(Vec3 position, Quat rotation);
  // The same, where it stands.
  void reset();

  // The radius the centre of mass circles at full lock and `kmh`, by the steering geometry.
  float predicted_turn_radius(float kmh) const;
  float steer_lock(float kmh) const;

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void on_collision_enter(const Collision& c) override;
  void fixed_update() override;
  void before_simulate(float step) override;
  static void reflect(TypeBuilder<CarController>& t);

 private:
  void read_inputs();
  void drive_wheels(btRigidBody& body, float step);
  void drive_vessel(btRigidBody& body, float step);
  float drive_force(float kmh, float limit) const;
  float speed_of(const btRigidBody& body) const;
  float body_speed() const;
  void update_sound(float kmh);

  detail::WheelRig& rig() { return rig_.value; }

  detail::Uncopied<detail::WheelRig> rig_;
  bool was_frozen_ = false;
  float published_speed_ = 0;  // what current_speed said last; anything else there was written
};

}  // namespace platform
