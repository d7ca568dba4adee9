/*
 * Computes the easing curves and ties each enum value to its name and function through one
 * constexpr table. The curve functions take t as given; ease() clamps it and then calls through
 * the table row. Lookup by enum value is a plain index, so the rows must stand in enum order,
 * while lookup by name is a linear search.
 */
#include "platform/easing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/math.h"

namespace platform {

namespace easing {

float linear(float t) {
  return t;
}
float in_quad(float t) {
  return t * t;
}
float out_quad(float t) {
  return 1 - (1 - t) * (1 - t);
}
float in_out_quad(float t) {
  if (t < 0.5f) return 2 * t * t;
  // u falls from 1 at the middle to 0 at the end, so this half mirrors the first: t = 0.75 gives u
  // = 0.5 and 1 - 0.25 / 2 = 0.875.
  const float u = -2 * t + 2;
  return 1 - u * u / 2;
}
float in_cubic(float t) {
  return t * t * t;
}
float out_cubic(float t) {
  const float u = 1 - t;
  return 1 - u * u * u;
}
float in_out_cubic(float t) {
  if (t < 0.5f) return 4 * t * t * t;
  const float u = -2 * t + 2;
  return 1 - u * u * u / 2;
}
float in_sine(float t) {
  return 1 - std::cos(t * kPi / 2);
}
float out_sine(float t) {
  return std::sin(t * kPi / 2);
}
float in_out_sine(float t) {
  return -(std::cos(kPi * t) - 1) / 2;
}
float out_elastic(float t) {
  if (t <= 0) return 0;
  // Returned exactly, since the formula would give about 1.0005 here.
  if (t >= 1) return 1;
  constexpr float c4 = 2 * kPi / 3;
  return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
}
float out_bounce(float t) {
  constexpr float n1 = 7.5625f;
  constexpr float d1 = 2.75f;
  if (t < 1 / d1) return n1 * t * t;
  if (t < 2 / d1) {
    // Centres t on this arc, which dips to 0.75 and meets 1 at both ends because n1 is d1 squared.
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}
float in_out_bounce(float t) {
  return t < 0.5f ? (1 - out_bounce(1 - 2 * t)) / 2 : (1 + out_bounce(2 * t - 1)) / 2;
}

}  // namespace easing

namespace {

struct Curve {
  Ease ease;
  std::string_view name;
  float (*fn)(float);
};

// Indexed by the enum's value.
constexpr std::array kCurves{
    Curve{Ease::linear, "linear", easing::linear},
    Curve{Ease::in_quad, "in_quad", easing::in_quad},
    Curve{Ease::out_quad, "out_quad", easing::out_quad},
    Curve{Ease::in_out_quad, "in_out_quad", easing::in_out_quad},
    Curve{Ease::in_cubic, "in_cubic", easing::in_cubic},
    Curve{Ease::out_cubic, "out_cubic", easing::out_cubic},
    Curve{Ease::in_out_cubic, "in_out_cubic", easing::in_out_cubic},
    Curve{Ease::in_sine, "in_sine", easing::in_sine},
    Curve{Ease::out_sine, "out_sine", easing::out_sine},
    Curve{Ease::in_out_sine, "in_out_sine", easing::in_out_sine},
    Curve{Ease::out_elastic, "out_elastic", easing::out_elastic},
    Curve{Ease::out_bounce, "out_bounce", easing::out_bounce},
    Curve{Ease::in_out_bounce, "in_out_bounce", easing::in_out_bounce},
};

constexpr bool table_matches_enum() {
  for (std::size_t i = 0; i < kCurves.size(); ++i)
    if (static_cast<std::size_t>(kCurves[i].ease) != i) return false;
  return true;
}
static_assert(table_matches_enum(), "curve table out of enum order");

// `e` must be a declared value; the index is not checked.
const Curve& curve(Ease e) {
  return kCurves[static_cast<std::size_t>(e)];
}

}  // namespace

float ease(Ease e, float t) {
  return curve(e).fn(std::clamp(t, 0.0f, 1.0f));
}

std::string_view ease_name(Ease e) {
  return curve(e).name;
}

std::optional<Ease> ease_from_name(std::string_view name) {
  for (const Curve& c : kCurves)
    if (c.name == name) return c.ease;
  return std::nullopt;
}

}  // namespace platform
