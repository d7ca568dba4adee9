#pragma once
// Easing curves: plain functions of the motion's progress t in [0, 1], returning 0 at t = 0 and
// 1 at t = 1 (elastic and bounce curves overshoot or dip in between). The shapes are the
// standard Penner curves of the same names.

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

enum class Ease : std::uint8_t {
  linear,
  in_quad,
  out_quad,
  in_out_quad,
  in_cubic,
  out_cubic,
  in_out_cubic,
  in_sine,
  out_sine,
  in_out_sine,
  out_elastic,
  out_bounce,
  in_out_bounce,
};

namespace easing {
float linear(float t);
float in_quad(float t);
float out_quad(float t);
float in_out_quad(float t);
float in_cubic(float t);
float out_cubic(float t);
float in_out_cubic(float t);
float in_sine(float t);
float out_sine(float t);
float in_out_sine(float t);
float out_elastic(float t);
float out_bounce(float t);
float in_out_bounce(float t);
}  // namespace easing

// The curve `e` at t (t is clamped to [0, 1]).
float ease(Ease e, float t);

// Names as scene files and the inspector write them: "linear", "in_out_quad", "out_elastic"...
std::string_view ease_name(Ease e);
std::optional<Ease> ease_from_name(std::string_view name);

}  // namespace platform
