/*
 * Drives AI motorbikes round a shared ring of waypoints. `BikeDriver` holds the steps common to
 * both riders, and each rider's `update` decides when to take them: the stuck watch, then arrival,
 * then alignment, paced by the frame counter `count`. `index` is the waypoint ahead; once
 * `advance` has moved it on, `reached` points back to the one whose heading ends the turn.
 * `settle` then hands over to a timed chain, `straight` to `straight3`, which runs through
 * `invoke` beside the frame updates.
 */
#include "ai/bike_drivers.h"

#include <cmath>
#include <string>

#include "ai/AIpts.h"
#include "platform/refs.h"
#include "platform/vehicles/motorbike_controller.h"
#include "platform/world.h"

namespace game {

using platform::MotorbikeController;
using platform::Object;
using platform::Quat;
using platform::Vec3;

namespace {
constexpr float kStraightDelay = 0.3f;
constexpr float kStraight2Delay = 0.3f;
constexpr float kStraight3Delay = 0.2f;
}  // namespace

// The reference point starts 10 units off, so a bike that has not moved passes its first stuck
// sample, which then sets the reference to its real position. `bikeControl` must be set before the
// calls below, since `bike` resolves the controller through it.
void BikeDriver::start() {
  vold = object().transform().position() + Vec3{0, 0, kStartReferenceAhead};
  bikeControl = object().get<MotorbikeController>() ? &object() : nullptr;
  random_acceleration();
  take_tuning();
  init_power_speed();
}

MotorbikeController* BikeDriver::bike() {
  return bike_.require(platform::require(bikeControl, *this, "bikeControl"), "MotorbikeController");
}

int BikeDriver::ring_size() const {
  return AIptsShared::of(world()).size;
}

Object* BikeDriver::waypoint(int i) {
  return platform::require(AIptsShared::of(world()).AI_points, i, *this, "AI_points");
}

int BikeDriver::reached() const {
  return index == 0 ? ring_size() - 1 : index - 1;
}

float BikeDriver::heading_error() {
  Object* point = waypoint(reached());
  if (!point) return 0;
  return object().transform().euler_angles().y - point->transform().euler_angles().y;
}

// Both bounds are exclusive. A missing waypoint gives an error of 0, which counts as aligned, so
// the turn can still end.
bool BikeDriver::aligned() {
  const float d = heading_error();
  return -rules_->alignment_tolerance < d && d < rules_->alignment_tolerance;
}

void BikeDriver::snap() {
  if (Object* point = waypoint(reached()))
    object().transform().set_euler_angles({0, point->transform().euler_angles().y, 0});
}

void BikeDriver::turn_yaw(float degrees) {
  Vec3 e = object().transform().euler_angles();
  e.y += degrees;
  object().transform().set_euler_angles(e);
}

// In a ring of 4, index 3 becomes 4, wraps to 0 and counts a lap.
void BikeDriver::advance() {
  if (++index < ring_size()) return;
  index = 0;
  ++laps;
}

// Keeping the reference while stuck lets slow movement add up: with a limit of 1, a bike creeping
// 0.6 straight ahead per sample is stuck at the first and free at the second.
bool BikeDriver::stuck() {
  vnew = object().transform().position();
  if ((vnew - vold).magnitude() < rules_->stuck_distance) return true;
  vold = vnew;
  return false;
}

bool BikeDriver::arrived() {
  Object* point = waypoint(index);
  if (!point) return false;
  distance = (point->transform().position() - object().transform().position()).magnitude();
  return distance < distanceFindFromPoint;
}

void BikeDriver::settle() {
  if (MotorbikeController* b = bike()) {
    b->steering = 0;
    b->throttle = kAlignedThrottle;
  }
  snap();
  invoke(&BikeDriver::straight, kStraightDelay);
}

void BikeDriver::copy_tuning() {
  const AIptsShared& shared = AIptsShared::of(world());
  turnPoints_offset = shared.static_turnPoints_offset;
  time_to_recover_MIN = shared.static_time_to_recover_MIN;
  time_to_recover_MAX = shared.static_time_to_recover_MAX;
  distanceFindFromPoint = shared.staticDistanceFindFromPoint;
}

void BikeDriver::random_acceleration() {
  if (MotorbikeController* b = bike())
    b->throttle = world().random().range(kThrottleMin, kThrottleMax);
}

void BikeDriver::init_power_speed() {
  MotorbikeController* b = bike();
  if (!b) return;
  b->engine_power = world().random().range(kPowerMin, kPowerMax);
  b->speed_limit = world().random().range(kSpeedLimitMin, rules_->speed_limit_max);
}

// Faces the bike at once towards a point scattered around its waypoint, and again after a
// random pause, for the rest of the level.
void BikeDriver::dont_change_my_rot() {
  platform::Random& random = world().random();
  // The two offsets are drawn separately, so the scatter is a square: with 7, the point can lie up
  // to about 9.9 from the waypoint.
  const float dx = random.range(-turnPoints_offset, turnPoints_offset);
  const float dz = random.range(-turnPoints_offset, turnPoints_offset);
  if (Object* point = waypoint(index)) {
    const Vec3 towards =
        point->transform().position() + Vec3{dx, 0, dz} - object().transform().position();
    // A zero vector has no direction to face, so the rotation is then left alone.
    if (towards.magnitude() > 0) object().transform().set_rotation(Quat::look_rotation(towards));
  }
  invoke(&BikeDriver::dont_change_my_rot, random.range(time_to_recover_MIN, time_to_recover_MAX));
}

void BikeDriver::straight() {
  if (MotorbikeController* b = bike()) {
    b->steering = 0;
    b->throttle = kStraightThrottle;
  }
  snap();
  if (!rules_->turn_ends_in_straight3) check_direction = false;
  invoke(&BikeDriver::straight2, kStraight2Delay);
}

void BikeDriver::straight2() {
  if (MotorbikeController* b = bike()) b->steering = 0;
  snap();
  random_acceleration();
  invoke(&BikeDriver::straight3, kStraight3Delay);
}

void BikeDriver::straight3() {
  if (MotorbikeController* b = bike()) b->steering = 0;
  snap();
  // Until this clears the flag, a waypoint reached during the chain moves `index` on but begins no
  // new turn.
  if (rules_->turn_ends_in_straight3) check_direction = false;
}

// The body can stay in this file because its callers, the two riders' `reflect` functions, are
// here too.
template <class T>
void BikeDriver::reflect_driver(platform::TypeBuilder<T>& t) {
  t.RL_STATE(bikeControl)
      .RL_STATE(index)
      .RL_STATE(turnPoints_offset)
      .RL_STATE(time_to_recover_MIN)
      .RL_STATE(time_to_recover_MAX)
      .RL_STATE(distanceFindFromPoint)
      .RL_STATE(distance)
      .RL_STATE(count)
      .RL_STATE(check_direction)
      .RL_STATE(vold)
      .RL_STATE(vnew)
      .RL_STATE(laps)
      .RL_OP(random_acceleration)
      .RL_OP(init_power_speed)
      .RL_OP(dont_change_my_rot)
      .RL_OP(straight)
      .RL_OP(straight2)
      .RL_OP(straight3);
}

// bikeAI1: stuck only with the throttle open, turning by the tag of the waypoint reached, aligned
// every frame.
void bikeAI1::update() {
  // The ring is empty until an `AIpts` has started. This check also lets `begin_turn` use the
  // controller without testing it for null.
  if (ring_size() == 0 || !bike()) return;
  ++count;
  // `stuck` is called before the throttle test, so the reference point keeps up with the bike even
  // when the throttle is 0.
  if (count % kRules.stuck_period == 0 && stuck() && bike()->throttle != 0) on_stuck();
  if (count % kCheckPeriod == 0 && arrived()) {
    // The turn begins before `advance` because `begin_turn` reads the tag at `index`, which must
    // still be the waypoint just reached.
    if (!check_direction) begin_turn();
    advance();
  }
  if (check_direction && aligned()) {
    check_direction = false;
    settle();
  }
}

void bikeAI1::on_stuck() {
  // Odd events (1, 3, 5) turn the bike by 80 degrees; even ones face it towards its waypoint.
  if (++flag_vold % 2 == 1)
    turn_yaw(kStuckTurn);
  else
    dont_change_my_rot();
}

// Other tags, "turn_straight" among them, leave the steering as it was.
void bikeAI1::begin_turn() {
  check_direction = true;
  MotorbikeController* b = bike();
  b->throttle = kTurnThrottle;
  Object* point = waypoint(index);
  if (!point) return;
  if (point->tag() == "turn_left") b->steering = -1;
  if (point->tag() == "turn_right") b->steering = 1;
}

// The delay lets an `AIpts` that starts after this bike fill the record first; until then the
// bike's own defaults apply.
void bikeAI1::take_tuning() {
  invoke(&bikeAI1::init_values, kTuningDelay);
}
void bikeAI1::init_values() {
  copy_tuning();
}
bool bikeAI1::getIndex() {
  return index + 1 == ring_size();
}

void bikeAI1::reflect(platform::TypeBuilder<bikeAI1>& t) {
  reflect_driver(t);
  t.RL_STATE(flag_vold).RL_OP(init_values).RL_OP(getIndex);
  t.compares_tag("turn_left").compares_tag("turn_right").compares_tag("turn_straight");
}
RUSHLINE_REGISTER(bikeAI1)

// bikeAIv2: always turned when stuck, steering by the sign of its heading error, aligned every
// fifth frame but never on the lap's wrap to the first waypoint.
void bikeAIv2::update() {
  if (ring_size() == 0 || !bike()) return;
  ++count;
  if (count % kRules.stuck_period == 0 && stuck()) turn_yaw(kStuckTurn);
  if (count % kCheckPeriod != 0) return;
  if (arrived()) {
    // Here `advance` comes first, the reverse of `bikeAI1`, because `begin_turn` measures its
    // error against `reached`, which looks one behind `index`.
    advance();
    if (!check_direction) begin_turn();
  }
  if (check_direction && index >= 1 && aligned()) settle();
}

void bikeAIv2::begin_turn() {
  check_direction = true;
  MotorbikeController* b = bike();
  b->throttle = kTurnThrottle;
  const float d = index == 0 ? 0 : heading_error();
  // A bike at yaw 95 with a waypoint at 90 has an error of 5 and steers -1; at 85 it steers 1, and
  // at 90.4 it holds straight.
  b->steering = std::abs(d) < kDeadZone ? 0.0f : (d > 0 ? -1.0f : 1.0f);
}

void bikeAIv2::reflect(platform::TypeBuilder<bikeAIv2>& t) {
  reflect_driver(t);
}
RUSHLINE_REGISTER(bikeAIv2)

}  // namespace game
