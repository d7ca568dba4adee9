#include "platform/vehicles/motorbike_controller.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/vehicles/car_ai_driver.h"

namespace platform {

namespace {
constexpr float kKmh = 3.6f;
constexpr float kGravity = 9.81f;
// Below this speed the engine's force is that of this speed (no infinite force at rest).
constexpr float kLowestPowerSpeed = 8;
constexpr float kBoostPower = 1.3f;
// The rider's weight over the tank keeps the front down up to this acceleration (m/s^2).
constexpr float kMostAcceleration = 5;
constexpr float kBoostLimit = 1.2f;
}  // namespace

void MotorbikeController::on_enable() {
  join_physics(world(), id());
}

void MotorbikeController::on_disable() {
  if (leave_physics(world())) rig().clear();
}

bool MotorbikeController::ai_driver() const {
  return CarAIDriver::driving(object());
}

void MotorbikeController::set_ai_driver(bool on) {
  if (CarAIDriver* ai = object().get<CarAIDriver>()) ai->set_enabled(on);
}

// The AI driver steers; following the pedals, their throttle is the most it gives and their
// brake the least.
void MotorbikeController::read_ai_driver(float kmh, float lock) {
  CarAIDriver* ai = CarAIDriver::driving(object());
  if (!ai) return;
  const CarAIDriver::Inputs in = ai->drive(kmh, lock);
  steering = in.steering;
  throttle = ai->follow_pedals ? std::min(throttle, in.throttle) : in.throttle;
  reverse_throttle = ai->follow_pedals ? std::min(reverse_throttle, -in.brake) : -in.brake;
}

void MotorbikeController::reset() {
  Transform& t = object().transform();
  t.set_euler_angles({0, t.euler_angles().y, 0});
  if (RigidBody* rb = object().get<RigidBody>()) {
    rb->set_velocity({});
    rb->set_angular_velocity({});
  }
  rig().reset();
  fallen = false;
  lean = 0;
}

void MotorbikeController::before_simulate(float step) {
  RigidBody* rb = object().get<RigidBody>();
  btRigidBody* body = rb ? Physics::bullet_body(*rb) : nullptr;
  if (!body || rb->kinematic()) {
    was_frozen_ = body != nullptr;
    current_speed = 0;
    update_sound(0, speed_limit);
    return;
  }
  if (was_frozen_) {
    detail::set_velocity(*body, {}, {});
    rig().reset();
    was_frozen_ = false;
  }
  body->activate(true);
  const detail::WheelSpec layout[] = {{{0, wheel_mount_height, wheel_base * 0.5f}, true},
                                      {{0, wheel_mount_height, -wheel_base * 0.5f}, false}};
  detail::WheelTuning tuning;
  tuning.radius = wheel_radius;
  tuning.rest_length = suspension_rest_length;
  tuning.stiffness = suspension_stiffness;
  tuning.compression = suspension_compression;
  tuning.relaxation = suspension_relaxation;
  tuning.grip = tyre_grip;
  tuning.roll_influence = 0;  // the tyres' side force acts at the centre of mass: no roll
  rig().fit(world().service<Physics>().bullet_world(), *body, layout, 2, tuning);

  const Quat q = detail::orientation(*body);
  const float v = dot(detail::linear_velocity(*body), q * Vec3::forward());
  const float kmh = v * kKmh;
  current_speed = kmh;

  const float fade = std::clamp(std::fabs(kmh) / std::max(steer_fade_speed, 1.0f), 0.0f, 1.0f);
  // The rider never asks more of the tyres than most of their grip: at speed the bars turn
  // only as far as a curve the bike can lean into.
  const float v2 = std::max(v * v, 1e-3f);
  const float grip_lock = std::atan(0.6f * tyre_grip * kGravity * wheel_base / v2) * kRadToDeg;
  const float lock = std::min(lerp(max_steer_angle, high_speed_steer_angle, fade), grip_lock);
  read_ai_driver(kmh, lock);
  steer_ = std::clamp(steering, -1.0f, 1.0f) * lock * kDegToRad;
  rig().set_steering(0, steer_);

  const float boost = shift ? kBoostPower : 1.0f;
  const float limit = std::max(speed_limit, 0.0f) * (shift ? kBoostLimit : 1.0f);
  const float push =
      std::min(1000 * engine_power * boost / std::max(std::fabs(v), kLowestPowerSpeed),
               kMostAcceleration * detail::mass_of(*body));
  const float back = std::clamp(-reverse_throttle, 0.0f, 1.0f);
  float drive = 0, brakes = 0;
  // The throttle drives forward whatever the way the bike rolls: knocked back, it pulls away.
  if (throttle > 0)
    drive = throttle * push * std::clamp((limit - kmh) / (0.02f * limit + 0.5f), 0.0f, 1.0f);
  if (back > 0 && kmh > 2) brakes += back * brake_force;
  if (back > 0 && kmh <= 2 && throttle <= 0)
    drive = -back * push * 0.3f * std::clamp((reverse_limit + kmh) / 2.0f, 0.0f, 1.0f);
  // Well over the limit (the boost let go, a slope): the rear brake eases it back down.
  const float over = std::clamp((kmh - limit * 1.01f) / (0.02f * limit + 0.1f), 0.0f, 1.0f);
  if (drive == 0) brakes += 0.02f * detail::mass_of(*body) * kGravity;
  if (fallen) drive = 0;
  // Brakes 60 % front, 40 % rear, as a rider shares them; the rear alone holds the limit.
  const float front = brakes * 0.6f, rear = brakes * 0.4f + over * brake_force * 0.4f;
  rig().set_engine_force(0, 0);
  rig().set_engine_force(1, rear > 0 ? 0.0f : drive);
  rig().set_brake(0, front, step);
  rig().set_brake(1, rear, step);
  rig().update(step);
  grounded_wheels = rig().grounded_count();
  balance(*body, step);
  update_sound(kmh, limit);
}

// Revs follow the road speed, and the open throttle adds to both revs and loudness; a fallen
// bike's engine idles.
void MotorbikeController::update_sound(float kmh, float limit) {
  const float speed = std::clamp(std::fabs(kmh) / std::max(limit, 1.0f), 0.0f, 1.0f);
  const float open = fallen ? 0.0f : std::clamp(throttle, 0.0f, 1.0f);
  engine_sound_pitch = lerp(min_engine_sound_pitch, max_engine_sound_pitch,
                            std::min(1.0f, 0.75f * speed + 0.25f * open));
  engine_sound_volume = lerp(min_engine_sound_volume, max_engine_sound_volume,
                             std::min(1.0f, 0.4f * speed + 0.6f * open));
  if (AudioSource* engine = object().get<AudioSource>()) {
    engine->pitch = engine_sound_pitch;
    engine->volume = engine_sound_volume;
  }
}

void MotorbikeController::balance(btRigidBody& body, float step) {
  const Quat q = detail::orientation(body);
  const Vec3 forward = q * Vec3::forward(), right = q * Vec3::right();
  const Vec3 w = detail::angular_velocity(body);
  const float roll = -std::asin(std::clamp(right.y, -1.0f, 1.0f));  // right side down: positive
  lean = roll * kRadToDeg;
  if (std::fabs(lean) > crash_angle) fallen = true;
  if (fallen || grounded_wheels == 0) return;
  const float roll_rate = -dot(w, forward);
  const float pull = std::clamp(-(balance_strength * roll + balance_damping * roll_rate),
                                -max_balance, max_balance);
  detail::change_velocity(body, {}, forward * (-pull * step));
}

void MotorbikeController::reflect(TypeBuilder<MotorbikeController>& t) {
  t.RL_FIELD(throttle)
      .RL_FIELD(reverse_throttle)
      .RL_FIELD(steering)
      .RL_FIELD(shift)
      .RL_FIELD(engine_power)
      .RL_FIELD(speed_limit)
      .RL_FIELD(reverse_limit)
      .RL_FIELD(brake_force)
      .RL_FIELD(max_steer_angle)
      .RL_FIELD(high_speed_steer_angle)
      .RL_FIELD(steer_fade_speed)
      .RL_FIELD(wheel_base)
      .RL_FIELD(wheel_radius)
      .RL_FIELD(wheel_mount_height)
      .RL_FIELD(suspension_rest_length)
      .RL_FIELD(suspension_stiffness)
      .RL_FIELD(suspension_compression)
      .RL_FIELD(suspension_relaxation)
      .RL_FIELD(tyre_grip)
      .RL_FIELD(balance_strength)
      .RL_FIELD(balance_damping)
      .RL_FIELD(max_balance)
      .RL_FIELD(crash_angle)
      .RL_FIELD(min_engine_sound_pitch)
      .RL_FIELD(max_engine_sound_pitch)
      .RL_FIELD(min_engine_sound_volume)
      .RL_FIELD(max_engine_sound_volume)
      .RL_STATE(current_speed)
      .RL_STATE(lean)
      .RL_STATE(fallen)
      .RL_STATE(grounded_wheels)
      .RL_STATE(engine_sound_pitch)
      .RL_STATE(engine_sound_volume)
      .property("ai_driver", &MotorbikeController::ai_driver, &MotorbikeController::set_ai_driver)
      .RL_OP(reset);
}
RUSHLINE_REGISTER(MotorbikeController)

}  // namespace platform
