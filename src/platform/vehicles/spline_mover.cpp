/*
 * Moves an object along a curve at a set speed by measuring the curve first. `start` reads the
 * control points into `knots_` and sums up an arc-length table, and `position_at` searches that
 * table to turn metres into a place on the curve. Each `update` advances `distance`, lets `place`
 * derive the pose and `segment` from it, and then has `announce` send the operations of the points
 * passed. `distance` is the state the rest follows from, so code that changes it must call `place`
 * afterwards.
 */
#include "platform/vehicles/spline_mover.h"

#include <algorithm>
#include <cmath>

#include "platform/log.h"
#include "platform/world.h"

namespace platform {

namespace {
constexpr int kSamples = 32;  // per segment, for the arc-length table
}

void SplineMover::start() {
  knots_.clear();
  for (const ObjRef& p : points) {
    if (Object* o = p.get())
      knots_.push_back(o->transform().position());
    else
      world().warn_once(object().path() + "#points",
                        object().path() + ": a control point of its path is missing; skipped");
  }
  // An open path has one segment fewer than knots; a loop has one more, leading back to the first.
  // Four knots give 3 or 4 segments, so 97 or 129 table entries. With no knots the count would be
  // -1, hence the `max` below, which leaves a single zero entry.
  const int segments = static_cast<int>(knots_.size()) - (loop ? 0 : 1);
  table_.assign(static_cast<std::size_t>(std::max(segments, 0) * kSamples + 1), 0.0f);
  Vec3 last = knots_.empty() ? Vec3{} : knots_.front();
  for (int s = 0; s < segments; ++s)
    for (int k = 1; k <= kSamples; ++k) {
      const Vec3 p = curve(s, static_cast<float>(k) / kSamples);
      const std::size_t i = static_cast<std::size_t>(s * kSamples + k);
      // Adds the straight chord between neighbouring samples, so the table never decreases, which
      // the binary searches in `position_at` and `place` rely on.
      table_[i] = table_[i - 1] + platform::distance(p, last);
      last = p;
    }
  length = table_.back();
  restart();
}

// Uniform Catmull-Rom between knots `s` and `s + 1`: t = 0 gives p1 and t = 1 gives p2, while p0
// and p3 only shape the tangents.
Vec3 SplineMover::curve(int s, float t) const {
  const int n = static_cast<int>(knots_.size());
  auto knot = [&](int i) {
    // The second modulo brings a negative index back into range: with 4 knots, -1 becomes 3.
    if (loop) return knots_[static_cast<std::size_t>(((i % n) + n) % n)];
    return knots_[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];
  };
  const Vec3 p0 = knot(s - 1), p1 = knot(s), p2 = knot(s + 1), p3 = knot(s + 2);
  const float t2 = t * t, t3 = t2 * t;
  return (p1 * 2 + (p2 - p0) * t + (p0 * 2 - p1 * 5 + p2 * 4 - p3) * t2 +
          (p1 * 3 - p0 - p2 * 3 + p3) * t3) *
         0.5f;
}

Vec3 SplineMover::position_at(float at) const {
  if (knots_.empty()) return object().transform().position();
  if (table_.size() < 2) return knots_.front();
  at = std::clamp(at, 0.0f, length);
  // Starts at entry 1 so that `i - 1` exists even at distance 0.
  const auto it = std::lower_bound(table_.begin() + 1, table_.end(), at);
  const std::size_t i = static_cast<std::size_t>(
      std::min(it - table_.begin(), static_cast<std::ptrdiff_t>(table_.size() - 1)));
  const float span = table_[i] - table_[i - 1];
  const float f = span > 0 ? (at - table_[i - 1]) / span : 0.0f;
  // With i = 40 and f = 0.5 this is 39.5 / 32 = 1.234: segment 1, 0.234 of the way through.
  const float u = (static_cast<float>(i - 1) + f) / kSamples;  // segments and fraction
  // At the very end `u` equals the segment count, so it is held to the last segment, which then
  // gets t = 1.
  const int s = std::min(static_cast<int>(u), static_cast<int>(table_.size() - 2) / kSamples);
  return curve(s, u - static_cast<float>(s));
}

void SplineMover::place() {
  Transform& t = object().transform();
  const Vec3 at = position_at(distance);
  if (orient) {
    // The heading is the chord to a point half a metre on. At the end of the curve that point
    // falls on the mover itself, and the rotation is left as it was.
    const Vec3 ahead = position_at(std::min(distance + 0.5f, length)) - at;
    if (ahead.magnitude() > 1e-4f) t.set_rotation(Quat::look_rotation(ahead.normalized()));
  }
  t.set_position(at);
  // The last sample at or before the distance travelled, so a mover held on a control point is
  // counted as having reached it.
  const auto sample = std::upper_bound(table_.begin(), table_.end(), distance) - table_.begin() - 1;
  segment = table_.size() < 2
                ? 0
                : std::min(static_cast<int>(std::max<std::ptrdiff_t>(sample, 0)) / kSamples,
                           static_cast<int>(knots_.size()) - 1);
}

void SplineMover::update() {
  if (knots_.empty() || finished) return;
  if (held_) return;
  if (pause_left > 0) {
    pause_left = std::max(0.0f, pause_left - world().time().delta());
    return;
  }
  const int before = segment;
  distance += speed * world().time().delta();
  bool wrapped = false;
  if (distance >= length) {
    if (loop && length > 0) {
      // The overshoot carries into the next lap: 21 m on a 20 m lap continues at 1 m.
      distance = std::fmod(distance, length);
      wrapped = true;
    } else {
      distance = length;
      finished = true;
    }
  }
  place();
  const int points_count = static_cast<int>(knots_.size());
  // The end of an open path is its last point, which the segment index never reaches.
  const int reached = finished ? points_count - 1 : segment;
  // A lap's wrap is undone by adding the point count, so the numbers keep rising: going from point
  // 2 to point 1 of 4 announces 3, 4 and 5, which are points 3, 0 and 1.
  announce(before, wrapped ? reached + points_count : reached);
}

void SplineMover::announce(int from, int to) {
  if (arrivals.empty() || to <= from) return;
  Object* target = receiver ? receiver.get() : &object();
  const int n = static_cast<int>(knots_.size());
  for (int k = from + 1; k <= to; ++k) {
    const auto point = static_cast<std::size_t>(k % n);
    if (point < arrivals.size() && !arrivals[point].empty()) target->send(arrivals[point]);
    // The operation just sent may have called `pause` on this mover, so the state is tested after
    // each arrival.
    if (held_ || pause_left > 0) {
      // An arrival that stops the mover holds it on its control point, not a frame beyond.
      distance = table_[std::min(point * kSamples, table_.size() - 1)];
      place();
      return;
    }
  }
}

void SplineMover::pause(float seconds) {
  if (seconds > 0) {
    pause_left = seconds;
  } else {
    held_ = true;
  }
}

void SplineMover::resume() {
  held_ = false;
  pause_left = 0;
}

// Does not go through `announce`, so the first point's arrival is sent only when a loop comes
// round to it. A pause in force stays in force.
void SplineMover::restart() {
  distance = 0;
  finished = false;
  if (!knots_.empty()) place();
}

void SplineMover::reflect(TypeBuilder<SplineMover>& t) {
  t.RL_FIELD(points)
      .RL_FIELD(speed)
      .RL_FIELD(loop)
      .RL_FIELD(orient)
      .RL_FIELD(arrivals)
      .RL_FIELD(receiver)
      .RL_STATE(distance)
      .RL_STATE(length)
      .RL_STATE(segment)
      .RL_STATE(pause_left)
      .RL_STATE(finished)
      .RL_OP(pause)
      .RL_OP(resume)
      .RL_OP(restart);
}
RUSHLINE_REGISTER(SplineMover)

}  // namespace platform
