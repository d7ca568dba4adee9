/*
 * Drives a physics body as a four-wheeled car or, with `vessel` set, as a floating hull. Before
 * each physics step it takes its inputs from the AI driver or the pedals, turns them into wheel
 * forces or water impulses, and derives the sound levels and gear from the resulting speed.
 * Separately, fixed_update() publishes the speed and turns a speed written from outside into body
 * velocity. Inputs without a pedal keep their last value between steps, so scripts can write them
 * directly.
 */
#include "platform/vehicles/car_controller.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "platform/vehicles/car_ai_driver.h"
#include "platform/vehicles/car_pedal.h"
#include "platform/vehicles/water.h"

namespace platform {

namespace {

constexpr float kKmh = 3.6f;
constexpr float kAirDensity = 1.2f;
constexpr float kGravity = 9.81f;
// Above the limit by this share of it, the over-speed brake is fully on.
constexpr float kOverSpeedBand = 0.01f;

// Share of the peak engine force by the share of the speed limit reached: a truck's broad
// mid-range, falling off to nothing at the limit.
float torque_curve(float r) {
  struct Point {
    float r, f;
  };
  static constexpr Point kCurve[] = {{0, 0.75f},    {0.25f, 0.95f}, {0.5f, 1},
                                     {0.75f, 0.9f}, {0.97f, 0.7f},  {1, 0}};
  // Standing still or rolling the other way gets the starting share, 0.75, so the engine can
  // always pull away.
  if (r <= 0) return kCurve[0].f;
  for (std::size_t i = 1; i < std::size(kCurve); ++i)
    if (r <= kCurve[i].r) {
      // Linear between the neighbouring points: at 0.6 of the limit, 0.4 of the way from 1 to 0.9,
      // the share is 0.96.
      const Point a = kCurve[i - 1], b = kCurve[i];
      return lerp(a.f, b.f, (r - a.r) / (b.r - a.r));
    }
  return 0;
}

// What the pedals ask of the engine, wheels and vessel alike: gas and brake in 0..1, and the
// speed limits ahead and astern (km/h), astern never above ahead.
struct Demand {
  float gas, stop, limit, back_limit;
};

Demand demand_of(const CarController& car) {
  const float limit = std::max(car.top_speed, 0.0f);
  return {std::max(car.throttle, 0.0f), std::clamp(car.brake, 0.0f, 1.0f), limit,
          std::min(std::max(car.reverse_speed, 0.0f), limit)};
}

// Over the limit (the limit lowered, or downhill) the engine brakes down to it: none at the
// limit, fully on a band above it.
float over_speed(float kmh, float limit) {
  // With a limit of 100 the band is 1.1 km/h wide, so 100.55 gives 0.5 and 101.1 gives 1. The
  // added 0.1 keeps the divisor above zero when the limit is 0.
  return std::clamp((kmh - limit) / (kOverSpeedBand * limit + 0.1f), 0.0f, 1.0f);
}

// The fallback applies when the reference is empty or its object has no CarPedal. Passing the
// input's own current value therefore leaves it unchanged.
float input_of(const ObjRef& pedal, float fallback) {
  if (Object* o = pedal.get())
    if (const CarPedal* p = o->get<CarPedal>()) return p->input;
  return fallback;
}

}  // namespace

// ---- inputs and state ----

void CarController::awake() {
  was_frozen_ = false;
}

void CarController::on_enable() {
  join_physics(world(), id());
}

void CarController::on_disable() {
  if (leave_physics(world())) rig().clear();
}

// Signed speed along the nose, negative when reversing; sideways sliding does not count. It reads
// the Bullet body directly, for use within a physics step.
float CarController::speed_of(const btRigidBody& body) const {
  const Vec3 forward = detail::orientation(body) * Vec3::forward();
  return dot(detail::linear_velocity(body), forward) * kKmh;
}

float CarController::body_speed() const {
  const RigidBody* rb = object().get<RigidBody>();
  if (!rb || rb->kinematic()) return 0;
  return dot(rb->velocity(), object().transform().forward()) * kKmh;
}

void CarController::set_current_speed(float kmh) {
  // Both fields are set together so that fixed_update() does not take this value for a fresh write
  // from outside.
  current_speed = published_speed_ = kmh;
  RigidBody* rb = object().get<RigidBody>();
  if (!rb) return;
  // Zero is a full stop, spin and vertical motion included. Any other speed replaces the
  // horizontal motion with one along the nose (36 km/h becomes 10 m/s) and carries the vertical
  // velocity over, so a falling vehicle keeps falling.
  if (kmh == 0) {
    rb->set_velocity({});
    rb->set_angular_velocity({});
    return;
  }
  const Vec3 v = rb->velocity();
  rb->set_velocity(object().transform().forward() * (kmh / kKmh) + Vec3{0, v.y, 0});
}

void CarController::fixed_update() {
  if (!object().get<RigidBody>()) return;  // no body: the field keeps what was written
  // A difference means that someone wrote the field since the last step. The exact comparison
  // works because both fields are always assigned the same number here. The write has to be
  // applied before the next line overwrites it with the measured speed.
  if (current_speed != published_speed_) set_current_speed(current_speed);
  current_speed = published_speed_ = body_speed();
}

bool CarController::ai_driver() const {
  return CarAIDriver::driving(object());
}

void CarController::set_ai_driver(bool on) {
  if (CarAIDriver* ai = object().get<CarAIDriver>()) ai->set_enabled(on);
}

// A kinematic body is not driven: before_simulate() skips it, remembers that it was frozen, and
// clears its motion on the first step after release().
void CarController::freeze() {
  if (RigidBody* rb = object().get<RigidBody>()) rb->set_kinematic(true);
}

void CarController::release() {
  if (RigidBody* rb = object().get<RigidBody>()) rb->set_kinematic(false);
}

void CarController::reset_to(Vec3 position, Quat rotation) {
  object().transform().set_position(position);
  object().transform().set_rotation(rotation);
  reset();
}

void CarController::reset() {
  if (RigidBody* rb = object().get<RigidBody>()) {
    rb->set_velocity({});
    rb->set_angular_velocity({});
  }
  // The rig carries wheel state of its own, which has to go along with the body's motion. Inputs
  // that have a pedal are read again at the next step.
  rig().reset();
  throttle = brake = steering = handbrake = 0;
  steer_angle = 0;
}

float CarController::steer_lock(float kmh) const {
  // With a fade speed of 80, 40 km/h gives the angle halfway between the two locks, and 80 or more
  // the high-speed one. A fade speed of 0 keeps the full lock at any speed.
  const float t =
      steer_fade_speed > 0 ? std::clamp(std::fabs(kmh) / steer_fade_speed, 0.0f, 1.0f) : 0.0f;
  return lerp(max_steer_angle, high_speed_steer_angle, t);
}

float CarController::predicted_turn_radius(float kmh) const {
  // The rear axle's centre circles at L / tan(lock); the centre of mass sits ahead of it.
  const float rear_axle = axle_offset - wheel_base * 0.5f;
  // A wheel base of 3 at a 45 degree lock gives r = 3; with the axle offset at 0 the rear axle is
  // 1.5 behind, and the result is about 3.35.
  const float r = wheel_base / std::tan(steer_lock(kmh) * kDegToRad);
  return std::sqrt(r * r + rear_axle * rear_axle);
}

void CarController::read_inputs() {
  // An enabled driver replaces the pedals altogether. Calling drive() also moves it along its
  // route, so this must run once per step.
  if (CarAIDriver* ai = CarAIDriver::driving(object())) {
    const CarAIDriver::Inputs in = ai->drive(*this);
    throttle = in.throttle;
    brake = in.brake;
    steering = in.steering;
    handbrake = 0;
    // The pedals cap the throttle and raise the brake: driver throttle 1 with the gas at 0.4 gives
    // 0.4, driver brake 0.2 with the pedal at 0.6 gives 0.6. A missing gas pedal counts as 0, so
    // the vehicle gets no throttle.
    if (ai->follow_pedals) {
      throttle = std::min(throttle, input_of(gas_pedal, 0));
      brake = std::max(brake, input_of(brake_pedal, 0));
    }
    return;
  }
  throttle = input_of(gas_pedal, throttle);
  brake = input_of(brake_pedal, brake);
  // One steering pedal is enough to take over the steering, the absent one counting as 0. Both
  // pressed equally cancel out.
  if (left_pedal || right_pedal) steering = input_of(right_pedal, 0) - input_of(left_pedal, 0);
  handbrake = input_of(handbrake_pedal, handbrake);
}

// ---- each step ----

void CarController::before_simulate(float step) {
  RigidBody* rb = object().get<RigidBody>();
  btRigidBody* body = rb ? Physics::bullet_body(*rb) : nullptr;
  if (!body || rb->kinematic()) {
    // Only an existing body counts as frozen; without one there is no motion to clear later.
    was_frozen_ = body != nullptr;
    grounded_wheels = 0;
    update_sound(0);
    return;
  }
  if (was_frozen_) {
    // Released: a frozen vehicle has no motion to resume.
    detail::set_velocity(*body, {}, {});
    rig().reset();
    was_frozen_ = false;
  }
  // Bullet lets resting bodies fall asleep, and a sleeping one would not respond to the pedals.
  body->activate(true);
  read_inputs();
  if (vessel)
    drive_vessel(*body, step);
  else
    drive_wheels(*body, step);
  update_sound(speed_of(*body));
}

float CarController::drive_force(float kmh, float limit) const {
  // Guards the division below: a limit of 0 means no force in that direction.
  if (limit <= 0) return 0;
  return engine_force * torque_curve(kmh / limit);
}

void CarController::drive_wheels(btRigidBody& body, float step) {
  const float half_base = wheel_base * 0.5f, half_track = track_width * 0.5f;
  const float y = wheel_mount_height;
  // The order is front left, front right, rear left, rear right. The steering and brake code below
  // relies on these indices.
  const std::array<detail::WheelSpec, 4> layout = {{
      {{-half_track, y, axle_offset + half_base}, true},
      {{half_track, y, axle_offset + half_base}, true},
      {{-half_track, y, axle_offset - half_base}, false},
      {{half_track, y, axle_offset - half_base}, false},
  }};
  detail::WheelTuning tuning;
  tuning.radius = wheel_radius;
  tuning.rest_length = suspension_rest_length;
  tuning.stiffness = suspension_stiffness;
  tuning.compression = suspension_compression;
  tuning.relaxation = suspension_relaxation;
  tuning.grip = tyre_grip;
  tuning.roll_influence = roll_influence;
  rig().fit(world().service<Physics>().bullet_world(), body, layout.data(), 4, tuning);

  const float kmh = speed_of(body);
  const float mass = detail::mass_of(body);

  // Steering: Ackermann, so each front wheel rolls round the same centre.
  const float s = std::clamp(steering, -1.0f, 1.0f);
  steer_angle = s * steer_lock(kmh);
  float inner = 0, outer = 0;
  // Near zero the tangent vanishes and the radius grows without bound, so the wheels are simply
  // left straight.
  if (std::fabs(steer_angle) > 1e-3f) {
    // With wheel base 3, track 2 and 45 degrees, r is 3; the inner wheel gets atan(3/2), about 56
    // degrees, and the outer atan(3/4), about 37. Both are unsigned radians, and the sign is put
    // back when they are set.
    const float r = wheel_base / std::tan(std::fabs(steer_angle) * kDegToRad);
    inner = std::atan(wheel_base / (r - half_track));
    outer = std::atan(wheel_base / (r + half_track));
  }
  const float sign = steer_angle < 0 ? -1.0f : 1.0f;
  // Turning right (positive), the right wheel (index 1) is the inner one.
  rig().set_steering(0, sign * (sign > 0 ? outer : inner));
  rig().set_steering(1, sign * (sign > 0 ? inner : outer));

  // Engine and brakes.
  float drive = 0, brakes = 0;
  const auto [gas, stop, limit, back_limit] = demand_of(*this);
  // Each pedal first brakes motion against its direction and drives only once that is nearly gone,
  // with 1 km/h as the threshold. Gas while rolling back at 5 km/h brakes; the brake pedal at a
  // standstill reverses, unless gas is pressed too, in which case gas wins.
  if (gas > 0 && kmh > -1) drive = gas * drive_force(kmh, limit);
  if (gas > 0 && kmh <= -1) brakes += gas * brake_force;
  if (stop > 0 && kmh > 1) brakes += stop * brake_force;
  if (stop > 0 && kmh <= 1 && gas == 0) drive = -stop * drive_force(-kmh, back_limit);
  if (kmh > limit) {
    drive = std::min(drive, 0.0f);
    brakes += over_speed(kmh, limit) * brake_force;
  } else if (-kmh > back_limit) {
    drive = std::max(drive, 0.0f);
    brakes += over_speed(-kmh, back_limit) * brake_force;
  }
  // Coasting resistance is applied as a brake. It has to follow the limit checks, since they can
  // take the drive away.
  if (drive == 0) brakes += rolling_resistance * mass * kGravity;
  if (brakes > 0) drive = 0;  // a wheel under engine force ignores its brake
  const float hand = std::clamp(handbrake, 0.0f, 1.0f) * handbrake_force;
  for (int i = 0; i < 4; ++i) {
    const bool rear = i >= 2;
    // The foot brake is shared by four wheels, the handbrake by the rear two: 4000 and 2000 give
    // 1000 on each front wheel and 2000 on each rear one. The handbrake alone cuts drive only at
    // the rear, so the front wheels still pull.
    const float wheel_brake = brakes * 0.25f + (rear ? hand * 0.5f : 0.0f);
    rig().set_engine_force(i, wheel_brake > 0 ? 0.0f : drive * 0.25f);
    rig().set_brake(i, wheel_brake, step);
  }

  // Air drag, against the motion.
  const Vec3 v = detail::linear_velocity(body);
  const float speed = v.magnitude();
  if (speed > 0) {
    // Drag grows with the square of the speed: v supplies one factor and the direction, `speed`
    // the other. Multiplying by the step turns the force into an impulse.
    const Vec3 drag = v * (-0.5f * kAirDensity * drag_area * speed * step);
    detail::apply_impulse(body, drag, detail::origin(body));
  }
  // The rig is updated only after every wheel has its steering, engine force and brake for this
  // step.
  rig().update(step);
  grounded_wheels = rig().grounded_count();
}

void CarController::drive_vessel(btRigidBody& body, float step) {
  const Waters* waters = world().find_service<Waters>();
  const Quat q = detail::orientation(body);
  const Vec3 at = detail::origin(body);
  const float mass = detail::mass_of(body);
  const Vec3 half = hull_size * 0.5f;
  // The four bottom corners and the centre of the bottom. Lift acts at each point separately, so a
  // tilted hull is pushed up harder on its deeper side and rights itself.
  const Vec3 points[] = {{-half.x, -half.y, half.z},
                         {half.x, -half.y, half.z},
                         {-half.x, -half.y, -half.z},
                         {half.x, -half.y, -half.z},
                         {0, -half.y, 0}};
  constexpr int n = static_cast<int>(std::size(points));
  float wet = 0;  // share of the sample points in the water
  // With a draft of 0.5 the scale is 2: a point 0.25 deep carries half its share of the weight,
  // and all five at 0.5 carry exactly the whole. A draft of 0 gives no lift.
  const float depth_scale = draft > 0 ? 1.0f / draft : 0.0f;
  for (const Vec3& local : points) {
    const Vec3 p = at + q * local;
    const std::optional<float> surface = waters ? waters->height_at(p) : std::nullopt;
    if (!surface || *surface <= p.y) continue;
    const float depth = std::min(*surface - p.y, hull_size.y);
    wet += 1.0f / n;
    // Each point carries its share of the weight at the draft, more the deeper it sinks.
    float lift = mass * kGravity / n * depth * depth_scale;
    // The velocity is taken at the point itself, so the damping calms rolling and pitching as well
    // as bobbing.
    const float vy = detail::velocity_at(body, p).y;
    lift -= buoyancy_damping * mass / n * vy;
    detail::apply_impulse(body, Vec3::up() * (lift * step), p);
  }
  steer_angle = 0;
  // Out of the water, or in a world without any, neither thrust nor rudder acts.
  if (wet <= 0) return;

  const Vec3 forward = q * Vec3::forward(), right = q * Vec3::right(), up = q * Vec3::up();
  const Vec3 v = detail::linear_velocity(body);
  const float along = dot(v, forward), across = dot(v, right);
  const float kmh = along * kKmh;
  // The share of a motion lost in this step, weaker when less of the hull is wet. It stays below
  // 1, so damping cannot reverse the motion however long the step; rate 2, fully wet, over 0.02 s
  // gives about 0.039.
  auto fade = [&](float rate) { return 1.0f - std::exp(-rate * wet * step); };

  // Thrust from the pedals: "Gas" ahead, "Brake" astern (slowing first, then backing).
  const auto [gas, stop, limit, back_limit] = demand_of(*this);
  float thrust = 0;
  if (gas > 0) thrust += gas * drive_force(kmh, limit);
  // Moving ahead, the brake uses the full engine force; from 1 km/h down it follows the reverse
  // curve, which ends at the astern limit.
  if (stop > 0) thrust -= stop * (kmh > 1 ? engine_force : drive_force(-kmh, back_limit));
  if (kmh > limit) thrust = std::min(thrust, -engine_force * over_speed(kmh, limit));
  const float lin_drag = water_drag * along, side = fade(water_side_drag) * across;
  // Thrust and drag are accelerations and need the step; `side` is already a change of velocity.
  const Vec3 dv = forward * ((thrust / mass - lin_drag * wet) * step) - right * side;

  // Rudder: the yaw rate follows the helm, more so the faster the hull moves through water.
  const Vec3 w = detail::angular_velocity(body);
  const float yaw = dot(w, up);
  // A hull at rest does not answer the helm, one at 2.5 m/s answers by half, and from 5 m/s fully.
  // Going astern flips the sign, so the turn reverses.
  const float grip = std::clamp(std::fabs(along) / 5.0f, 0.0f, 1.0f) * (along < 0 ? -1.0f : 1.0f);
  const float s = std::clamp(steering, -1.0f, 1.0f);
  const float target = s * rudder_turn_rate * kDegToRad * grip;
  const Vec3 turn = up * ((target - yaw) * fade(2.0f));
  // What remains of the spin without its yaw part is roll and pitch, which the water damps
  // separately.
  const Vec3 settle = (w - up * yaw) * -fade(water_angular_drag);
  detail::change_velocity(body, dv, turn + settle);
  // For a vessel this holds the helm's share of the turn rate, not a wheel angle.
  steer_angle = s * rudder_turn_rate;
}

void CarController::update_sound(float kmh) {
  // At least 1, so a top speed of 0 does not divide by zero.
  const float limit = std::max(top_speed, 1.0f);
  const float r = std::clamp(std::fabs(kmh) / limit, 0.0f, 1.0f);
  engine_sound_pitch = lerp(min_engine_sound_pitch, max_engine_sound_pitch, r);
  engine_sound_volume = lerp(min_engine_sound_volume, max_engine_sound_volume, r);
  brake_sound_volume =
      std::fabs(kmh) > 1 ? max_brake_sound_volume * std::clamp(brake, 0.0f, 1.0f) : 0.0f;
  // Tyres squeal from half the pedal (or any handbrake) once the wheels roll fast enough to slide.
  const float hard =
      std::max(std::clamp(brake * 2 - 1, 0.0f, 1.0f), std::clamp(handbrake, 0.0f, 1.0f));
  // The squeal fades in between 15 and 40 km/h: brake 0.75 at 27.5 km/h gives 0.5 times 0.5, a
  // quarter of the maximum.
  skid_sound_volume =
      vessel ? 0.0f
             : max_brake_sound_volume * hard * std::clamp((std::fabs(kmh) - 15) / 25, 0.0f, 1.0f);
  // Gear 0 is reverse, and 1 to 5 split the speed range evenly: half the top speed gives 1 + 2 =
  // 3. The cap keeps full speed in gear 5.
  gear = kmh < -0.5f ? 0 : 1 + std::min(4, static_cast<int>(r * 5));
  if (AudioSource* engine = object().get<AudioSource>()) {
    engine->pitch = engine_sound_pitch;
    engine->volume = engine_sound_volume;
  }
}

void CarController::on_collision_enter(const Collision& c) {
  // An impact at 10 m/s or more is full volume, one at 5 m/s half.
  const float hit = std::clamp(c.relative_velocity.magnitude() / 10.0f, 0.0f, 1.0f);
  crash_sound_volume = max_crash_sound_volume * hit;
  if (hit >= 0.1f) ++crashes;  // a touch under 1 m/s makes no sound
}

void CarController::reflect(TypeBuilder<CarController>& t) {
  // A write to this field bypasses set_current_speed(), and fixed_update() picks it up at its next
  // call.
  t.RL_FIELD(current_speed)
      .property("ai_driver", &CarController::ai_driver, &CarController::set_ai_driver)
      .RL_FIELD(top_speed)
      .RL_FIELD(reverse_speed)
      .RL_FIELD(engine_force)
      .RL_FIELD(brake_force)
      .RL_FIELD(handbrake_force)
      .RL_FIELD(max_steer_angle)
      .RL_FIELD(high_speed_steer_angle)
      .RL_FIELD(steer_fade_speed)
      .RL_FIELD(drag_area)
      .RL_FIELD(rolling_resistance)
      .RL_FIELD(wheel_base)
      .RL_FIELD(track_width)
      .RL_FIELD(axle_offset)
      .RL_FIELD(wheel_mount_height)
      .RL_FIELD(wheel_radius)
      .RL_FIELD(suspension_rest_length)
      .RL_FIELD(suspension_stiffness)
      .RL_FIELD(suspension_compression)
      .RL_FIELD(suspension_relaxation)
      .RL_FIELD(tyre_grip)
      .RL_FIELD(roll_influence)
      .RL_FIELD(vessel)
      .RL_FIELD(hull_size)
      .RL_FIELD(draft)
      .RL_FIELD(water_drag)
      .RL_FIELD(water_side_drag)
      .RL_FIELD(water_angular_drag)
      .RL_FIELD(rudder_turn_rate)
      .RL_FIELD(buoyancy_damping)
      .RL_FIELD(min_engine_sound_pitch)
      .RL_FIELD(max_engine_sound_pitch)
      .RL_FIELD(min_engine_sound_volume)
      .RL_FIELD(max_engine_sound_volume)
      .RL_FIELD(max_brake_sound_volume)
      .RL_FIELD(max_crash_sound_volume)
      .RL_FIELD(gas_pedal)
      .RL_FIELD(brake_pedal)
      .RL_FIELD(left_pedal)
      .RL_FIELD(right_pedal)
      .RL_FIELD(handbrake_pedal)
      .RL_STATE(throttle)
      .RL_STATE(brake)
      .RL_STATE(steering)
      .RL_STATE(handbrake)
      .RL_STATE(engine_sound_pitch)
      .RL_STATE(engine_sound_volume)
      .RL_STATE(brake_sound_volume)
      .RL_STATE(skid_sound_volume)
      .RL_STATE(crash_sound_volume)
      .RL_STATE(crashes)
      .RL_STATE(steer_angle)
      .RL_STATE(gear)
      .RL_STATE(grounded_wheels)
      .RL_OP(freeze)
      .RL_OP(release)
      .RL_OP(reset);
}
RUSHLINE_REGISTER(CarController)

}  // namespace platform
