#pragma once
// Wheels on Bullet's raycast vehicle, shared by the car kit and the motorbike: a ray per wheel
// from its mount point down along the body's -Y, a spring-damper suspension, and tyre friction
// that holds each contact against sliding sideways up to its grip.

#include <cstdint>
#include <memory>

#include "platform/math.h"

class btRigidBody;
class btDiscreteDynamicsWorld;

namespace platform::detail {

struct WheelSpec {
  Vec3 mount;  // in the body's own axes, relative to its origin (its centre of mass)
  bool front = false;
};

// Suspension and tyre values. Stiffness and damping are per kilogram of body (Bullet's way):
// n wheels of stiffness k sag g / (n k) under the body's weight.
struct WheelTuning {
  float radius = 0.45f;
  float rest_length = 0.45f;
  float stiffness = 25;
  float compression = 2.5f;
  float relaxation = 4.0f;
  float grip = 1.2f;            // friction: largest tyre force over the wheel's load
  float roll_influence = 0.1f;  // how much of the side force turns the body over
  bool operator==(const WheelTuning&) const = default;
};

class WheelRig {
 public:
  static constexpr int kMaxWheels = 4;

  WheelRig();
  ~WheelRig();
  WheelRig(const WheelRig&) = delete;
  WheelRig& operator=(const WheelRig&) = delete;

  // Builds the wheels on `body` (again when the body, the layout or the tuning changed).
  void fit(btDiscreteDynamicsWorld& world, btRigidBody& body, const WheelSpec* wheels, int count,
           const WheelTuning& tuning);
  bool fitted_to(const btRigidBody* body) const;
  void clear();

  void set_steering(int wheel, float radians);
  void set_engine_force(int wheel, float newtons);
  // Brake force of the wheel, in newtons (at most what stops the wheel within the step).
  void set_brake(int wheel, float newtons, float step);
  // Casts the rays and applies suspension and tyre impulses to the body for one step.
  void update(float step);
  // Suspensions back at rest, wheels unturned, nothing applied.
  void reset();

  int wheel_count() const;
  int grounded_count() const;
  bool grounded(int wheel) const;
  // The spin of the wheel (radians, growing as it rolls forward).
  float rotation(int wheel) const;
  // Load on the wheel's suspension last step (newtons).
  float load(int wheel) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Velocities and forces of a body in the world's axes, from Bullet directly (the kits act on
// their bodies inside the step, after the game's forces have been applied).
Vec3 linear_velocity(const btRigidBody& body);
Vec3 angular_velocity(const btRigidBody& body);
Vec3 velocity_at(const btRigidBody& body, Vec3 world_point);
Quat orientation(const btRigidBody& body);
Vec3 origin(const btRigidBody& body);
void apply_impulse(btRigidBody& body, Vec3 impulse, Vec3 world_point);
void change_velocity(btRigidBody& body, Vec3 linear, Vec3 angular);
void set_velocity(btRigidBody& body, Vec3 linear, Vec3 angular);
float mass_of(const btRigidBody& body);

}  // namespace platform::detail
